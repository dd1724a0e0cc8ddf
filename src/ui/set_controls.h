// The settings window's own controls: a label that reports double clicks
// and an image control that shows a centred window of a larger picture at
// the picture's own scale.
#pragma once

#include "uilib/control_ui.h"
#include "uilib/label_ui.h"

// Layout class "ClickLabel". A double click on an enabled label sends
// "dbclick" from it; single clicks send nothing.
class CClickLabelUI : public CLabelUI {
 public:
  ~CClickLabelUI() override = default;
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
};

// Layout class "ImagePanel". Paints the part of its background image that a
// window of the control's size, centred on the image and moved up by
// offset.cy, covers; an image smaller than the control is stretched over it.
class CImageMaskUI : public CControlUI {
 public:
  ~CImageMaskUI() override = default;
  void PaintBkColor(HDC hDC) override;
  void PaintBkImage(HDC hDC) override;

  // Only cy takes part in painting.
  CDuiSize offset;
};
