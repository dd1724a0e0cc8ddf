// The two tip windows of a voice session. The smart tip serves every session
// that is not plain typing (and typing in language family 1 or into the chat
// window on mouse model "209"): it shows a status, the recognised text and,
// in translation mode, the translation, which it pastes into the foreground
// application. The voice tip serves ordinary typing: only an animated icon,
// since the text itself shows in the target application.
//
// Both are created once, hidden, on the UI thread; GetSmartTipWnd /
// GetVoiceTipWnd own them (a tip never deletes itself). Every operation may
// be called from any thread: off the tip's thread it is posted to the tip's
// window and runs there, in order, without the caller waiting. The
// translation callback runs on the engine's worker thread and only hands its
// result to the tip's own window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "os/input.h"
#include "os/window_handle.h"
#include "translate/translate_engine.h"
#include "voice/tip_windows.h"
#include "uilib/window_impl_base.h"

class CAniImageUI;

// What both tips share: their window's life, the calls other threads make,
// the translation engine whose callback the tip is, and the frame-animation
// control of their layouts.
class CVoiceTipWnd : public WindowImplBase, public ITranslateEngineCallBack {
 public:
  CVoiceTipWnd(const CVoiceTipWnd&) = delete;
  CVoiceTipWnd& operator=(const CVoiceTipWnd&) = delete;

  // Creates the tip's window from its layout; it stays hidden until shown.
  bool Create(os::WindowHandle parent, const wchar_t* name, std::uint32_t style, std::uint32_t exStyle);
  void Hide();
  // True while the tip's window exists.
  bool IsWindowAlive() const;

  // ITranslateEngineCallBack: hands the translation to the tip's own window.
  bool OnTranslateResult(std::string utf8Text) override;
  int GetCallbackKind() override { return 1; }

 protected:
  CVoiceTipWnd();
  ~CVoiceTipWnd() override;

  // Each tip's destructor calls this first, so the window dies while the
  // whole tip still answers its messages.
  void DestroyTipWindow();
  // Runs call on the window's thread: at once there, else posted behind the
  // calls already queued (the caller never waits); nothing once it is gone.
  void RunOnTipThread(std::function<void()> call);
  // The calls RunOnTipThread posted; true when uMsg is one.
  bool RunPostedCall(UINT uMsg, WPARAM wParam);
  TranslateEngine& Engine() { return m_engine; }

  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  void InitWindow() override;
  // The getters own the tip and replace it once its window is gone, so the
  // object outlives its window.
  void OnFinalMessage(HWND hWnd) override;

 private:
  std::atomic<os::WindowHandle> m_window{nullptr};  // read by any thread to reach the tip
  TranslateEngine m_engine;
};

class CSmartTipsWnd : public CVoiceTipWnd, public ISmartTip {
 public:
  CSmartTipsWnd();
  ~CSmartTipsWnd() override;

  // The session's look, at voice key down: 1 typing, 2 voice command, 3 translation.
  void SetMode(int kind) override;
  // The tip text of that code, as a status.
  void ShowStatus(int tipCode) override;
  // A recognised text; the narrow form is system-code-page text when
  // systemCodePage is set, else UTF-8.
  void ShowTextAtCaret(const std::wstring& text) override;
  void ShowAtCaret(const std::string& text, bool systemCodePage) override;
  // One result of a translation session.
  void ShowVoiceResult(const os::GUIThreadInfo* info, const std::string& utf8Text, int status) override;
  // (Re)starts the hide timer unless the tip was hidden by it and not shown since.
  void StartHideTimer(int elapseMs) override;
  // Cancels a pending hide.
  void KillTip() override;
  void StartIconAnimation() override;
  void StopIconAnimation() override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"SmartTipsWnd"; }
  CDuiString GetSkinFile() override { return L"smart.xml"; }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

class CVoiceTipsWnd : public CVoiceTipWnd, public IVoiceTip {
 public:
  CVoiceTipsWnd();
  ~CVoiceTipsWnd() override;

  void SetIconAnimation(int kind) override;
  // Shows the tip at the screen corner for that code (no text).
  void ShowStatusAtCaret(int tipCode) override;
  void PlayIconLoop() override;
  void ResetIcon() override;
  // (Re)starts the hide timer unless the tip was hidden by it and not shown since.
  void StartHideTimer(int elapseMs) override;
  void StopHideTimer() override;
  void ShowTextAtCaret(const std::wstring& text) override;
  void ShowAtCaret(const std::string& text, bool systemCodePage) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"VoiceTipsWnd"; }
  CDuiString GetSkinFile() override { return L"voiceTip.xml"; }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
