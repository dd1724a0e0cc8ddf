#include "ui/set_controls.h"

#include <algorithm>
#include <cwchar>

#include "uilib/paint_manager.h"

bool CClickLabelUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_DBCLICK, 0, 0);
  return true;
}

void CClickLabelUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_DBLCLICK) {
    if (IsEnabled()) Activate();
    return;
  }
  CLabelUI::DoEvent(event);
}

void CImageMaskUI::PaintBkColor(HDC hDC) { CControlUI::PaintBkColor(hDC); }

void CImageMaskUI::PaintBkImage(HDC hDC) {
  if (m_pManager == nullptr || m_sBkImage.IsEmpty()) return;
  const TImageInfo* image = m_pManager->GetImage(m_sBkImage.GetData());
  if (image == nullptr) return;
  const int width = static_cast<int>(m_rcItem.GetWidth());
  const int height = static_cast<int>(m_rcItem.GetHeight());
  // Integer division rounds toward zero; a window larger than the image
  // starts at its edge.
  const int top = std::max(0, (image->nY - static_cast<int>(offset.cy) - height) / 2);
  const int left = std::max(0, (image->nX - width) / 2);
  const int right = std::min(left + width, image->nX);
  const int bottom = std::min(top + height, image->nY);
  wchar_t modify[128];
  std::swprintf(modify, sizeof modify / sizeof modify[0], L"dest='0,0,%d,%d' source='%d,%d,%d,%d'", width, height,
                left, top, right, bottom);
  DrawImage(hDC, m_sBkImage.GetData(), modify);
}
