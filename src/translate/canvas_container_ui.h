// The selection control of the screen-capture overlay: the marked rectangle
// with eight square resize handles in its border, the resize cursors, and
// the move or resize of the mark while the left button is held. It keeps no
// geometry of its own: it reads the screen and the mark from the overlay and
// writes every change back through CScrCaptureWnd::SetSelection, which also
// places this control on the frame rectangle.
#pragma once

#include "uilib/container_ui.h"

class CCanvasContainerUI : public CContainerUI {
 public:
  // Handle indexes; 4 is the inside (move).
  static constexpr int kInside = 4;
  static constexpr int kHandleCount = 9;

  CCanvasContainerUI() = default;
  ~CCanvasContainerUI() override = default;

  const wchar_t* GetClass() const override { return L"CanvasContainer"; }
  void* GetInterface(const wchar_t* pstrName) override;
  unsigned GetControlFlags() const override { return UIFLAG_SETCURSOR; }
  void DoEvent(TEventUI& event) override;
  void PaintBorder(HDC hDC) override;

  // The handle under a point: the first of 8 down to 0 whose square holds
  // it, then the edge bands of the sides that are near the screen's border,
  // else the inside.
  int HitTest(CDuiPoint point) const;
  // Handle index's square; empty for the inside.
  CDuiRect HandleRect(int index) const;
  int GetHitIndex() const { return m_hitIndex; }
  bool IsDragging() const { return (m_state & kCaptured) != 0; }

 private:
  static constexpr int kCaptured = 0x40;

  int m_hitIndex = 0;
  int m_state = 0;
  CDuiPoint m_anchor;
  CDuiPoint m_last;
};
