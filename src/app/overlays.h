// The window manager's own feature windows: the drawing overlay, the three
// presentation tools that follow the cursor (laser dot, magnifier,
// spotlight), the search icon beside a captured word and the pen animation
// beside the caret. Each is created once, hidden, by the window manager and
// driven only through it; all run on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "os/window_system.h"
#include "uilib/control_ui.h"
#include "uilib/dui_string.h"
#include "uilib/render_engine.h"
#include "uilib/window_impl_base.h"

// ---- drawing overlay ---------------------------------------------------------

// Holds the strokes drawn since the overlay was created and paints them as
// connected segments, all in the current width and colour.
class CDrawPanelUI : public CControlUI {
 public:
  using Stroke = std::vector<os::Point>;

  ~CDrawPanelUI() override = default;
  const wchar_t* GetClass() const override { return L"DrawPanelUI"; }
  void DoEvent(TEventUI& event) override { CControlUI::DoEvent(event); }
  void PaintBkColor(HDC hDC) override;

  // Opens a new stroke holding only p.
  void BeginStroke(os::Point p);
  // Appends p to the last stroke; nothing before the first stroke.
  void AddPoint(os::Point p);

  bool m_stroking = false;
  std::vector<Stroke> m_strokes;
  int m_penWidth = 4;
  std::uint32_t m_penColor = 0xFFFF0000;
};

class CHuabiWnd : public WindowImplBase {
 public:
  static constexpr std::uintptr_t kSampleTimer = 111;

  // Maximised, pen up, sampling the cursor on the fastest timer.
  void ShowPanel();
  void HidePanel();
  CDrawPanelUI* GetDrawPanel() const { return m_drawPanel; }

  bool m_penDown = false;
  CDrawPanelUI* m_drawPanel = nullptr;
  os::Point m_lastPoint;
  bool m_strokeJustStarted = false;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"huabi"; }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;  // the window manager forgets it when it closes the windows
  }
  CDuiString GetSkinFile() override { return L"huabi.xml"; }
  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool& bHandled) override {
    bHandled = false;  // maximising covers the whole screen, not the work area
    return 0;
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

 private:
  void Sample();
};

// ---- magnifier -----------------------------------------------------------------

class CImagePanelUI : public CControlUI {
 public:
  const wchar_t* GetClass() const override { return L"ImagePanelUI"; }
  void DoEvent(TEventUI& event) override { CControlUI::DoEvent(event); }
  // Stretches m_source of the snapshot over the whole control.
  void PaintBkColor(HDC hDC) override;

  std::shared_ptr<const CArgbBitmap> m_bitmap;
  CDuiRect m_source;
};

class CImageWnd : public WindowImplBase {
 public:
  // Takes the frozen screen copy on the first call of a showing, then
  // moves the circle to the cursor.
  void ShowAt(int x, int y);
  // Hides the window and releases the screen copy.
  void HideMagnifier();
  CImagePanelUI* GetPanel() const { return m_panel; }
  const std::shared_ptr<const CArgbBitmap>& GetSnapshot() const { return m_snapshot; }

  // The 200 x 200 source square for the cursor at (x, y) on a width x height
  // screen: its left-top is (x - 100, y - 100) held to the screen.
  static CDuiRect SourceRect(int x, int y, int width, int height);

 protected:
  const wchar_t* GetWindowClassName() const override { return L"image_up"; }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;  // the window manager forgets it when it closes the windows
  }
  CDuiString GetSkinFile() override { return L"image_up.xml"; }
  void InitWindow() override;
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

 private:
  std::shared_ptr<const CArgbBitmap> m_snapshot;
  CImagePanelUI* m_panel = nullptr;
};

// ---- laser dot -----------------------------------------------------------------

class CLPWnd : public WindowImplBase {
 public:
  // Centres the dot on (x, y) and hides the system cursor (once).
  void ShowAt(int x, int y);
  // Shows the system cursor again (once), then hides the window.
  void HidePointer();

  bool m_cursorVisible = true;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"LPWnd"; }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;  // the window manager forgets it when it closes the windows
  }
  CDuiString GetSkinFile() override { return L"lpwnd.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void SetCursorVisible(bool visible);
};

// ---- spotlight -----------------------------------------------------------------

class CTuchuWnd : public WindowImplBase {
 public:
  // Darkens the whole screen except a circle around (x, y).
  void SetSpotlight(int x, int y);
  void Hide();

 protected:
  const wchar_t* GetWindowClassName() const override { return L"tuchu"; }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;  // the window manager forgets it when it closes the windows
  }
  CDuiString GetSkinFile() override { return L"tuchu.xml"; }
  void InitWindow() override;
  LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool& bHandled) override {
    bHandled = false;
    return 0;
  }

 private:
  void ApplyOpacity();
};

// ---- search icon ---------------------------------------------------------------

class CIconWnd : public WindowImplBase {
 public:
  static constexpr std::uintptr_t kFadeTimer = 200;
  static constexpr std::uintptr_t kWaitTimer = 201;

  // Beside (x, y), owned by the foreground window, fading after 300 ms;
  // the keyboard focus goes back to focusWindow.
  void ShowAt(HWND focusWindow, int x, int y, const CDuiString& text);
  // Hides the icon unless the cursor is over it.
  void HideIcon();

  CDuiString m_text;
  int m_opacity = 255;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"IconWnd"; }
  CDuiString GetSkinFile() override { return L"icon.xml"; }
  void OnFinalMessage(HWND hWnd) override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) override {
    bHandled = false;
    return 0;
  }
  const MessageMap* GetMessageMap() const override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnMouseEnter(TNotifyUI& msg);
  void OnMouseLeave(TNotifyUI& msg);
};

// ---- pen animation -------------------------------------------------------------

class CPenWnd : public WindowImplBase {
 public:
  static constexpr std::uintptr_t kFrameTimer = 100;
  static constexpr int kFrameCount = 125;

  // Places the animation by the caret point and starts it where it stopped.
  void ShowAt(HWND caretWindow, int x, int y);
  void StopAnimation();

  int m_frame = 0;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"PenWnd"; }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;  // the window manager forgets it when it closes the windows
  }
  CDuiString GetSkinFile() override { return L"penwnd.xml"; }
  void InitWindow() override { ShowFrame(); }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  void ShowFrame();
};

// ---- text-translation pop-up and desktop subtitle ------------------------------

// The pop-up that shows a text to translate beside where it was taken.
class CTransWnd : public WindowImplBase {
 public:
  // Puts the text into the window, sizes the window from it and places it
  // at (x, y) behind zOrder.
  void SetSourceText(HWND zOrder, int x, int y, const CDuiString& text);
  // Clears the texts and hides the window.
  void ResetAndHide();

 protected:
  const wchar_t* GetWindowClassName() const override { return L"TransWnd"; }
  CDuiString GetSkinFile() override { return L"transwnd.xml"; }
  void InitWindow() override { FillLanguageCombo(); }
  // The model's new translation languages refill the combo.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
  }

 private:
  // The combo lists a copy of the model's translation languages, each named
  // in the UI language and carrying its code as its name.
  void FillLanguageCombo();
};

// The desktop subtitle: the last result, cleared a while after it came.
class CDesktop : public WindowImplBase {
 public:
  static constexpr std::uintptr_t kClearTimer = 111;
  // The texts clear 3000 ms from now.
  void StartClearTimer();

 protected:
  const wchar_t* GetWindowClassName() const override { return L"Desktop"; }
  CDuiString GetSkinFile() override { return L"desktop.xml"; }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
};
