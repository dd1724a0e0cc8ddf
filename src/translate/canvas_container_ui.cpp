#include "translate/canvas_container_ui.h"

#include <algorithm>
#include <string>

#include "os/input.h"
#include "translate/scr_capture_wnd.h"
#include "uilib/paint_manager.h"

namespace {

// Distance from the screen's border within which a side's whole band, not
// only its handles, resizes that side: there the handles may be cut off.
constexpr long kEdgeBand = 20;

os::CursorHandle CursorOf(int index) {
  switch (index) {
    case 0:
    case 8:
      return os::IDC_SIZENWSE;
    case 1:
    case 7:
      return os::IDC_SIZENS;
    case 2:
    case 6:
      return os::IDC_SIZENESW;
    case 3:
    case 5:
      return os::IDC_SIZEWE;
    default:
      return os::IDC_SIZEALL;
  }
}

}  // namespace

void* CCanvasContainerUI::GetInterface(const wchar_t* pstrName) {
  if (pstrName != nullptr && CDuiString(pstrName) == L"CanvasContainer") return this;
  return CContainerUI::GetInterface(pstrName);
}

CDuiRect CCanvasContainerUI::HandleRect(int index) const {
  const long i = m_rcInset.left;
  const long d = 2 * i;
  const CDuiRect& r = m_rcItem;
  const long cx = (r.left + r.right) / 2;
  const long cy = (r.top + r.bottom) / 2;
  switch (index) {
    case 0: return CDuiRect(r.left, r.top, r.left + d, r.top + d);
    case 1: return CDuiRect(cx - i, r.top, cx + i, r.top + d);
    case 2: return CDuiRect(r.right - d, r.top, r.right, r.top + d);
    case 3: return CDuiRect(r.left, cy - i, r.left + d, cy + i);
    case 5: return CDuiRect(r.right - d, cy - i, r.right, cy + i);
    case 6: return CDuiRect(r.left, r.bottom - d, r.left + d, r.bottom);
    case 7: return CDuiRect(cx - i, r.bottom - d, cx + i, r.bottom);
    case 8: return CDuiRect(r.right - d, r.bottom - d, r.right, r.bottom);
    default: return CDuiRect();
  }
}

int CCanvasContainerUI::HitTest(CDuiPoint p) const {
  for (int index = kHandleCount - 1; index >= 0; --index) {
    if (Contains(HandleRect(index), p)) return index;
  }
  const long d = 2 * m_rcInset.left;
  const CDuiRect& r = m_rcItem;
  CDuiRect root;
  if (m_pManager != nullptr && m_pManager->GetRoot() != nullptr) root = m_pManager->GetRoot()->GetPos();
  if (root.bottom - r.bottom < kEdgeBand && Contains(CDuiRect(r.left, r.bottom - d, r.right, r.bottom), p)) return 7;
  if (root.right - r.right < kEdgeBand && Contains(CDuiRect(r.right - d, r.top, r.right, r.bottom), p)) return 5;
  if (r.left - root.left < kEdgeBand && Contains(CDuiRect(r.left, r.top, r.left + d, r.bottom), p)) return 3;
  if (r.top - root.top < kEdgeBand && Contains(CDuiRect(r.left, r.top, r.right, r.top + d), p)) return 1;
  return kInside;
}

void CCanvasContainerUI::DoEvent(TEventUI& event) {
  CScrCaptureWnd* overlay = GetScrCaptureWnd();
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (!IsEnabled()) break;
      if (!IsDragging()) {
        m_hitIndex = HitTest(event.ptMouse);
        os::SetCursor(CursorOf(m_hitIndex));
      }
      return;
    case UIEVENT_BUTTONDOWN: {
      if (!IsEnabled()) break;
      m_state |= kCaptured;
      m_last = event.ptMouse;
      const CDuiRect s = overlay->GetScreenRect();
      const CDuiRect m = overlay->GetSelectionRect();
      switch (m_hitIndex) {
        case 0:
        case 1:
        case 3:
          m_anchor = CDuiPoint(s.right - m.right, s.bottom - m.bottom);
          break;
        case 2:
        case 5:
          m_anchor = CDuiPoint(s.left + m.left, s.bottom - m.bottom);
          break;
        case 6:
        case 7:
          m_anchor = CDuiPoint(s.right - m.right, s.top + m.top);
          break;
        default:
          m_anchor = CDuiPoint(s.left + m.left, s.top + m.top);
          break;
      }
      return;
    }
    case UIEVENT_BUTTONUP:
      m_state &= ~kCaptured;
      return;
    case UIEVENT_MOUSEMOVE: {
      if (!IsDragging()) return;
      const long x = event.ptMouse.x;
      const long y = event.ptMouse.y;
      const CDuiRect s = overlay->GetScreenRect();
      const CDuiRect m = overlay->GetSelectionRect();
      CDuiRect n = m;
      const bool horizontal = m_hitIndex != 1 && m_hitIndex != 7;
      const bool vertical = m_hitIndex != 3 && m_hitIndex != 5;
      if (m_hitIndex == kInside) {
        const long dx = x - m_last.x;
        const long dy = y - m_last.y;
        if (m.left + dx >= 0 && m.right - dx >= 0) {
          n.left = m.left + dx;
          n.right = m.right - dx;
        }
        if (m.top + dy >= 0 && m.bottom - dy >= 0) {
          n.top = m.top + dy;
          n.bottom = m.bottom - dy;
        }
      } else {
        // Spanned by the anchor and the mouse, so crossing the opposite
        // side flips the mark instead of giving it a negative size.
        if (horizontal) {
          n.left = std::max(0L, std::min(x, m_anchor.x) - s.left);
          n.right = std::max(0L, s.right - std::max(x, m_anchor.x));
        }
        if (vertical) {
          n.top = std::max(0L, std::min(y, m_anchor.y) - s.top);
          n.bottom = std::max(0L, s.bottom - std::max(y, m_anchor.y));
        }
      }
      m_last = event.ptMouse;
      overlay->SetSelection(static_cast<int>(n.left), static_cast<int>(n.top), static_cast<int>(n.right),
                            static_cast<int>(n.bottom));
      break;
    }
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void CCanvasContainerUI::PaintBorder(HDC hDC) {
  const long i = m_rcInset.left;
  const CDuiRect& r = m_rcItem;
  if (m_nBorderSize > 0) {
    CRenderEngine::DrawRect(hDC, CDuiRect(r.left + i, r.top + i, r.right - i + 1, r.bottom - i + 1), m_nBorderSize,
                            m_dwBorderColor);
  }
  for (int index = 0; index < kHandleCount; ++index) {
    const CDuiRect handle = HandleRect(index);
    if (handle.IsNull()) continue;
    // dest is relative to the control's rectangle.
    const std::wstring dest = L"dest='" + std::to_wstring(handle.left - r.left) + L"," +
                              std::to_wstring(handle.top - r.top) + L"," + std::to_wstring(handle.right - r.left) +
                              L"," + std::to_wstring(handle.bottom - r.top) + L"'";
    DrawImage(hDC, L"capture/sizedot.png", dest.c_str());
  }
}
