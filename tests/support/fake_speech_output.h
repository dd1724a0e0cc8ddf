// The text-to-speech endpoint of the tests: a route of the fake maker API
// (TLS with the test CA) answering with a short audio body, a body that
// stalls halfway, or a refusal.
#pragma once

#include <chrono>
#include <string>

#include "support/fake_maker_api.h"

namespace testsupport {

inline constexpr const char* kSpeechOutputPath = "/translate_tts";

// Bytes that stand for an MPEG audio stream.
inline std::string ShortAudio() { return std::string("ID3\x03\0\0\0\0\0\0", 10) + std::string(2000, '\x55'); }

// The audio; with a stall, half of it, then nothing for that long.
inline MakerApiReply SpeechAudio(std::chrono::milliseconds stall = std::chrono::milliseconds(0)) {
  MakerApiReply reply;
  reply.body = ShortAudio();
  reply.contentType = "audio/mpeg";
  reply.stall = stall;
  return reply;
}

// What the service answers for a language it does not offer.
inline MakerApiReply SpeechRefusal() {
  MakerApiReply reply;
  reply.status = 404;
  reply.body = "<html>Not Found</html>";
  reply.contentType = "text/html";
  return reply;
}

}  // namespace testsupport
