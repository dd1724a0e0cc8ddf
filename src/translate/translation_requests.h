// How the translation requests are written and their replies read: the
// languages by owner kind, the three requests' texts and the reply readers.
// Pure functions (the languages read the settings), so tests, the benchmark
// and the fuzz target call them directly.
#pragma once

#include <string>
#include <string_view>

#include "config/app_config.h"
#include "translate/translate_engine.h"

namespace translation {

enum class Request { kOwnServerPost, kOwnServerGet, kBaidu };

struct Languages {
  std::string from;
  std::string to;
};

// The source and target of a request made now by an owner of the kind.
Languages LanguagesFor(Request request, int ownerKind);

// "appkey=K&from=F&to=T&text=" + the UTF-8 text without "\n", "\r" and "\t",
// form-encoded.
std::string OwnServerPostBody(const std::wstring& text, const std::string& appKey, const Languages& languages);
// base + "/api/translate?appkey=K&from=F&to=T&text=" + the encoded text;
// empty when base is empty.
std::string OwnServerGetUrl(const std::string& base, const std::string& utf8Text, const std::string& appKey,
                            const Languages& languages);
// base + "/api/trans/vip/translate?q=...&from=&to=&appid=&salt=&sign=", the
// signature the MD5 of app id + text + salt + secret; empty when base is
// empty.
std::string BaiduUrl(const std::string& base, const std::wstring& text, const Languages& languages,
                     const CAppConfig::BaiduAccount& account);

// base + "/translate_tts?ie=UTF-8&q=" + the form-encoded text + "&tl=" + the
// short code of the word-translation target in the UI-locale table (empty
// when the table lacks it) + "&ttsspeed=0.5&total=1&idx=0&client=tw-ob";
// empty when base is empty.
std::string SpeechOutputUrl(const std::string& base, const std::string& utf8Text);

// "data" -> "transText" of the maker's reply; empty when there is none.
std::string ReadOwnServerTranslation(std::string_view reply);
// Every "dst" of Baidu's "trans_result", joined; empty when there is none.
std::string ReadBaiduTranslation(std::string_view reply);

}  // namespace translation
