// The window object of the UI library over a window of the window system:
// its messages reach HandleMessage; what that leaves goes to the default
// processing (closing destroys the window). After the last message
// (WM_NCDESTROY) OnFinalMessage runs, where self-deleting windows delete
// themselves.
#pragma once

#include "os/window_system.h"
#include "uilib/dui_types.h"
#include "uilib/ui_defs.h"

inline constexpr UINT IDOK = 1;
inline constexpr UINT IDCANCEL = 2;
inline constexpr UINT CS_DBLCLKS = 0x0008;
// Asked of a window before it is sized (lParam: a MinMaxInfo).
inline constexpr UINT UI_WM_GETMINMAXINFO = 0x0024;

struct MinMaxInfo {
  CDuiPoint ptMaxSize;
  CDuiPoint ptMaxPosition;
  CDuiPoint ptMinTrackSize;
  CDuiPoint ptMaxTrackSize;
};

class CWindowWnd {
 public:
  CWindowWnd() = default;
  // A window still open is destroyed without reaching this object again.
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Creates the window (class GetWindowClassName) on the calling thread;
  // WM_CREATE reaches HandleMessage before this returns. Null on failure.
  HWND Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle, int x = os::CW_USEDEFAULT,
              int y = os::CW_USEDEFAULT, int cx = os::CW_USEDEFAULT, int cy = os::CW_USEDEFAULT,
              void* hMenu = nullptr);
  HWND Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle, const CDuiRect& rc,
              void* hMenu = nullptr);
  // Shows (activating it when bTakeFocus) or hides the window.
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window and dispatches messages until it is destroyed, its
  // owner disabled meanwhile; returns the result given to Close (0 when the
  // loop ended on a quit message).
  UINT ShowModal();
  // Posts WM_CLOSE with the result as wParam.
  void Close(UINT nRet = IDOK);
  // Centres the window over its owner, or over the screen when it has none.
  void CenterWindow();
  // Resizes the client area (a negative side keeps its size).
  void ResizeClient(int cx = -1, int cy = -1);
  void SetIcon(UINT nRes) { m_nIcon = nRes; }
  UINT GetIcon() const { return m_nIcon; }

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessageW(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessage(uMsg, wParam, lParam); }
  bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessageW(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) { return PostMessage(uMsg, wParam, lParam); }

  // The window system's default handling of a message (WM_CLOSE destroys
  // the window).
  static LRESULT DefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

 protected:
  virtual const wchar_t* GetWindowClassName() const = 0;
  virtual UINT GetClassStyle() const { return 0; }
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  virtual void OnFinalMessage(HWND hWnd);

  HWND m_hWnd = nullptr;

 private:
  static LRESULT WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  UINT* m_pModalResult = nullptr;
  UINT m_nIcon = 0;
};
