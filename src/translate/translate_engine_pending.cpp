// Not yet built: the translation requests. Until they come, no request is
// started and no translation is ever delivered.
#include "os/seam.h"
#include "translate/translate_engine.h"

namespace {

class ServerTranslationRequests final : public ITranslationRequests {
 public:
  bool BaiduTranslateAsyncW(ITranslateEngineCallBack*, const std::wstring&) override { return false; }
  bool SpeakAsync(ITranslateEngineCallBack*, const std::string&) override { return false; }
  bool TranslateOwnServerGetAsync(ITranslateEngineCallBack*, const std::string&) override { return false; }
  bool TranslateOwnServerAsync(ITranslateEngineCallBack*, const std::wstring&) override { return false; }
};

ITranslationRequests& DefaultTranslationRequests() {
  static ServerTranslationRequests requests;
  return requests;
}

os::Seam<ITranslationRequests> g_translationRequests(DefaultTranslationRequests);

}  // namespace

ITranslationRequests& GetTranslationRequests() { return g_translationRequests.Get(); }
ITranslationRequests* InstallTranslationRequests(ITranslationRequests* requests) {
  return g_translationRequests.Install(requests);
}

bool TranslateEngine::SetCallback(ITranslateEngineCallBack* callback) {
  m_callback = callback;
  return true;
}

bool TranslateEngine::Stop() { return true; }  // nothing is ever running

bool TranslateEngine::BaiduTranslateAsyncW(const std::wstring& text) {
  return GetTranslationRequests().BaiduTranslateAsyncW(m_callback, text);
}
bool TranslateEngine::SpeakAsync(const std::string& utf8Text) {
  return GetTranslationRequests().SpeakAsync(m_callback, utf8Text);
}
bool TranslateEngine::TranslateOwnServerGetAsync(const std::string& utf8Text) {
  return GetTranslationRequests().TranslateOwnServerGetAsync(m_callback, utf8Text);
}
bool TranslateEngine::TranslateOwnServerAsync(const std::wstring& text) {
  return GetTranslationRequests().TranslateOwnServerAsync(m_callback, text);
}
