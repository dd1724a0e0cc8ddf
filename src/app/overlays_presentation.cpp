// The presentation tools: the drawing overlay, the magnifier, the laser dot
// and the spotlight.
#include <cwchar>

#include "app/overlays.h"
#include "app/window_manager.h"
#include "config/app_config.h"
#include "os/input.h"
#include "os/window_server.h"
#include "uilib/label_ui.h"

namespace {

// The stored colour 0 means the default: opaque red.
std::uint32_t ColourOrRed(int argb) { return argb == 0 ? 0xFFFF0000u : static_cast<std::uint32_t>(argb); }

void PlaceTopmost(HWND window, int x, int y, int width, int height, unsigned flags) {
  os::SetWindowPos(window, os::HWND_TOPMOST, x, y, width, height, flags | os::SWP_NOACTIVATE);
}

}  // namespace

// ---- drawing overlay ---------------------------------------------------------

void CDrawPanelUI::BeginStroke(os::Point p) {
  SetFocus();
  m_stroking = true;
  m_strokes.push_back(Stroke{p});
  Invalidate();
}

void CDrawPanelUI::AddPoint(os::Point p) {
  if (m_strokes.empty()) return;
  m_strokes.back().push_back(p);
  Invalidate();
}

void CDrawPanelUI::PaintBkColor(HDC hDC) {
  CControlUI::PaintBkColor(hDC);
  for (const Stroke& stroke : m_strokes) {
    for (std::size_t j = 0; j + 1 < stroke.size(); ++j) {
      const CDuiRect segment(stroke[j].x, stroke[j].y, stroke[j + 1].x, stroke[j + 1].y);
      CRenderEngine::DrawLine(hDC, segment, m_penWidth, m_penColor, PS_SOLID);
    }
  }
}

CControlUI* CHuabiWnd::CreateControl(const wchar_t* pstrClass) {
  if (pstrClass != nullptr && CDuiString(pstrClass).CompareNoCase(L"DrawPanel") == 0) return new CDrawPanelUI();
  return nullptr;
}

void CHuabiWnd::InitWindow() {
  // The layout's transparent background needs a layered window; with
  // WS_EX_TRANSPARENT it also lets the mouse through while the pen is up.
  if (m_pm.IsLayered()) os::SetWindowExStyle(m_hWnd, os::GetWindowExStyle(m_hWnd) | os::WS_EX_LAYERED);
  m_drawPanel = dynamic_cast<CDrawPanelUI*>(m_pm.FindControl(L"drawpanel"));
}

void CHuabiWnd::ShowPanel() {
  os::ShowWindow(m_hWnd, os::SW_MAXIMIZE);
  // 1 ms asked; the window system grants its fastest period.
  os::SetTimer(m_hWnd, kSampleTimer, 1);
}

void CHuabiWnd::HidePanel() {
  os::KillTimer(m_hWnd, kSampleTimer);
  ShowWindow(false);
}

void CHuabiWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == L"close") ShowWindow(false);
}

LRESULT CHuabiWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == os::WM_TIMER && wParam == kSampleTimer) Sample();
  bHandled = false;
  return 0;
}

void CHuabiWnd::Sample() {
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
  if (!m_penDown) {
    if (m_drawPanel != nullptr) m_drawPanel->m_stroking = false;
    os::SetWindowExStyle(m_hWnd, os::GetWindowExStyle(m_hWnd) | os::WS_EX_TRANSPARENT);
    return;
  }
  const os::Point p = os::GetCursorPos();
  if (m_drawPanel != nullptr) {
    if (m_drawPanel->m_stroking) {
      if (p == m_lastPoint) return;
      if (m_strokeJustStarted) {
        m_strokeJustStarted = false;
        os::SetWindowExStyle(m_hWnd, os::GetWindowExStyle(m_hWnd) & ~os::WS_EX_TRANSPARENT);
      }
      m_drawPanel->AddPoint(p);
    } else {
      CAppConfig* config = CAppConfig::Instance();
      m_drawPanel->m_penColor = ColourOrRed(config->GetMarkColorHuabi());
      m_drawPanel->Invalidate();
      m_drawPanel->m_penWidth = config->GetMarkSizeHuabi();
      m_drawPanel->Invalidate();
      m_drawPanel->BeginStroke(p);
      m_strokeJustStarted = true;
    }
  }
  m_lastPoint = p;
}

// ---- magnifier -----------------------------------------------------------------

CDuiRect CImageWnd::SourceRect(int x, int y, int width, int height) {
  auto hold = [](long v, long limit) { return v < 0 ? 0 : (v > limit ? limit : v); };
  const long left = hold(x - 100L, width);
  const long top = hold(y - 100L, height);
  return CDuiRect(left, top, left + 200, top + 200);
}

CControlUI* CImageWnd::CreateControl(const wchar_t* pstrClass) {
  if (pstrClass != nullptr && CDuiString(pstrClass).CompareNoCase(L"ImagePanel") == 0) return new CImagePanelUI();
  return nullptr;
}

void CImageWnd::InitWindow() { m_panel = dynamic_cast<CImagePanelUI*>(m_pm.FindControl(L"imagepanel")); }

void CImagePanelUI::PaintBkColor(HDC hDC) {
  CControlUI::PaintBkColor(hDC);
  if (m_bitmap != nullptr) CRenderEngine::StretchBitmap(hDC, *m_bitmap, GetPos(), m_source);
}

void CImageWnd::ShowAt(int x, int y) {
  const int screenWidth = os::GetScreenWidth();
  const int screenHeight = os::GetScreenHeight();
  if (m_snapshot == nullptr) {
    // Frozen for this showing: the magnifier shows this copy until hidden.
    const os::ScreenPixels pixels = os::GetWindowServer().CaptureScreen(os::Rect{0, 0, screenWidth, screenHeight});
    std::shared_ptr<CArgbBitmap> bitmap = CRenderEngine::CreateARGB32Bitmap(screenWidth, screenHeight);
    if (bitmap != nullptr) {
      for (int row = 0; row < pixels.height && row < screenHeight; ++row) {
        for (int col = 0; col < pixels.width && col < screenWidth; ++col) {
          bitmap->SetPixel(col, row, pixels.argb[static_cast<std::size_t>(row) * pixels.width + col]);
        }
      }
    }
    m_snapshot = std::move(bitmap);
  }
  const int size = CAppConfig::Instance()->GetMarkSizeFangdajing();
  if (os::GetWindowRect(m_hWnd).Width() != size) {
    m_pm.SetMaxInfo(size, size);
    PlaceTopmost(m_hWnd, 0, 0, size, size, os::SWP_NOMOVE);
  }
  os::SetWindowRegion(m_hWnd, {os::WindowRegion::Kind::Ellipse, {}, os::Rect{0, 0, size, size}});
  if (m_panel != nullptr) {
    m_panel->m_bitmap = m_snapshot;
    m_panel->m_source = SourceRect(x, y, screenWidth, screenHeight);
    m_panel->Invalidate();
  }
  PlaceTopmost(m_hWnd, x - (size + 2) / 2, y - (size + 2) / 2, 0, 0, os::SWP_NOSIZE | os::SWP_SHOWWINDOW);
}

void CImageWnd::HideMagnifier() {
  ShowWindow(false);
  if (m_panel != nullptr) m_panel->m_bitmap.reset();
  m_snapshot.reset();
}

// ---- laser dot -----------------------------------------------------------------

void CLPWnd::ShowAt(int x, int y) {
  CControlUI* dot = m_pm.FindControl(L"lp_lab");
  if (dot == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  const int size = config->GetMarkSizeShuma();
  if (os::GetWindowRect(m_hWnd).Width() != size) m_pm.SetMaxInfo(size, size);
  PlaceTopmost(m_hWnd, x - size / 2, y - size / 2, size, size, os::SWP_SHOWWINDOW);
  os::SetWindowRegion(m_hWnd, {os::WindowRegion::Kind::Ellipse, {}, os::Rect{0, 0, size, size}});
  dot->SetBkColor(ColourOrRed(config->GetMarkColorShuma()));
  if (os::IsWindowVisible(m_hWnd)) SetCursorVisible(false);
}

void CLPWnd::HidePointer() {
  SetCursorVisible(true);
  ShowWindow(false);
}

void CLPWnd::SetCursorVisible(bool visible) {
  if (m_cursorVisible == visible) return;
  m_cursorVisible = visible;
  os::ShowCursor(visible);
  os::SetCursor(visible ? os::IDC_ARROW : 0);
}

LRESULT CLPWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  if (uMsg == os::WM_CLOSE) {
    // Asked to close, the dot only goes away: it lives until shut-down.
    CWindowManager::GetInstance()->HideLaserPointer();
    bHandled = true;
  }
  return 0;
}

// ---- spotlight -----------------------------------------------------------------

void CTuchuWnd::InitWindow() { ApplyOpacity(); }

void CTuchuWnd::ApplyOpacity() {
  int light = CAppConfig::Instance()->GetMarkLight();
  if (light < 0) light = 0;
  if (light > 255) light = 255;
  const auto opacity = static_cast<std::uint8_t>(255 - light);
  if (m_pm.GetOpacity() != opacity) m_pm.SetOpacity(opacity);
}

void CTuchuWnd::SetSpotlight(int x, int y) {
  const int size = CAppConfig::Instance()->GetMarkSizeTuchu();
  ApplyOpacity();
  const int left = x - size / 2;
  const int top = y - size / 2;
  os::SetWindowRegion(m_hWnd, {os::WindowRegion::Kind::RectangleMinusEllipse,
                               os::Rect{0, 0, os::GetScreenWidth(), os::GetScreenHeight()},
                               os::Rect{left, top, left + size, top + size}});
  os::SetWindowPos(m_hWnd, os::HWND_TOPMOST, 0, 0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
  os::ShowWindow(m_hWnd, os::SW_MAXIMIZE);
}

void CTuchuWnd::Hide() { ShowWindow(false); }
