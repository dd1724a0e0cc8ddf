// The paint manager: one per window. It holds the window's control tree,
// finds controls by name and by point, routes input events to controls and
// notifications to the window's notifiers, keeps option groups and control
// timers, and records the window's look (opacity, size limits, fonts,
// images, styles). Its statics hold the process-wide resource settings.
//
// Threads: a paint manager and its controls are used on the thread that owns
// its window. The statics may be read from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "uilib/control_ui.h"
#include "uilib/dpi.h"
#include "uilib/dui_string.h"
#include "uilib/dui_types.h"
#include "uilib/render_engine.h"
#include "uilib/ui_defs.h"

// Where the skin's files come from (SetResourceType).
enum UILIB_RESOURCETYPE {
  UILIB_FILE = 1,         // a folder (the resource path)
  UILIB_ZIP = 2,          // a zip file in the resource path
  UILIB_RESOURCE = 3,     // resources of the module
  UILIB_ZIPRESOURCE = 4,  // a zip archive held as a resource of the module (handed over as bytes)
};

struct TFontInfo {
  CDuiString sFontName;
  int iSize = 12;
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
};

struct TImageInfo {
  std::shared_ptr<CArgbBitmap> bitmap;
  int nX = 0;  // width
  int nY = 0;  // height
  bool bAlpha = false;
  bool bShared = false;
};

// The caption's hit test: pt (client coordinates) lies in caption as
// SetCaptionRect reads it over the client area, and control, the one under pt
// (null: none), does not take the mouse itself: a press on an enabled
// button, option, edit, combo, slider or list item is the control's, one on
// a label, picture, container or disabled control the caption's.
// The point a mouse message carries (signed 16-bit halves).
CDuiPoint PointFromLparam(LPARAM lParam);
// The point lies in the rectangle (its right and bottom edges outside).
bool Contains(const CDuiRect& rc, const CDuiPoint& pt);
bool IsCaptionPress(CDuiPoint pt, const CDuiRect& client, const CDuiRect& caption, CControlUI* control);
// Which edge or corner of a window's sizing frame a point of its client area
// lies on: the frame is sizeBox wide on each side (0: none there). A hit code
// (os::HTLEFT ... os::HTBOTTOMRIGHT), or 0 inside or outside the frame.
unsigned SizeEdgeAt(CDuiPoint pt, const CDuiRect& client, const CDuiRect& sizeBox);

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // ---- process-wide settings ----
  static void SetInstance(void* hInst);
  static void* GetInstance();
  // The program folder with a trailing "/".
  static CDuiString GetInstancePath();
  static void SetResourceDll(void* hInst);
  // The module that holds the resources (the instance unless set).
  static void* GetResourceDll();
  // The folder of the skin's files (a trailing "/" is added when missing).
  static void SetResourcePath(const wchar_t* pStrPath);
  static CDuiString GetResourcePath();
  static void SetResourceType(int nType);
  static int GetResourceType();
  // Opens a zip file (a name relative to the resource path, or absolute) as
  // the skin; false when it cannot be opened or the password does not
  // decrypt it. A null or empty password means an unencrypted archive.
  static bool SetResourceZip(const wchar_t* pstrZip, bool bCachedZip = false, const char* password = nullptr);
  // The same for an archive held in memory (the bytes are copied).
  static bool SetResourceZip(const void* pVoid, unsigned len, const char* password = nullptr);
  static bool IsResourceZipOpen();
  // The bytes of a skin file by its path in the skin ("set/logo.png"),
  // from the open zip, else from the resource path; nullopt when missing.
  static std::optional<std::string> LoadSkinFile(const CDuiString& name);
  // Runs the calling thread's message loop until quit; returns its code.
  static int MessageLoop();
  // Releases the process-wide resources (the zip, shared images, fonts,
  // styles).
  static void Term();
  // Sets the DPI of every paint manager that uses DPI scaling, and of those
  // created later.
  static void SetAllDPI(int iDPI);
  // Calls fn for every live paint manager (on the calling thread's view).
  static void ForEachPaintManager(const std::function<void(CPaintManagerUI&)>& fn);

  // ---- the window ----
  void Init(HWND hWnd, const wchar_t* pstrName = nullptr);
  HWND GetPaintWindow() const { return m_hWndPaint; }
  CDuiString GetName() const { return m_sName; }
  CDPI* GetDPIObj() { return &m_dpi; }
  void SetDPI(int iDPI);
  // Off: fixed sizes of this window are not scaled.
  void SetNeedDPI(bool bNeed) { m_bNeedDPI = bNeed; }
  bool IsNeedDPI() const { return m_bNeedDPI; }
  int ScaleValue(int value) const { return m_bNeedDPI ? m_dpi.Scale(value) : value; }
  // Each side of a rectangle given at 96 DPI, scaled like sizes.
  CDuiRect ScaleRect(const CDuiRect& rc) const;

  // Window alpha 0-255 (recorded on the window).
  void SetOpacity(std::uint8_t nOpacity);
  std::uint8_t GetOpacity() const { return m_nOpacity; }
  // The alpha of a layered window's whole content.
  void SetLayeredOpacity(std::uint8_t nOpacity);
  std::uint8_t GetLayeredOpacity() const { return m_nLayeredOpacity; }
  void SetLayered(bool bLayered) { m_bLayered = bLayered; }
  bool IsLayered() const { return m_bLayered; }
  // The client size the layout asks for; the window is resized when it exists.
  void SetInitSize(int cx, int cy);
  CDuiSize GetInitSize() const { return m_szInitWindowSize; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = CDuiSize(cx, cy); }
  CDuiSize GetMinInfo() const { return m_szMinWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = CDuiSize(cx, cy); }
  CDuiSize GetMaxInfo() const { return m_szMaxWindow; }
  // The caption: left and right are insets from the client area's sides,
  // top and bottom offsets from its top (at 96 DPI, scaled like sizes); a
  // bottom at or above the top leaves the window without one.
  void SetCaptionRect(const CDuiRect& rc) { m_rcCaption = rc; }
  CDuiRect GetCaptionRect() const { return m_rcCaption; }
  // Whether a left press at the point (client coordinates) is on the
  // caption (IsCaptionPress with the window's client area and the control
  // there), so the window moves with the pointer.
  bool IsCaptionAt(CDuiPoint pt);
  // The edge of the sizing frame at the point (SizeEdgeAt with the window's
  // client area and the skin's sizebox, scaled like sizes); 0 while the
  // window is maximized.
  unsigned SizeEdgeAt(CDuiPoint pt);
  void SetRoundCorner(int cx, int cy) { m_szRoundCorner = CDuiSize(cx, cy); }
  CDuiSize GetRoundCorner() const { return m_szRoundCorner; }
  void SetSizeBox(const CDuiRect& rc) { m_rcSizeBox = rc; }
  CDuiRect GetSizeBox() const { return m_rcSizeBox; }
  // Window attributes of the layout that have no setter of their own.
  void SetWindowAttribute(const wchar_t* pstrName, const wchar_t* pstrValue);
  const wchar_t* GetWindowAttribute(const wchar_t* pstrName) const;

  // ---- the control tree ----
  // Takes ownership of the root (deleting a previous one) and registers the
  // names, groups and so on of the whole tree.
  bool AttachDialog(CControlUI* pControl);
  CControlUI* GetRoot() const { return m_pRoot; }
  // Registers a tree added to the window (names, option groups).
  bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
  // Forgets a control going away: its name, group, timers, focus, capture.
  void ReapObjects(CControlUI* pControl);
  // Frees a control its container has let go. While a notification or an
  // input event is being dispatched on this window (and so also while a
  // modal window opened from a handler runs), the control only leaves the
  // window's indexes and is freed once the outermost dispatch has returned:
  // the sender of a notification stays valid for its handler, and for its
  // own code after the handler, even when the handler rebuilt its row.
  void ReleaseControl(CControlUI* pControl);
  // Keeps the name index right when a control of this window is renamed.
  void RenameControl(CControlUI* pControl, const CDuiString& oldName, const CDuiString& newName);
  // The first registered control of that name; null when none.
  CControlUI* FindControl(const wchar_t* pstrName) const;
  // The topmost visible, mouse-enabled control at the point (client
  // coordinates), after laying out when needed; null when none.
  CControlUI* FindControl(CDuiPoint pt);
  // A control of that name inside pParent's tree.
  CControlUI* FindSubControlByName(CControlUI* pParent, const wchar_t* pstrName) const;

  // Lays the tree out over the client area (once a layout is pending).
  void UpdateLayout();
  void NeedUpdate() { m_bUpdateNeeded = true; }
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  void Invalidate();
  void Invalidate(const CDuiRect& rcItem);
  // The area invalidated since the last paint (null when none).
  CDuiRect GetInvalidRect() const { return m_rcInvalid; }
  // Lays out when needed and paints the whole tree into hDC.
  void Paint(HDC hDC);
  // What WM_PAINT does: paints the tree into a bitmap of the window's client
  // size and hands it to the present surface in force (uilib/present_surface.h).
  void PaintToSurface();

  // ---- focus and events ----
  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* pControl);
  // Routes a window message to the controls; true when it was consumed.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Lets the pre-message filters see the message first.
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool AddPreMessageFilter(IMessageFilterUI* pFilter);
  bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);

  // ---- notifications ----
  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  // Stamps the message (time, mouse point) and hands it to every notifier in
  // the order they were added.
  void SendNotify(TNotifyUI& Msg);
  void SendNotify(CControlUI* pControl, const wchar_t* pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0);

  // ---- option groups ----
  bool AddOptionGroup(const wchar_t* pStrGroupName, CControlUI* pControl);
  // The group's options in the order they joined; null when no such group.
  const std::vector<CControlUI*>* GetOptionGroup(const wchar_t* pStrGroupName) const;
  void RemoveOptionGroup(const wchar_t* pStrGroupName, CControlUI* pControl);
  void RemoveAllOptionGroups();

  // ---- control timers ----
  // Each tick reaches the control as UIEVENT_TIMER with wParam = nTimerID.
  // Setting a running id restarts it.
  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  void RemoveAllTimers();

  // ---- fonts, images, styles, default attributes ----
  int AddFont(int id, const wchar_t* pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
              bool bShared = false);
  const TFontInfo* GetFontInfo(int id) const;
  void SetDefaultFont(const wchar_t* pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
  const TFontInfo& GetDefaultFontInfo() const { return m_defaultFont; }
  // Own images first, then the shared ones; null when not loaded.
  const TImageInfo* GetImage(const wchar_t* bitmap) const;
  // GetImage, and on a miss the skin file of that name decoded as PNG into
  // this window's images, once: the way controls find their skin images.
  // Null when the file is missing or not a PNG (remembered, not retried).
  const TImageInfo* GetImageEx(const wchar_t* bitmap);
  const TImageInfo* AddImage(const wchar_t* bitmap, std::shared_ptr<CArgbBitmap> hBitmap, int iWidth, int iHeight,
                             bool bAlpha, bool bShared = false);
  // Drops the image from this window's (or the shared) cache; a window's
  // next GetImageEx reads the file again, also one it could not decode before.
  bool RemoveImage(const wchar_t* bitmap, bool bShared = false);
  void AddDefaultAttributeList(const wchar_t* pStrControlName, const wchar_t* pStrControlAttrList,
                               bool bShared = false);
  const wchar_t* GetDefaultAttributeList(const wchar_t* pStrControlName) const;
  void AddStyle(const wchar_t* pName, const wchar_t* pStyle, bool bShared = false);
  const wchar_t* GetStyle(const wchar_t* pName) const;

 private:
  void TakeFocusFromChild();
  CDuiRect ClientRect() const;  // the window's client area
  struct TimerInfo {
    CControlUI* control;
    UINT localId;
    std::uintptr_t windowId;
  };

  // Counts a dispatch while it runs; the outermost one to end frees the
  // controls released meanwhile.
  class DispatchScope;

  void RegisterTree(CControlUI* pControl);
  void FreeReleasedControls();
  void SendEvent(CControlUI* pControl, int type, CDuiPoint pt, WPARAM wParam = 0, LPARAM lParam = 0);
  void OnTimerTick(std::uintptr_t windowId);
  void ApplyNewDpi(int iDPI);

  HWND m_hWndPaint = nullptr;
  CDuiString m_sName;
  CDPI m_dpi;
  bool m_bNeedDPI = true;
  std::uint8_t m_nOpacity = 255;
  std::uint8_t m_nLayeredOpacity = 255;
  bool m_bLayered = false;
  CDuiSize m_szInitWindowSize;
  CDuiSize m_szMinWindow;
  CDuiSize m_szMaxWindow;
  CDuiSize m_szRoundCorner;
  CDuiRect m_rcCaption;
  CDuiRect m_rcSizeBox;
  std::map<CDuiString, CDuiString> m_windowAttributes;

  CControlUI* m_pRoot = nullptr;
  bool m_bUpdateNeeded = true;
  bool m_bFirstLayout = true;
  CDuiRect m_rcInvalid;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  CDuiPoint m_ptLastMousePos;
  // Shared with the dispatches under way, so one that outlives its window
  // (a handler that destroyed it) ends without touching the manager.
  struct DispatchState {
    int depth = 0;
    bool managerGone = false;
  };
  std::shared_ptr<DispatchState> m_dispatch = std::make_shared<DispatchState>();
  std::vector<CControlUI*> m_releasedControls;  // removed during a dispatch, freed after it

  std::map<CDuiString, std::vector<CControlUI*>> m_names;
  std::map<CDuiString, std::vector<CControlUI*>> m_optionGroups;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_preMessageFilters;
  std::vector<IMessageFilterUI*> m_messageFilters;
  std::vector<TimerInfo> m_timers;
  std::uintptr_t m_nextTimerId;

  std::map<int, TFontInfo> m_fonts;
  TFontInfo m_defaultFont;
  std::map<CDuiString, TImageInfo> m_images;
  std::set<CDuiString> m_undecodableImages;
  std::map<CDuiString, CDuiString> m_defaultAttributes;
  std::map<CDuiString, CDuiString> m_styles;
};
