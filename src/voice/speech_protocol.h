// The wire format and the address of the maker's speech service, as pure
// functions: the audio frame the client sends, the replies it reads and the
// URL it connects to. The client (speech_service.cpp) feeds them from the
// settings; tests and the benchmark call them directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the frame status makes of the next frame.
struct SpeechFramePosition {
  bool start = false;        // "start": the first frame of an utterance
  bool end = false;          // "end": the last frame
  bool newClientId = false;  // the frame opens a new utterance id
  int nextStatus = 1;        // the frame status after this frame
};

// 0 first, 1 and 3 middle, 2 last (and again last until a caller sets 0);
// any other value is taken as a middle frame.
SpeechFramePosition SpeechFramePositionFor(int frameStatus);

// The settings a frame carries, read at the time of the call.
struct SpeechFrameSettings {
  std::string apiKey;             // the product's app key
  std::string deviceNo;           // the MAC address text, narrow
  std::string serialNo;           // [device] sn, narrow
  std::string typeMode;           // [type_mode] mode
  std::string asrPtt;             // [asr_ptt] asr_ptt
  std::string recognitionEngine;  // [recognition_engine] engine
  int deviceFamily = 5;
  std::string language;  // the language stored when the connection opened
};

// One audio frame: the JSON object written by the JSON library's default
// writer (members sorted by name, one per line, tab indent) and a line feed.
std::string BuildSpeechFrame(const SpeechFrameSettings& settings, const std::string& clientId,
                             const SpeechFramePosition& position, std::string_view audio, bool rate8k);

// The members of a service reply that the client acts on.
struct SpeechReply {
  int status = 0;    // 200 result, -1 error; 0 when missing
  std::string type;  // "MID", "FIN", "LAST"; empty when missing
  std::string text;  // UTF-8; empty when missing
};

// nullopt for a payload that is not a JSON object; members of another type
// read as missing.
std::optional<SpeechReply> ParseSpeechReply(std::string_view payload);

// Where the client connects.
struct SpeechServiceUrl {
  std::string url;   // scheme, host, "/ws?region=..."
  bool tls = false;  // "wss://": the peer is verified
};

// The live host when lives is exactly "1", else the test host; the region
// path "out" only for region exactly "out". A host that starts with "wss://"
// or "ws://" keeps its scheme, a bare host gets "ws://". nullopt when the
// chosen host is empty.
std::optional<SpeechServiceUrl> ChooseSpeechServiceUrl(const std::string& lives, const std::string& liveHost,
                                                       const std::string& testHost,
                                                       const std::wstring& region);
