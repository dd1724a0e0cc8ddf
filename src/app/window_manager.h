// CWindowManager: the one owner of the feature windows. It creates each of
// them once, hidden, while the main window starts, and is the way every
// other part reaches them. It also keeps the main-window handle that other
// threads post to, the global hot-key identifiers, the relaunch flag, the
// text confirmed in the command editor, the trigger state shared by the
// input hooks and the double-press timer, and the installed-application
// table.
//
// Threads: the window operations are called from the UI thread and from
// worker threads and rely on the window system's cross-thread handling; the
// scalar state read across threads is atomic, and the application table has
// its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "config/installed_app.h"
#include "os/thread_annotations.h"
#include "os/window_handle.h"
#include "uilib/dui_string.h"

class CChatCefWnd;
class CIconWnd;
class CSearchWnd;
class CTransWnd;
class CScrTransWnd;
class CPenWnd;
class CLPWnd;
class CHuabiWnd;
class CImageWnd;
class CTuchuWnd;
class CDesktop;
class TalvexTipMsgWnd;
class GeneralMsg;

class CWindowManager {
 public:
  // The one instance, constructed on the first call; never freed.
  static CWindowManager* GetInstance();

  CWindowManager(const CWindowManager&) = delete;
  CWindowManager& operator=(const CWindowManager&) = delete;

  // ---- life cycle and shared state ----
  // Stores the main-window handle and creates every feature window, hidden.
  void CreateAllWindows(os::WindowHandle mainWindow);
  void SetMainWindow(os::WindowHandle mainWindow);
  os::WindowHandle GetMainWindow() const { return m_hwndMain; }
  // Asks every feature window to close (the main window's destroy).
  void CloseAllWindows();
  // The program starts itself again after shut-down once this is set; it
  // stays set until the process ends.
  void SetRelaunch() { m_relaunch = true; }
  bool IsRelaunchSet() const { return m_relaunch; }
  CDuiString GetDialogText() const;
  // The command editor's result in key-command mode (UI thread).
  void SetDialogText(const CDuiString& text) { m_dialogText = text; }
  std::vector<InstalledApp> GetInstalledAppList() const;

  // ---- global hot keys and the dialog hook ----
  // (Re)registers the named hot key ("scrtrans", "input", "trans", "search",
  // without regard to case) on the main window from [ctrlkey_NAME] and
  // [key_NAME]; key 0 leaves it off. A refusal shows a message box.
  void RegisterHotKey(const CDuiString& name);
  void UnregisterHotKey(const CDuiString& name);
  // Installs the dialog hook and starts the installed-application scan.
  void InstallDialogHook();
  // The scan's end: the table swapped in, the hook removed, the main window
  // told (UM_INSTALLED_APPS_READY).
  void FinishInstalledAppScan(std::vector<InstalledApp> apps);

  // ---- feature windows ----
  // The search icon beside the selection, giving the focus back to focusWindow.
  void ShowSearchIcon(os::WindowHandle focusWindow, int x, int y, const CDuiString& text);
  void ShowTransSource(os::WindowHandle zOrder, int x, int y, const CDuiString& text);
  void ShowScrTransResult(os::WindowHandle window, int x, int y, const CDuiString& text);
  void HideSearchIcon();
  void ShowSearchWnd(os::WindowHandle zOrder, int x, int y, const CDuiString& text);
  void HideSearchWnd();
  void SetSearchPlayState(const std::string& language);
  void HideScrTransWnd();
  // Copies the selection under the mouse cursor (Ctrl+C) and shows it in the
  // search window; hides that window when nothing was copied.
  void SearchSelection();
  // Brings the chat window to the front; an empty text with maximize set
  // maximises it, a text is sent to the chat page. Nothing without a chat
  // window.
  void SendChatText(const std::wstring& text, bool maximize);
  // The chat window's current tab: 0 its first tab, 1 or more another; -1
  // when there is no chat window.
  int GetChatTab();
  // Loads the chat window's page again (its first tab), for a device that
  // has just become ready.
  void ReloadChatPage();
  // Puts a text into the chat page's input box without sending it.
  void InputChatText(const std::wstring& text, bool flag);
  void NavigateChatTab(bool force);

  // ---- presentation tools (their follow and countdown timers live on the main window) ----
  void ShowDrawingOverlay();
  void HideDrawingOverlay();
  void SetPenDown();
  void SetPenUp();
  // Discards every stroke: a fresh drawing overlay, created as at start-up.
  void RecreateDrawingOverlay();
  void MoveMagnifier(int x, int y);
  void HideMagnifier();  // also kills the main window's timer 1235
  void MoveLaserPointer(int x, int y);
  void HideLaserPointer();  // also kills the main window's timer 1234
  void MoveSpotlight(int x, int y);
  void HideSpotlight();  // also kills the main window's timer 1236
  // Hides every presentation tool and rebuilds the tool list from the
  // [smartpen] switches.
  void ResetPresentationModes();
  // Timer 400 of the main window, set to fire five minutes before the end
  // of the [smartpen] time (10 s for times of 1 to 5 minutes).
  void RestartPenCountdown();
  void StopPenCountdown();  // kills the main window's timer 400
  // The pen animation at the caret of the foreground thread (nothing when
  // it has no caret); stopped and hidden again.
  void ShowPenAtCaret();
  void StopPenAnimation();

  // ---- more forwarders ----
  void HideTransWnd();
  void SetScrTransMode(int mode);
  // The message bar with the text, closed after ms. From any thread: the
  // bar is shown on the UI thread.
  void ShowGeneralMessage(const std::wstring& text, int ms);
  // Starts the close timer of the desktop subtitle window.
  void StartDesktopTimer();
  // One result of a translation session in the smart tip, with the caret of
  // the foreground thread.
  void ShowSmartTipResult(const std::string& utf8Text, int status);
  // The tip window with the text, centred, shown and focused (on the UI
  // thread, as the message bar).
  void ShowTipMessage(const std::wstring& text);

  // ---- state shared with the input hooks and the double-press timer ----
  // Identifiers of the global hot keys, 0 until first computed.
  std::atomic<std::uint16_t> m_hotKeyScrTrans{0};
  std::atomic<std::uint16_t> m_hotKeyInput{0};
  std::atomic<std::uint16_t> m_hotKeySearch{0};
  std::atomic<std::uint16_t> m_hotKeyTrans{0};
  // Set to 1 once a trigger was released before the double-press timer fired.
  std::atomic<std::int32_t> m_shortPressSeen{0};
  // A trigger press is waiting for the double-press timer.
  std::atomic<bool> m_triggerPending{false};
  // Source of the last trigger: 0 middle, 1 left, 2 right button, 100 keyboard.
  std::atomic<std::int32_t> m_triggerSource{0};

  // ---- the windows (null while not created or of a subsystem still to come) ----
  CIconWnd* GetIconWnd() const { return m_iconWnd; }
  CPenWnd* GetPenWnd() const { return m_penWnd; }
  CLPWnd* GetLaserWnd() const { return m_lpWnd; }
  CHuabiWnd* GetDrawingOverlay() const { return m_huabiWnd; }
  CImageWnd* GetMagnifier() const { return m_imageWnd; }
  CTuchuWnd* GetSpotlight() const { return m_tuchuWnd; }
  CTransWnd* GetTransWnd() const { return m_transWnd; }
  CScrTransWnd* GetScrTransWnd() const { return m_scrTransWnd; }
  CDesktop* GetDesktopWnd() const { return m_desktopWnd; }

 private:
  CWindowManager() = default;
  ~CWindowManager() = delete;  // lives until the process ends

  std::atomic<os::WindowHandle> m_hwndMain{nullptr};
  CChatCefWnd* m_chatCefWnd = nullptr;
  CIconWnd* m_iconWnd = nullptr;
  CSearchWnd* m_searchWnd = nullptr;
  CTransWnd* m_transWnd = nullptr;
  CScrTransWnd* m_scrTransWnd = nullptr;
  CPenWnd* m_penWnd = nullptr;
  CLPWnd* m_lpWnd = nullptr;
  CHuabiWnd* m_huabiWnd = nullptr;
  CImageWnd* m_imageWnd = nullptr;
  CTuchuWnd* m_tuchuWnd = nullptr;
  CDesktop* m_desktopWnd = nullptr;
  TalvexTipMsgWnd* m_tipMsgWnd = nullptr;
  GeneralMsg* m_generalMsgWnd = nullptr;
  std::atomic<bool> m_relaunch{false};
  // Assigned by the command editor and read on the UI thread.
  CDuiString m_dialogText;

  mutable os::Mutex m_installedAppsMutex;
  std::vector<InstalledApp> m_installedApps GUARDED_BY(m_installedAppsMutex);

  void CreateDrawingOverlay();
};
