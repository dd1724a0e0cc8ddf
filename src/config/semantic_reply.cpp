#include "config/semantic_reply.h"

#include <json/reader.h>
#include <json/value.h>

#include <string>

#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/json_text.h"

namespace {

enum class Step { kFound, kMissing, kWrongKind };

// The element of an array on the path; null counts as a missing array.
Step Element(const Json::Value& value, const Json::Value*& out) {
  if (value.isNull()) return Step::kMissing;
  if (!value.isArray()) return Step::kWrongKind;
  if (value.empty()) return Step::kMissing;
  out = &value[0u];
  return Step::kFound;
}

// The member of an object on the path; null counts as a missing object.
Step Member(const Json::Value& value, const char* name, const Json::Value*& out) {
  if (value.isNull()) return Step::kMissing;
  if (!value.isObject()) return Step::kWrongKind;
  const Json::Value* member = value.find(name, name + std::char_traits<char>::length(name));
  if (member == nullptr) return Step::kMissing;
  out = member;
  return Step::kFound;
}

class NoTimedHttpGet final : public ITimedHttpGet {
 public:
  int HttpGetWithTimeout(const char*, std::string&, int) override { return 0; }
};

ITimedHttpGet& DefaultTimedHttpGet() {
  static NoTimedHttpGet none;
  return none;
}

os::Seam<ITimedHttpGet> g_timedHttpGet{DefaultTimedHttpGet};

}  // namespace

SemanticReply ReadSemanticReply(std::string_view body) {
  SemanticReply reply;
  Json::CharReaderBuilder settings;
  settings["allowComments"] = true;
  settings["collectComments"] = false;
  Json::Value root;
  if (!os::ParseJson(body, root, settings)) return reply;
  reply.kind = SemanticReply::Kind::kWebSearch;
  if (!root.isObject()) return reply;
  const char* const kRc = "rc";
  const Json::Value* rc = root.find(kRc, kRc + std::char_traits<char>::length(kRc));
  if (rc == nullptr || !rc->isString() || rc->asString() != "0") return reply;

  const Json::Value* at = &root;
  const auto walk = [&]() -> Step {
    for (const char* name : {"semantic", "pars"}) {
      const Json::Value* member = nullptr;
      if (Step step = Member(*at, name, member); step != Step::kFound) return step;
      const Json::Value* element = nullptr;
      if (Step step = Element(*member, element); step != Step::kFound) return step;
      at = element;
    }
    const Json::Value* value = nullptr;
    if (Step step = Member(*at, "value", value); step != Step::kFound) return step;
    at = value;
    return Step::kFound;
  };
  const Step step = walk();
  if (step == Step::kWrongKind) return reply;
  reply.kind = SemanticReply::Kind::kValue;
  if (step == Step::kMissing || at->isNull()) return reply;
  if (at->isArray() || at->isObject()) {
    reply.kind = SemanticReply::Kind::kWebSearch;
    return reply;
  }
  reply.value = at->asString();
  return reply;
}

std::string SemanticParseUrl(const std::string& encodedQuestion) {
  CAppConfig* config = CAppConfig::Instance();
  const std::string base = ApiBaseAddress(config->GetWebService(CAppConfig::WebService::kSemanticParseHost));
  if (base.empty()) return {};
  return JoinUrl(base, "/dbzy/saapi.json") + "?question=" + encodedQuestion +
         "&engineid=" + UrlEncode(config->GetWebService(CAppConfig::WebService::kSemanticParseEngineId));
}

ITimedHttpGet& GetTimedHttpGet() { return g_timedHttpGet.Get(); }
ITimedHttpGet* InstallTimedHttpGet(ITimedHttpGet* implementation) { return g_timedHttpGet.Install(implementation); }
