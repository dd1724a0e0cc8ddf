#include "app/streaming_merge.h"

#include <json/json.h>

#include "config/text_helpers.h"
#include "os/json_text.h"

std::optional<StreamingResult> ParseStreamingResult(const std::string& json) {
  if (json.empty()) return std::nullopt;
  Json::Value root;
  if (!os::ParseJson(json, root)) return std::nullopt;
  if (!root.isObject()) return std::nullopt;
  StreamingResult result;
  const Json::Value& sn = root["sn"];
  if (sn.isInt()) result.sn = sn.asInt();
  const Json::Value& ls = root["ls"];
  result.isLast = ls.isBool() && ls.asBool();
  const Json::Value& pgs = root["pgs"];
  result.replace = pgs.isString() && pgs.asString() == "rpl";
  const Json::Value& rg = root["rg"];
  if (rg.isArray() && rg.size() == 2 && rg[0].isInt() && rg[1].isInt()) {
    result.rangeValid = true;
    result.rangeFirst = rg[0].asInt();
    result.rangeLast = rg[1].asInt();
  }
  const Json::Value& ws = root["ws"];
  if (ws.isArray()) {
    for (const Json::Value& word : ws) {
      if (!word.isObject()) continue;
      const Json::Value& cw = word["cw"];
      if (!cw.isArray()) continue;
      for (const Json::Value& candidate : cw) {
        if (!candidate.isObject()) continue;
        const Json::Value& w = candidate["w"];
        if (w.isString()) result.text += w.asString();
      }
    }
  }
  // Whatever the service sent, the text goes on as whole characters.
  result.text = WideStringToUtf8(Utf8StringToWide(result.text));
  return result;
}

int StripCommonPrefix(std::wstring& newText, std::wstring& oldText) {
  const int count = static_cast<int>(oldText.size());
  if (newText.empty() || count == 0) return count;
  std::size_t shared = 0;
  const std::size_t shorter = std::min(newText.size(), oldText.size());
  while (shared < shorter && newText[shared] == oldText[shared]) ++shared;
  if (shared > 0) {
    newText.erase(0, shared);
    oldText.erase(0, shared);
  }
  return count - static_cast<int>(shared);
}

void ApplyStreamingResult(std::vector<StreamingSegment>& segments, const StreamingResult& result,
                          bool appendMalformed) {
  if (result.sn == 1) segments.clear();
  StreamingSegment segment{result.sn, result.text, Utf8StringToWide(result.text), result.isLast, false};
  if (result.replace) {
    if (result.rangeValid) {
      for (StreamingSegment& old : segments) {
        if (old.sn >= result.rangeFirst && old.sn <= result.rangeLast) old.replaced = true;
      }
    } else {
      segment.replaced = !appendMalformed;
    }
  }
  segments.push_back(std::move(segment));
}

std::wstring StandingText(const std::vector<StreamingSegment>& segments) {
  std::wstring text;
  for (const StreamingSegment& segment : segments) {
    if (!segment.replaced) text += segment.wideText;
  }
  return text;
}
