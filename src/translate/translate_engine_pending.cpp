// Not yet built: the translation requests. Until they come, no request is
// started and no translation is ever delivered.
#include "translate/translate_engine.h"

bool TranslateEngine::SetCallback(ITranslateEngineCallBack* callback) {
  m_callback = callback;
  return true;
}

bool TranslateEngine::Stop() { return true; }  // nothing is ever running

bool TranslateEngine::BaiduTranslateAsyncW(const std::wstring&) { return false; }
bool TranslateEngine::SpeakAsync(const std::string&) { return false; }
bool TranslateEngine::TranslateOwnServerGetAsync(const std::string&) { return false; }
bool TranslateEngine::TranslateOwnServerAsync(const std::wstring&) { return false; }
