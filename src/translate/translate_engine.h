// The translation engine behind its interface, and the callback through
// which an owner receives the translations.
#pragma once

#include <memory>
#include <string>

// The owner of an engine; results arrive on the engine's worker thread.
class ITranslateEngineCallBack {
 public:
  virtual ~ITranslateEngineCallBack() = default;
  // The translation as UTF-8 text.
  virtual bool OnTranslateResult(std::string utf8Text) = 0;
  // Which kind of owner this is (one of the kCallbackKind values); it
  // chooses the languages of a request.
  virtual int GetCallbackKind() = 0;
};

// The owners' kinds: the main window (and any other owner), the voice-result
// tip, the screen-translation window and the search window.
inline constexpr int kCallbackKindMain = 0;
inline constexpr int kCallbackKindTips = 1;
inline constexpr int kCallbackKindScreenTranslation = 2;
inline constexpr int kCallbackKindSearch = 3;

// One asynchronous request per call; a new request abandons the current one.
class ITranslateEngine {
 public:
  virtual ~ITranslateEngine() = default;
  // Stores the owner that receives the results (not owned); true.
  virtual bool SetCallback(ITranslateEngineCallBack* callback) = 0;
  // Abandons the current request without waiting for it; true.
  virtual bool Stop() = 0;
  // Each returns true once the request's worker is started.
  virtual bool BaiduTranslateAsyncW(const std::wstring& text) = 0;
  virtual bool SpeakAsync(const std::string& utf8Text) = 0;
  virtual bool TranslateOwnServerGetAsync(const std::string& utf8Text) = 0;
  virtual bool TranslateOwnServerAsync(const std::wstring& text) = 0;
};

// A request returns at once; its worker delivers only while it is the
// engine's current request. Neither Stop nor the destructor waits for a
// transfer; the destructor waits only for a delivery already inside the
// owner's OnTranslateResult, so the owner is never called once it is gone.
class TranslateEngine : public ITranslateEngine {
 public:
  TranslateEngine();
  ~TranslateEngine() override;
  TranslateEngine(const TranslateEngine&) = delete;
  TranslateEngine& operator=(const TranslateEngine&) = delete;
  bool SetCallback(ITranslateEngineCallBack* callback) override;
  bool Stop() override;
  bool BaiduTranslateAsyncW(const std::wstring& text) override;
  bool SpeakAsync(const std::string& utf8Text) override;
  bool TranslateOwnServerGetAsync(const std::string& utf8Text) override;
  bool TranslateOwnServerAsync(const std::wstring& text) override;

  // The owner set by SetCallback (null before).
  ITranslateEngineCallBack* Callback() const;
  // Plays the speech-output address to the audio output (os/media_player.h)
  // and ends with the stream; a stream that stalls ends too.
  static void SpeakThread(const std::string& url);

  // What the engine shares with its workers (translate/translation_workers.h).
  struct Shared;
  const std::shared_ptr<Shared>& SharedState() const { return m_shared; }
  // The request text (URL or form body) of the request being started.
  std::string m_requestText;

 private:
  std::shared_ptr<Shared> m_shared;
};

// The requests behind every TranslateEngine: the translation services' by
// default; tests install a recording twin. Each returns true once the
// request's worker is started; its result goes to the engine's callback on
// that worker.
class ITranslationRequests {
 public:
  virtual ~ITranslationRequests() = default;
  virtual bool BaiduTranslateAsyncW(TranslateEngine& engine, const std::wstring& text) = 0;
  virtual bool SpeakAsync(TranslateEngine& engine, const std::string& utf8Text) = 0;
  virtual bool TranslateOwnServerGetAsync(TranslateEngine& engine, const std::string& utf8Text) = 0;
  virtual bool TranslateOwnServerAsync(TranslateEngine& engine, const std::wstring& text) = 0;
};

ITranslationRequests& GetTranslationRequests();
ITranslationRequests* InstallTranslationRequests(ITranslationRequests* requests);

// Shut-down: cancels the transfers of every translation, recognition and
// speech worker still running and waits for them, before the network
// library is cleaned up. Later workers start no transfer.
void StopTranslationWorkers();
