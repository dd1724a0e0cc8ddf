#include "voice/speech_protocol.h"

#include <json/json.h>

#include "config/app_config.h"
#include "config/base64_md5.h"
#include "os/json_text.h"

namespace {

// The families whose audio arrives as PCM rather than the receiver's ADPCM.
constexpr int kFirstPcmFamily = 6;
constexpr int kLastPcmFamily = 11;

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

const Json::StreamWriterBuilder& FrameWriter() {
  // Defaults: tab indent, members in name order. Only read after it is made.
  static const Json::StreamWriterBuilder writer;
  return writer;
}

}  // namespace

SpeechFramePosition SpeechFramePositionFor(int frameStatus) {
  switch (frameStatus) {
    case 0: return {true, false, true, 1};
    case 2: return {false, true, false, 2};
    default: return {false, false, false, 1};
  }
}

std::string BuildSpeechFrame(const SpeechFrameSettings& settings, const std::string& clientId,
                             const SpeechFramePosition& position, std::string_view audio, bool rate8k) {
  Json::Value frame(Json::objectValue);
  frame["apiKey"] = settings.apiKey;
  frame["clientId"] = clientId;
  frame["content"] = Base64Encode(audio.data(), static_cast<int32_t>(audio.size()));
  frame["deviceNo"] = settings.deviceNo;
  if (settings.typeMode == "type1") frame["dwa"] = "wpgs";
  if (settings.typeMode == "type2") frame["dwa"] = " ";
  frame["end"] = position.end;
  const bool pcm = settings.recognitionEngine == kLocalMicEngineName ||
                   (settings.deviceFamily >= kFirstPcmFamily && settings.deviceFamily <= kLastPcmFamily);
  if (!pcm) frame["format"] = "adpcm";
  frame["language"] = settings.language;
  if (settings.asrPtt == "on") frame["ptt"] = "1";
  if (settings.asrPtt == "off") frame["ptt"] = "0";
  if (rate8k) frame["rate"] = "8k";
  frame["serialNo"] = settings.serialNo;
  frame["start"] = position.start;
  return Json::writeString(FrameWriter(), frame) + "\n";
}

std::optional<SpeechReply> ParseSpeechReply(std::string_view payload) {
  Json::Value root;
  if (!os::ParseJson(payload, root) || !root.isObject()) return std::nullopt;
  const Json::Value& object = root;  // const lookups add no members
  SpeechReply reply;
  const Json::Value& status = object["status"];
  if (status.isInt()) reply.status = status.asInt();
  const Json::Value& data = object["data"];
  if (data.isObject()) {
    if (data["type"].isString()) reply.type = data["type"].asString();
    if (data["text"].isString()) reply.text = data["text"].asString();
  }
  return reply;
}

std::optional<SpeechServiceUrl> ChooseSpeechServiceUrl(const std::string& lives, const std::string& liveHost,
                                                       const std::string& testHost,
                                                       const std::wstring& region) {
  const std::string& host = lives == "1" ? liveHost : testHost;
  if (host.empty()) return std::nullopt;
  SpeechServiceUrl result;
  result.tls = StartsWith(host, "wss://");
  result.url = result.tls || StartsWith(host, "ws://") ? host : "ws://" + host;
  result.url += region == L"out" ? "/ws?region=out" : "/ws?region=in";
  return result;
}
