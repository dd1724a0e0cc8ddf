// The translation engine: each request builds its text on the caller's
// thread and hands it to a counted worker that delivers through the state it
// shares with the engine, so a worker that outlives its engine touches only
// that state.
#include "translate/translate_engine.h"

#include "config/api_hosts.h"
#include "config/app_config.h"
#include <optional>

#include "os/media_player.h"
#include "os/seam.h"
#include "translate/translation_requests.h"
#include "translate/translation_workers.h"

namespace {

constexpr long kPostTimeoutSeconds = 3;
constexpr long kGetTimeoutSeconds = 6;
constexpr long kBaiduTimeoutSeconds = 3;

int OwnerKind(TranslateEngine& engine) {
  ITranslateEngineCallBack* callback = engine.Callback();
  return callback != nullptr ? callback->GetCallbackKind() : kCallbackKindMain;
}

// Starts the worker of the current request; the work returns the text to
// deliver, or nothing.
template <class Work>
bool StartRequest(TranslateEngine& engine, Work work) {
  engine.Stop();
  std::shared_ptr<TranslateEngine::Shared> shared = engine.SharedState();
  const std::uint64_t number = translation::BeginRequest(*shared);
  const bool started = translation::StartWorker([shared, number, request = engine.m_requestText, work] {
    const std::optional<std::string> text = work(request);
    translation::DeliverAndFinish(*shared, number, text ? &*text : nullptr);
  });
  if (!started) translation::DeliverAndFinish(*shared, number, nullptr);
  return true;  // a worker that could not start is not reported
}

class ServerTranslationRequests final : public ITranslationRequests {
 public:
  bool TranslateOwnServerAsync(TranslateEngine& engine, const std::wstring& text) override {
    const translation::Languages languages =
        translation::LanguagesFor(translation::Request::kOwnServerPost, OwnerKind(engine));
    engine.m_requestText =
        translation::OwnServerPostBody(text, CAppConfig::Instance()->m_serverAppKey.Get(), languages);
    return StartRequest(engine, [](const std::string& body) -> std::optional<std::string> {
      // The host is chosen when the worker starts.
      std::string reply;
      if (!translation::Transfer(MakerSecureApiUrl("/api/translate"), &body, kPostTimeoutSeconds, reply)) {
        return std::nullopt;
      }
      return translation::ReadOwnServerTranslation(reply) + " ";
    });
  }

  bool TranslateOwnServerGetAsync(TranslateEngine& engine, const std::string& utf8Text) override {
    const translation::Languages languages =
        translation::LanguagesFor(translation::Request::kOwnServerGet, OwnerKind(engine));
    engine.m_requestText = translation::OwnServerGetUrl(SecureBaseAddress(ChosenApiHost()), utf8Text,
                                                        CAppConfig::Instance()->m_serverAppKey.Get(), languages);
    return StartRequest(engine, [](const std::string& url) -> std::optional<std::string> {
      std::string reply;
      if (!translation::Transfer(url, nullptr, kGetTimeoutSeconds, reply)) return std::nullopt;
      std::string translation = translation::ReadOwnServerTranslation(reply);
      if (translation.empty()) return std::nullopt;
      return translation;
    });
  }

  bool BaiduTranslateAsyncW(TranslateEngine& engine, const std::wstring& text) override {
    CAppConfig* config = CAppConfig::Instance();
    const translation::Languages languages =
        translation::LanguagesFor(translation::Request::kBaidu, OwnerKind(engine));
    engine.m_requestText =
        translation::BaiduUrl(SecureBaseAddress(config->GetWebService(CAppConfig::WebService::kBaiduHost)), text,
                              languages, config->GetBaiduAccount());
    return StartRequest(engine, [](const std::string& url) -> std::optional<std::string> {
      std::string reply;
      if (!translation::Transfer(url, nullptr, kBaiduTimeoutSeconds, reply)) return std::nullopt;
      return translation::ReadBaiduTranslation(reply);
    });
  }

  // Each call plays on a worker of its own, beside the current translation
  // (which it neither abandons nor waits for); nothing is delivered.
  bool SpeakAsync(TranslateEngine& engine, const std::string& utf8Text) override {
    engine.m_requestText = translation::SpeechOutputUrl(
        SecureBaseAddress(CAppConfig::Instance()->GetWebService(CAppConfig::WebService::kSpeechOutputHost)),
        utf8Text);
    if (engine.m_requestText.empty()) return true;  // no speech host: nothing is sent
    translation::StartWorker([url = engine.m_requestText] { TranslateEngine::SpeakThread(url); });
    return true;
  }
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

TranslateEngine::TranslateEngine() : m_shared(std::make_shared<Shared>()) {}

TranslateEngine::~TranslateEngine() {
  // A worker inside OnTranslateResult is calling the owner: wait for that
  // one call (the owner's window is gone first, so its send fails at once);
  // transfers are never waited for.
  std::unique_lock<std::mutex> lock(m_shared->mutex);
  m_shared->engineGone = true;
  m_shared->callback = nullptr;
  m_shared->current = 0;
  m_shared->deliveryEnded.wait(lock, [this] { return m_shared->delivering == 0; });
}

bool TranslateEngine::SetCallback(ITranslateEngineCallBack* callback) {
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  m_shared->callback = callback;
  return true;
}

ITranslateEngineCallBack* TranslateEngine::Callback() const {
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  return m_shared->callback;
}

bool TranslateEngine::Stop() {
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  m_shared->current = 0;
  return true;
}

bool TranslateEngine::BaiduTranslateAsyncW(const std::wstring& text) {
  return GetTranslationRequests().BaiduTranslateAsyncW(*this, text);
}
bool TranslateEngine::SpeakAsync(const std::string& utf8Text) {
  return GetTranslationRequests().SpeakAsync(*this, utf8Text);
}
bool TranslateEngine::TranslateOwnServerGetAsync(const std::string& utf8Text) {
  return GetTranslationRequests().TranslateOwnServerGetAsync(*this, utf8Text);
}
bool TranslateEngine::TranslateOwnServerAsync(const std::wstring& text) {
  return GetTranslationRequests().TranslateOwnServerAsync(*this, text);
}

void TranslateEngine::SpeakThread(const std::string& url) { os::PlayMediaUrl(url, &translation::Stopping); }
