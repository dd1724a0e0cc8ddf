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

#include <cstdint>
#include <memory>
#include <string>

#include "os/input.h"
#include "os/window_handle.h"
#include "translate/translate_engine.h"
#include "uilib/window_impl_base.h"

class CAniImageUI;

class CSmartTipsWnd : public WindowImplBase, public ITranslateEngineCallBack {
 public:
  CSmartTipsWnd();
  ~CSmartTipsWnd() override;
  CSmartTipsWnd(const CSmartTipsWnd&) = delete;
  CSmartTipsWnd& operator=(const CSmartTipsWnd&) = delete;

  // Creates the tip's window from "smart.xml"; it stays hidden until shown.
  bool Create(os::WindowHandle parent, const wchar_t* name, std::uint32_t style, std::uint32_t exStyle);
  void Hide();
  // True while the tip's window exists.
  bool IsWindowAlive() const;

  // The session's look, at voice key down: 1 typing, 2 voice command, 3 translation.
  void SetMode(int kind);
  // The tip text of that code, as a status.
  void ShowStatus(int tipCode);
  // A recognised text; the narrow form is system-code-page text when
  // systemCodePage is set, else UTF-8.
  void ShowTextAtCaret(const std::wstring& text);
  void ShowAtCaret(const std::string& text, bool systemCodePage);
  // One result of a translation session.
  void ShowVoiceResult(const os::GUIThreadInfo* info, const std::string& utf8Text, int status);
  // (Re)starts the hide timer unless the tip was hidden by it and not shown since.
  void StartHideTimer(int elapseMs);
  // Cancels a pending hide.
  void KillTip();
  void StartIconAnimation();
  void StopIconAnimation();

  // ITranslateEngineCallBack: hands the translation to the tip's own window.
  bool OnTranslateResult(std::string utf8Text) override;
  int GetCallbackKind() override { return 1; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"SmartTipsWnd"; }
  CDuiString GetSkinFile() override { return L"smart.xml"; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  void InitWindow() override;
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

class CVoiceTipsWnd : public WindowImplBase, public ITranslateEngineCallBack {
 public:
  CVoiceTipsWnd();
  ~CVoiceTipsWnd() override;
  CVoiceTipsWnd(const CVoiceTipsWnd&) = delete;
  CVoiceTipsWnd& operator=(const CVoiceTipsWnd&) = delete;

  // Creates the tip's window from "voiceTip.xml"; it stays hidden until shown.
  bool Create(os::WindowHandle parent, const wchar_t* name, std::uint32_t style, std::uint32_t exStyle);
  void Hide();
  bool IsWindowAlive() const;

  void SetIconAnimation(int kind);
  // Shows the tip at the screen corner for that code (no text).
  void ShowStatusAtCaret(int tipCode);
  void PlayIconLoop();
  void ResetIcon();
  // (Re)starts the hide timer unless the tip was hidden by it and not shown since.
  void StartHideTimer(int elapseMs);
  void StopHideTimer();
  void ShowTextAtCaret(const std::wstring& text);
  void ShowAtCaret(const std::string& text, bool systemCodePage);

  bool OnTranslateResult(std::string utf8Text) override;
  int GetCallbackKind() override { return 1; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"VoiceTipsWnd"; }
  CDuiString GetSkinFile() override { return L"voiceTip.xml"; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  void InitWindow() override;
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
