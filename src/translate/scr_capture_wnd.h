// The screen-capture overlay: a full-screen window over a frozen snapshot of
// the primary screen, dimmed outside the marked rectangle. The user snaps the
// mark to the window under the mouse or drags one, then moves and resizes it
// with the selection control, and picks an action from the toolbar:
// recognise and translate its text, save it as a PNG, put it on the
// clipboard as a file, or cancel. One overlay exists at a time; each capture
// makes a new one, which deletes itself when its window goes.
//
// Threads: the UI thread only. The recognition worker gets its own copy of
// the request text and never touches the overlay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/window_handle.h"
#include "uilib/render_engine.h"
#include "uilib/window_impl_base.h"

class CCanvasContainerUI;

// The screen-translation window's side of a capture, reached through the
// window manager; nothing happens by default.
class IScrCaptureNeighbours {
 public:
  virtual ~IScrCaptureNeighbours() = default;
  virtual void HideScrTransWnd() = 0;
  virtual void SetScrTransMode(int mode) = 0;
  virtual void ShowScrTransResult(os::WindowHandle window, int x, int y, const CDuiString& text) = 0;
};

IScrCaptureNeighbours& GetScrCaptureNeighbours();
IScrCaptureNeighbours* InstallScrCaptureNeighbours(IScrCaptureNeighbours* neighbours);

class CScrCaptureWnd : public WindowImplBase {
 public:
  // The toolbar hangs under the frame, right-aligned with it.
  static constexpr int kToolbarWidth = 160;
  static constexpr int kToolbarHeight = 40;
  // The screen-translation window's kind while it waits for recognition.
  static constexpr int kWaitingForRecognition = 4;

  CScrCaptureWnd();
  ~CScrCaptureWnd() override;

  const wchar_t* GetWindowClassName() const override { return L"UIScrCaptureFrame"; }
  // CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_SAVEBITS: the double click cancels.
  UINT GetClassStyle() const override { return 0x80B; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  CDuiString GetSkinFile() override { return L"ScrCapture.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void Notify(TNotifyUI& msg) override;
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

  // The screen when the overlay opened (the origin of every coordinate).
  CDuiRect GetScreenRect() const { return m_screen; }
  // The mark as four insets from the screen's edges.
  CDuiRect GetSelectionRect() const { return CDuiRect(m_markLeft, m_markTop, m_markRight, m_markBottom); }
  // The one way the mark changes: the mask's hole, the mask border, the
  // selection control and the toolbar follow it, with no pixel work.
  void SetSelection(int left, int top, int right, int bottom);

  // The marked rectangle and the frame rectangle (grown by the selection
  // control's inset), in screen coordinates.
  CDuiRect GetMarkedRect() const;
  CDuiRect GetFrameRect() const;
  bool IsMarkFixed() const { return m_markFixed; }
  // The image cut from the snapshot for the mark; null when there is none.
  const CArgbBitmap* GetImage() const { return m_image.get(); }
  const std::string& GetRequestText() const { return m_requestText; }
  CCanvasContainerUI* GetSelectionControl() const { return m_canvas; }
  CControlUI* GetToolbar() const { return m_toolbar; }
  const std::wstring& GetMaskAttribute() const { return m_maskAttribute; }

  // Cuts the marked part of the snapshot into the image (none for an empty
  // mark); the toolbar actions call it again before they use the image.
  void CutImage();
  // "btn_trans"'s request text: the JPEG of the image, Base64, form-encoded;
  // empty without an image or when encoding fails.
  std::string EncodeRequestText() const;

 private:
  void OnLeftButtonDown(CDuiPoint point);
  void OnMouseMove(CDuiPoint point, bool leftDown);
  void OnLeftButtonUp();
  void OnRightButtonUp(CDuiPoint point);
  void Snap();
  void ShowSelection();
  void SaveToFolder();
  void CopyAsFile();

  CControlUI* m_imageControl = nullptr;
  CControlUI* m_mask = nullptr;
  CControlUI* m_maskBorder = nullptr;
  CCanvasContainerUI* m_canvas = nullptr;
  CControlUI* m_toolbar = nullptr;
  CDuiRect m_screen;
  int m_markLeft = 0;
  int m_markTop = 0;
  int m_markRight = 0;
  int m_markBottom = 0;
  CDuiPoint m_dragStart;
  bool m_markFixed = false;
  std::wstring m_maskAttribute;
  std::shared_ptr<CArgbBitmap> m_snapshot;
  std::unique_ptr<CArgbBitmap> m_image;
  std::string m_requestText;
};

// The current overlay: made (the object, not its window) when there is none.
CScrCaptureWnd* GetScrCaptureWnd();
