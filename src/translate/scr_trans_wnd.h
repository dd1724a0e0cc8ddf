// The screen-translation window: the text recognised in a captured screen
// area beside its translation into the screen-translation target. It opens
// empty while the recognition runs, then shows the text and translates it
// with its own engine; the user may correct the text (translated again),
// pick another target language and copy either text. Created once, hidden,
// by the window manager, and hidden rather than destroyed when closed.
//
// Threads: everything runs on the window's thread except OnTranslateResult,
// which the engine calls on its worker; that only sends the result to the
// window, whose handler copies it before the worker goes on.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "translate/translate_engine.h"
#include "uilib/window_impl_base.h"

class CComboUI;
class CRichEditUI;

class CScrTransWnd : public WindowImplBase, public ITranslateEngineCallBack {
 public:
  // The texts the window compares and shows.
  static constexpr const wchar_t* kNoRecognitionResult = L"No recognition result";
  static constexpr const wchar_t* kTranslationInProgress = L"Translation in progress...";
  // The kinds: idle, waiting for the recognition, showing its result.
  static constexpr int kKindIdle = 0;
  static constexpr int kKindRecognising = 4;
  static constexpr int kKindResult = 5;

  CScrTransWnd();
  ~CScrTransWnd() override;

  // Kind idle, edits no longer translated, the translation emptied, the
  // window hidden; the recognised text and the last source stay.
  void HideAndReset();
  void SetKind(int kind) { m_kind = kind; }
  int GetKind() const { return m_kind; }
  // Shows the text (and, unless a recognition is still running or there was
  // nothing to recognise, translates it), sized to the text. A hidden window
  // is centred first when x or y is 0; the window handle is not used.
  void ShowResult(HWND window, int x, int y, const CDuiString& text);

  // ITranslateEngineCallBack, on the engine's worker.
  bool OnTranslateResult(std::string utf8Text) override;
  int GetCallbackKind() override { return kCallbackKindScreenTranslation; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"ScrTransWnd"; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  CDuiString GetSkinFile() override { return L"scrtrans.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  virtual void OnTextChanged(TNotifyUI& msg);
  virtual void OnItemSelect(TNotifyUI& msg);
  const MessageMap* GetMessageMap() const override;

 private:
  void FillLanguageCombo();
  // Selects the entry of [screen] target_lan; with fallBackToFirst the first
  // entry when none matches.
  void SelectTargetLanguage(bool fallBackToFirst);
  void Translate();
  void SetSearchEditable();
  static void CopyTextToClipboard(const CDuiString& text);

  CRichEditUI* SearchEdit() const;
  CRichEditUI* TransResult() const;
  CComboUI* LanguageCombo() const;

  CDuiString m_sourceText;  // the text last sent for translation
  bool m_editing = false;   // text changes are translated
  int m_kind = kKindIdle;
  // Read by the engine's worker to reach the window; null once it is gone.
  std::atomic<HWND> m_window{nullptr};
  // Last, so it goes first: its destructor waits for a delivery already
  // inside OnTranslateResult, which still reads m_window.
  std::unique_ptr<TranslateEngine> m_engine;
};
