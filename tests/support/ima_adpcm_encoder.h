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

namespace testsupport {

// The predictor and step index, as the decoders keep them.
struct ImaEncoderState {
  int predictor = 0;
  int index = 0;
};

namespace ima_detail {

inline constexpr std::array<int, 89> kStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::array<int, 16> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// The code for one sample; the state moves as the decoder's would.
inline std::uint8_t EncodeSample(ImaEncoderState& state, int sample) {
  const int step = kStepTable[state.index];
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
  state.index = std::clamp(state.index + kIndexTable[code], 0, 88);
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
