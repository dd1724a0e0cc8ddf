// A small IMA (DVI) ADPCM encoder, the inverse of the device-audio decoders:
// it produces what a mouse sends, so tests and simulated devices can stream
// known audio.
//
//   testsupport::ImaEncoderState state;                  // predictor 0, index 0
//   auto codes = testsupport::EncodeImaCodes(state, pcm);  // family 2: headerless codes
//   auto block = testsupport::EncodeImaBlock(state, pcm);  // TeLink: header + codes
//   testsupport::ScrambleImaBlock(block);                // for firmware that scrambles
//
// The encoder tracks the decoder's reconstruction, so decoding its output
// from the same starting state gives the samples the encoder predicted: the
// input within the usual IMA quantisation error.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/audio_descramble_table.h"
#include "device/ima_adpcm_tables.h"

namespace testsupport {

// The predictor and step index, as the decoders keep them.
struct ImaEncoderState {
  int predictor = 0;
  int index = 0;
};

namespace ima_detail {

// The code for one sample; the state moves as the decoder's would.
inline std::uint8_t EncodeSample(ImaEncoderState& state, int sample) {
  const int step = kImaStepTable[state.index];
  int delta = sample - state.predictor;
  std::uint8_t code = 0;
  if (delta < 0) {
    code = 8;
    delta = -delta;
  }
  if (delta >= step) {
    code |= 4;
    delta -= step;
  }
  if (delta >= step >> 1) {
    code |= 2;
    delta -= step >> 1;
  }
  if (delta >= step >> 2) code |= 1;
  int diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  state.predictor = std::clamp((code & 8) ? state.predictor - diff : state.predictor + diff, -32768, 32767);
  state.index = std::clamp(state.index + kImaIndexTable[code], 0, 88);
  return code;
}

}  // namespace ima_detail

// The codes of samples, two per byte, low nibble first (an odd count leaves
// the last high nibble 0), continuing from state and advancing it.
inline std::vector<std::uint8_t> EncodeImaCodes(ImaEncoderState& state,
                                                const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> codes((samples.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::uint8_t code = ima_detail::EncodeSample(state, samples[i]);
    codes[i / 2] |= (i % 2 == 0) ? code : static_cast<std::uint8_t>(code << 4);
  }
  return codes;
}

// One TeLink block of 4 + samples/2 bytes: the state as its header
// (predictor little-endian, step index, a reserved 0), then the codes.
// The state advances, so consecutive blocks continue one signal.
inline std::vector<std::uint8_t> EncodeImaBlock(ImaEncoderState& state,
                                                const std::vector<std::int16_t>& samples) {
  const auto predictor = static_cast<std::uint16_t>(static_cast<std::int16_t>(state.predictor));
  std::vector<std::uint8_t> block = {static_cast<std::uint8_t>(predictor & 0xFF),
                                     static_cast<std::uint8_t>(predictor >> 8),
                                     static_cast<std::uint8_t>(state.index), 0};
  const std::vector<std::uint8_t> codes = EncodeImaCodes(state, samples);
  block.insert(block.end(), codes.begin(), codes.end());
  return block;
}

// Scrambles a block (up to 100 bytes) as newer firmware does; the same XOR
// undoes it.
inline void ScrambleImaBlock(std::vector<std::uint8_t>& block) {
  for (std::size_t i = 0; i < block.size() && i < kAudioDescrambleTable.size(); ++i) {
    block[i] ^= kAudioDescrambleTable[i];
  }
}

}  // namespace testsupport
