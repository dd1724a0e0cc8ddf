// CMainWnd: the program's one main window, hidden for the whole run. It is
// the target of the program's window messages (class "Talvex", title
// "TalvexMain"): other threads and windows post it their notices and its
// HandleCustomMessage dispatches them on the UI thread. It owns the speech
// and translation engines, the tray icon, the hidden settings window's
// creation, the two device reader threads, the word-capture glue and the
// global hot keys' registration.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/device_monitor.h"
#include "os/input.h"
#include "os/thread_annotations.h"
#include "translate/translate_engine.h"
#include "uilib/menu_wnd.h"
#include "uilib/tray_icon.h"
#include "uilib/window_impl_base.h"
#include "app/streaming_merge.h"
#include "voice/speech_engine.h"

class CSetWnd;
struct TrayMenuCommand;

class CMainWnd : public WindowImplBase,
                 public ISpeechRecognizerEngineCallBack,
                 public ITranslateEngineCallBack {
 public:
  // Chooses the speech engine by the settings and makes the translation
  // engine; neither is initialised here.
  CMainWnd();
  ~CMainWnd() override;

  // The current speech engine (may be null), taken under the engine lock; a
  // holder keeps a replaced engine alive until it lets go.
  std::shared_ptr<ISpeechRecognizerEngine> GetRecognizer();

  // Tip 3 of the voice tip: hide true starts its hide timer with ms; always true.
  virtual bool OnTipState(int tipCode, bool hide, int ms);

  // ---- the voice session (UI thread unless told) ----
  // Key down: the session's type mode, tips and texts, then the session
  // thread that starts the engine. Always true.
  bool StartRecognition(std::uint32_t session);
  // Key up: the link monitor, the recording file, the engine's Stop. Always 1.
  int StopRecognition();
  // Build and post a RecognitionResultBlock (engine threads).
  void PostResultText(int status);
  void PostResultJson(bool isLast, const std::string& json);

  // ---- text output into the foreground application (UI thread) ----
  // Types the change from m_typedText to text (the session's whole latest
  // text); false when the clipboard failed or a lone "。"/"？" was not typed.
  bool TypeRecognizedText(const std::wstring& text, int status);
  // Deletes backspaces characters, then types text (a streaming tail).
  void TypeQueuedText(const std::wstring& text, bool isLast, int backspaces);
  bool TypeTranslationResult(const std::string& utf8Text);

  // ---- the streaming-result merge of the dictation engine (UI thread) ----
  // Each takes one result object; an empty or unparsable one changes nothing
  // and gives an empty result. The whole current text as UTF-8:
  std::string AssembleStreamingResult(const std::string& json);
  // Types the change into the foreground application; returns the piece typed.
  std::wstring AssembleAndTypeStreamingResult(const std::string& json, int flag);
  // The whole current text, also kept as UTF-8 in m_mergedText.
  std::wstring MergeStreamingResult(const std::string& json);

  void Notify(TNotifyUI& msg) override;
  // The test controls of the main layout.
  void OnMenuButton(CControlUI* control);

  // A new tray menu at (x, y), brought to the foreground.
  void ShowTrayMenu(HWND parent, int x, int y);
  void CheckForUpdate(bool manual);

  // Word capture: loads the library and turns highlight reports on; off again.
  void StartWordCapture();
  void DisableWordCapture();
  // A highlight report of the capture library (UI thread).
  int OnWordCaptured(std::uint32_t packedPoint, std::uint32_t value);

  CTrayIcon& GetTrayIcon() { return m_trayIcon; }

  // Switches to the presentation tool at that position of m_penToolList
  // (the caller keeps it in range): mode, device, function tip.
  void SwitchPresentationMode(int position);

  // The firmware upgrade's senders on the receiver handle.
  void SendMouseOtaBlock();
  int SendMouseOtaEnd();
  int SendMouseOtaCancel();
  void SendReceiverOtaBlock();
  int SendReceiverOtaEnd();

  // Removes earlier hooks and installs the low-level input hooks; true when
  // both are installed.
  bool InstallInputHooks();
  // Unhooks both hooks that exist and clears their handles.
  void RemoveInputHooks();

  // Whether new main windows watch udev for device changes (on by default);
  // tests turn it off and post WM_DEVICECHANGE themselves.
  static void SetDeviceMonitorEnabled(bool enabled);

  // Test seams of the voice hub: installs an engine as the current one
  // (under the engine lock), and replaces the source of the merged text that
  // the queued typing results type (an empty function restores the merge).
  void SetRecognizerForTesting(std::shared_ptr<ISpeechRecognizerEngine> engine);
  static void SetStreamingMergeForTesting(std::function<std::wstring(const std::string& json)> merge);

  // ISpeechRecognizerEngineCallBack.
  bool OnStatus(int tipCode, bool startHideTimer, int elapseMs) override;
  bool OnTranslateText(std::string utf8Text) override;
  bool OnResultText(std::string utf8Text, int status) override;
  bool OnResultJson(std::string resultJson, bool isLast) override;
  bool OnTimeLimit(int reserved, char code, int reserved2) override;
  // ITranslateEngineCallBack.
  bool OnTranslateResult(std::string utf8Text) override;
  int GetCallbackKind() override { return 0; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"Talvex"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  CDuiString GetSkinFile() override { return L"XML_MAIN"; }
  void InitWindow() override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // The message hub.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void ResetLiveState();
  void LoadUiLanguage();
  void CreateTrayIcon();
  void RegisterStartupHotKeys();
  void OnTrayIcon(LPARAM mouseMessage);
  void OpenContextMenu();
  void OnDeviceState(std::int32_t code);
  void OnPenKey(bool down);
  void OnTrayMenuCommand(const TrayMenuCommand& command);
  void OnTimer(std::uintptr_t id);
  void OnDoublePressTimer();
  void OnPenCountdownEnd();
  void ShowScreenCapture();
  void OnOcrResult(const wchar_t* text);
  void FillInstalledApps();
  void OnDeviceChange();
  void StartDeviceMonitor();

  int m_otaBlockIndex = 0;
  int m_otaByteCount = 0;
  int m_otaByteSum = 0;
  CMenuWnd* m_contextMenu = nullptr;  // owned; the menu of the "menubtn" control
  CStdStringPtrMap m_menuCheckInfo;   // check states of that menu's items
  CTrayIcon m_trayIcon;
  // The voice hub's cases (UM_VOICE_KEY_DOWN ... the voice hot keys).
  // lParam: the session number the sender gave the key down (0: none, one
  // is taken here).
  void OnVoiceKeyDown(WPARAM wParam, LPARAM lParam);
  void OnVoiceKeyUp();
  void OnRecordingEnded(bool receiver);
  void OnEngineResult(WPARAM wParam);
  void OnResultPacingTimer();
  void OnEngineStopped();
  void UseXfEngine();
  void UseWsEngine();
  void OnRecognitionLanguageChanged(WPARAM wParam);
  void OnUserWordsUpdated();
  void OnVoiceHotKey(WPARAM wParam);
  // Exchanges m_engine under the engine lock; the previous engine is released after it.
  void ReplaceEngine(std::shared_ptr<ISpeechRecognizerEngine> engine);

  // ---- results on their way from the engine threads to the hub ----
  // Posts a block of the session (engine threads). A plain-text partial is
  // folded into the one still on its way; every other block is posted, the
  // poster waiting while the hub holds kMaxPendingResults already.
  void PostResultBlock(RecognitionResultPtr block);
  // The block the hub handles in place of the one it received: null when it
  // is stale (a newer result of its session followed it, or its session has
  // ended), the newest partial when later ones were folded into it.
  RecognitionResultPtr TakePostedResult(RecognitionResultPtr block);
  bool IsCurrentSession(const RecognitionResultBlock& block);
  void SetQueuedResultCount(std::size_t count);
  // Forgets what was on its way for the previous session (key down).
  void StartPostingSession();

  // ---- session state ----
  // The result pacing timer of the hub (WM_TIMER).
  static constexpr std::uintptr_t kResultPacingTimerId = 3000;

  os::Mutex m_sessionTextMutex;
  // Written at key down and read by the result callback.
  std::int64_t m_sessionStart GUARDED_BY(m_sessionTextMutex) = 0;  // seconds, at the last key down
  // The number of the running session's key down. Results carry the newest
  // number sent when they were made; one at or above this is the running
  // session's (an ignored key down in between leaves the session running).
  std::uint32_t m_sessionNumber GUARDED_BY(m_sessionTextMutex) = 0;
  // Written by the engine callbacks (engine thread), copied by the hub.
  std::wstring m_resultTextW GUARDED_BY(m_sessionTextMutex);     // latest result text
  std::string m_resultTextUtf8 GUARDED_BY(m_sessionTextMutex);   // latest result text or result JSON
  std::string m_finalText GUARDED_BY(m_sessionTextMutex);        // the session's final texts, concatenated (UTF-8)
  std::string m_mergedText GUARDED_BY(m_sessionTextMutex);  // latest result in the system code page; empty: no text yet
  std::wstring m_typedText;       // exactly what was typed into the foreground application (UI thread)
  // The streaming merge's state (UI thread): the session's segments, the
  // text they stand for, the characters the last merge deleted and the last
  // result's text.
  std::wstring m_assembledText;
  std::vector<StreamingSegment> m_segments;
  int m_replaceCount = 0;
  std::string m_lastMergeText;
  bool m_wordCaptureLoaded = false;
  os::Mutex m_engineMutex;
  std::shared_ptr<ISpeechRecognizerEngine> m_engine GUARDED_BY(m_engineMutex);
  std::unique_ptr<ITranslateEngine> m_translateEngine;
  os::HookHandle m_keyboardHook = nullptr;
  os::HookHandle m_mouseHook = nullptr;
  std::deque<RecognitionResultPtr> m_resultQueue;  // JSON results waiting for the pacing timer (UI thread)
  // Blocks posted and not yet received, plus those in m_resultQueue: about
  // 43 KB each, so a service that floods results waits instead.
  static constexpr int kMaxPendingResults = 64;
  os::Mutex m_postMutex;
  std::condition_variable m_postSlotFreed;  // waits on m_postMutex
  int m_postedResults GUARDED_BY(m_postMutex) = 0;
  int m_queuedResults GUARDED_BY(m_postMutex) = 0;
  std::uint64_t m_nextSequence GUARDED_BY(m_postMutex) = 1;
  // The newest block of the session that is not foldable.
  std::uint64_t m_lastStrictSequence GUARDED_BY(m_postMutex) = 0;
  // The partial on its way that newer ones fold into; 0: none.
  std::uint64_t m_foldTarget GUARDED_BY(m_postMutex) = 0;
  RecognitionResultPtr m_newerPartial GUARDED_BY(m_postMutex);  // the newest partial folded into it
  os::DeviceMonitor m_deviceMonitor;  // posts WM_DEVICECHANGE here from its own thread
};

// The settings window, created once (hidden, centred) when no window of its
// class exists; null only when it could not be created.
CSetWnd* GetSettingsWindow(HWND parent);
// Brings the settings window up: creates and shows it when there is none;
// otherwise shows it, brings it to the front, refreshes its pages and, when
// tabName is not empty, selects that tab.
void ShowSettingsWindow(HWND parent, const CDuiString& tabName);

// The capture library's highlight-ready callback; ignored once the main
// window is gone. Returns 0.
int WordCaptureCallback(std::uint32_t packedPoint, std::uint32_t value);
// Thread body: fetches the server's common commands. Returns 0.
unsigned FetchCommonCommandsThread(void* parameter);
// True exactly when [device] mouse_type is "209".
bool IsMouseModel209();
