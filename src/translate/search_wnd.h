// The search window: a small window beside the word under the mouse or the
// selected text that shows the text, translates it into the word-translation
// target with its own engine and grows to fit the translation. The text can
// be edited (translated again half a second after the last change), the
// target changed, either text copied and the translation heard. Created once,
// hidden, by the window manager; hidden rather than destroyed.
//
// Threads: the UI thread, but for OnTranslateResult, which only hands the
// result to the window synchronously.
#pragma once

#include <memory>
#include <string>

#include "os/window_handle.h"
#include "translate/translate_engine.h"
#include "uilib/window_impl_base.h"

class CComboUI;
class CRichEditUI;

// The window manager's side of the search window: the floating search icon.
class ISearchWndNeighbours {
 public:
  virtual ~ISearchWndNeighbours() = default;
  virtual void HideSearchIcon() = 0;
};

ISearchWndNeighbours& GetSearchWndNeighbours();
ISearchWndNeighbours* InstallSearchWndNeighbours(ISearchWndNeighbours* neighbours);

class CSearchWnd : public WindowImplBase, public ITranslateEngineCallBack {
 public:
  static constexpr std::uintptr_t kEditTimer = 1;
  static constexpr unsigned kEditDelayMs = 500;

  CSearchWnd();
  ~CSearchWnd() override;

  const wchar_t* GetWindowClassName() const override { return L"SearchWnd"; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  CDuiString GetSkinFile() override { return L"search.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  const MessageMap* GetMessageMap() const override;

  // ITranslateEngineCallBack, on the engine's worker.
  bool OnTranslateResult(std::string utf8Text) override;
  int GetCallbackKind() override { return kCallbackKindSearch; }

  // Shows the text beside (x, y), placed behind zOrder (callers pass
  // HWND_TOPMOST), and starts its translation.
  void ShowText(os::WindowHandle zOrder, int x, int y, const CDuiString& text);
  // Hides the window and the floating search icon.
  void Hide();
  // "btn_play" is hidden for the languages the speech service lacks.
  void SetPlayState(const std::string& language);

  // Where a window of that height goes for the point (x, y) on a screen of
  // cx x cy, width w, maximum height hMax.
  static CDuiRect Placement(int x, int y, int w, int h, int hMax, int cx, int cy);

  // For tests: the last translation and its bytes, and whether edits translate.
  const std::wstring& GetTranslation() const { return m_translation; }
  const std::string& GetTranslationBytes() const { return m_translationBytes; }
  bool IsEditing() const { return m_editing; }
  TranslateEngine& GetEngine() { return *m_engine; }

 protected:
  void OnClick(TNotifyUI& msg) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  virtual void OnTextChanged(TNotifyUI& msg);
  virtual void OnItemSelect(TNotifyUI& msg);

 private:
  void OnTranslationArrived(const std::string& bytes);
  void OnEditTimeout();
  void FillLanguageCombo();
  // Sizes and places the window for the stored point; with the translation
  // when withTranslation.
  CDuiRect ComputePlacement(bool withTranslation);
  static void CopyToClipboard(const std::wstring& text);

  CDuiString m_sourceText;
  int m_x = 0;
  int m_y = 0;
  os::WindowHandle m_zOrder = nullptr;
  bool m_editing = false;
  std::wstring m_translation;
  std::string m_translationBytes;
  std::unique_ptr<TranslateEngine> m_engine;
  CRichEditUI* m_edit = nullptr;
  CRichEditUI* m_result = nullptr;
  CComboUI* m_combo = nullptr;
};
