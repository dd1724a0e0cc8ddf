// The UI library's shared definitions: notification and event records, the
// interfaces windows implement, and the notification type names.
#pragma once

#include <cstdint>

#include "os/window_system.h"
#include "uilib/dui_string.h"
#include "uilib/dui_types.h"

class CControlUI;
class CPaintManagerUI;

using UINT = unsigned;
using DWORD = std::uint32_t;
using WPARAM = os::Wparam;
using LPARAM = os::Lparam;
using LRESULT = os::Lresult;
using HWND = os::WindowHandle;

struct CDuiSize {
  CDuiSize() = default;
  CDuiSize(long w, long h) : cx(w), cy(h) {}
  friend bool operator==(const CDuiSize&, const CDuiSize&) = default;

  long cx = 0;
  long cy = 0;
};

// Notification types, as the layouts' handlers name them.
inline constexpr const wchar_t* DUI_MSGTYPE_CLICK = L"click";
inline constexpr const wchar_t* DUI_MSGTYPE_DBCLICK = L"dbclick";
inline constexpr const wchar_t* DUI_MSGTYPE_SELECTCHANGED = L"selectchanged";
inline constexpr const wchar_t* DUI_MSGTYPE_ITEMSELECT = L"itemselect";
inline constexpr const wchar_t* DUI_MSGTYPE_ITEMCLICK = L"itemclick";
inline constexpr const wchar_t* DUI_MSGTYPE_PREDROPDOWN = L"predropdown";
inline constexpr const wchar_t* DUI_MSGTYPE_TEXTCHANGED = L"textchanged";
inline constexpr const wchar_t* DUI_MSGTYPE_VALUECHANGED = L"valuechanged";
inline constexpr const wchar_t* DUI_MSGTYPE_RETURN = L"return";
inline constexpr const wchar_t* DUI_MSGTYPE_MOUSEENTER = L"mouseenter";
inline constexpr const wchar_t* DUI_MSGTYPE_MOUSELEAVE = L"mouseleave";
inline constexpr const wchar_t* DUI_MSGTYPE_SETFOCUS = L"setfocus";
inline constexpr const wchar_t* DUI_MSGTYPE_KILLFOCUS = L"killfocus";
inline constexpr const wchar_t* DUI_MSGTYPE_WINDOWINIT = L"windowinit";
inline constexpr const wchar_t* DUI_MSGTYPE_TABSELECT = L"tabselect";
inline constexpr const wchar_t* DUI_MSGTYPE_TIMER = L"timer";
inline constexpr const wchar_t* DUI_MSGTYPE_MENU = L"menu";

// A notification from a control to the window's notifiers.
struct TNotifyUI {
  CDuiString sType;
  CDuiString sVirtualWnd;
  CControlUI* pSender = nullptr;
  std::uint32_t dwTimestamp = 0;
  CDuiPoint ptMouse;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Input and state events the paint manager hands to controls (DoEvent).
enum UIEventType {
  UIEVENT_UNKNOWN = 0,
  UIEVENT_KEYDOWN,
  UIEVENT_KEYUP,
  UIEVENT_CHAR,
  UIEVENT_MOUSEMOVE,
  UIEVENT_MOUSELEAVE,
  UIEVENT_MOUSEENTER,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_RBUTTONDOWN,
  UIEVENT_RBUTTONUP,
  UIEVENT_DBLCLICK,
  UIEVENT_SCROLLWHEEL,
  UIEVENT_KILLFOCUS,
  UIEVENT_SETFOCUS,
  UIEVENT_SETCURSOR,
  UIEVENT_TIMER,
};

struct TEventUI {
  int Type = UIEVENT_UNKNOWN;
  CControlUI* pSender = nullptr;
  std::uint32_t dwTimestamp = 0;
  CDuiPoint ptMouse;
  wchar_t chKey = 0;
  unsigned wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Control flags (GetControlFlags).
inline constexpr unsigned UIFLAG_TABSTOP = 0x01;
inline constexpr unsigned UIFLAG_SETCURSOR = 0x02;
inline constexpr unsigned UIFLAG_WANTRETURN = 0x04;

// Virtual key codes the controls react to.
inline constexpr unsigned VK_BACK_UI = 0x08;
inline constexpr unsigned VK_RETURN_UI = 0x0D;
inline constexpr unsigned VK_ESCAPE_UI = 0x1B;

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees a window's messages before the paint manager handles them.
class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Creates the controls of layout tags the library does not know.
class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* CreateControl(const wchar_t* pstrClass) = 0;
};

// Answers the text of a text id the language file does not hold; null when
// it has none.
class IQueryControlText {
 public:
  virtual ~IQueryControlText() = default;
  virtual const wchar_t* QueryControlText(const wchar_t* lpstrId, const wchar_t* lpstrType) = 0;
};
