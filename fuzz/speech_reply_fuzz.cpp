// Feeds arbitrary payloads to the reader of the speech service's replies and
// arbitrary settings to the choice of its address, and checks what must
// hold: a reply is read only from a JSON object, its members are read back
// as the service wrote them, and an address always has a scheme the client
// speaks, with TLS exactly for "wss://".
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "os/codepage.h"
#include "voice/speech_protocol.h"

using fuzzing::Check;

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The payload as the JSON library reads it, independent of the reply reader.
std::optional<Json::Value> ParseJson(std::string_view payload) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  try {
    if (!reader->parse(payload.data(), payload.data() + payload.size(), &root, nullptr)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return root;
}

void CheckReply(std::string_view payload) {
  const std::optional<SpeechReply> reply = ParseSpeechReply(payload);
  const std::optional<Json::Value> root = ParseJson(payload);
  Check(reply.has_value() == (root && root->isObject()));
  if (!reply) return;
  const Json::Value& object = *root;
  const Json::Value& status = object["status"];
  Check(reply->status == (status.isInt() ? status.asInt() : 0));
  const Json::Value& data = object["data"];
  const Json::Value& type = data.isObject() ? data["type"] : Json::Value::nullSingleton();
  const Json::Value& text = data.isObject() ? data["text"] : Json::Value::nullSingleton();
  Check(reply->type == (type.isString() ? type.asString() : std::string()));
  Check(reply->text == (text.isString() ? text.asString() : std::string()));
}

// A reply the service could send, built from the input's text, reads back
// whole. The service sends UTF-8, so other bytes are left out.
void CheckBuiltReply(std::string_view text) {
  if (os::EncodeUtf8(os::DecodeUtf8(text)) != text) return;
  Json::Value reply(Json::objectValue);
  reply["status"] = 200;
  reply["data"]["type"] = "MID";
  reply["data"]["text"] = std::string(text);
  const std::optional<SpeechReply> read = ParseSpeechReply(Json::writeString(Json::StreamWriterBuilder(), reply));
  Check(read && read->status == 200 && read->type == "MID" && read->text == text);
}

void CheckUrl(fuzzing::Input& input) {
  const std::string lives(input.Piece());
  const std::string liveHost(input.Piece());
  const std::string testHost(input.Piece());
  const std::string_view regionBytes = input.Piece();
  const std::wstring region(regionBytes.begin(), regionBytes.end());
  const std::optional<SpeechServiceUrl> url = ChooseSpeechServiceUrl(lives, liveHost, testHost, region);
  const std::string& host = lives == "1" ? liveHost : testHost;
  Check(url.has_value() == !host.empty());
  if (!url) return;
  Check(url->tls == StartsWith(url->url, "wss://"));
  Check(url->tls || StartsWith(url->url, "ws://"));
  Check(url->url.ends_with(region == L"out" ? "/ws?region=out" : "/ws?region=in"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  CheckReply(payload);
  CheckBuiltReply(payload);
  fuzzing::Input input(data, size);
  CheckUrl(input);
  return 0;
}
