// The translation engine behind its interface, and the callback through
// which an owner receives the translations.
#pragma once

#include <string>

// The owner of an engine; results arrive on the engine's worker thread.
class ITranslateEngineCallBack {
 public:
  virtual ~ITranslateEngineCallBack() = default;
  // The translation as UTF-8 text.
  virtual bool OnTranslateResult(std::string utf8Text) = 0;
  // Which kind of owner this is; the main window answers 0.
  virtual int GetCallbackKind() = 0;
};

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

class TranslateEngine : public ITranslateEngine {
 public:
  TranslateEngine() = default;
  bool SetCallback(ITranslateEngineCallBack* callback) override;
  bool Stop() override;
  bool BaiduTranslateAsyncW(const std::wstring& text) override;
  bool SpeakAsync(const std::string& utf8Text) override;
  bool TranslateOwnServerGetAsync(const std::string& utf8Text) override;
  bool TranslateOwnServerAsync(const std::wstring& text) override;

 private:
  ITranslateEngineCallBack* m_callback = nullptr;  // set on the owner's UI thread before any request
};

// The requests behind every TranslateEngine: the translation server's by
// default; tests install a recording twin. Each returns true once the
// request's worker is started; its result goes to owner on that worker.
class ITranslationRequests {
 public:
  virtual ~ITranslationRequests() = default;
  virtual bool BaiduTranslateAsyncW(ITranslateEngineCallBack* owner, const std::wstring& text) = 0;
  virtual bool SpeakAsync(ITranslateEngineCallBack* owner, const std::string& utf8Text) = 0;
  virtual bool TranslateOwnServerGetAsync(ITranslateEngineCallBack* owner, const std::string& utf8Text) = 0;
  virtual bool TranslateOwnServerAsync(ITranslateEngineCallBack* owner, const std::wstring& text) = 0;
};

ITranslationRequests& GetTranslationRequests();
ITranslationRequests* InstallTranslationRequests(ITranslationRequests* requests);
