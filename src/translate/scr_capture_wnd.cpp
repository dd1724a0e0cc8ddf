#include "translate/scr_capture_wnd.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "config/app_config.h"
#include "config/base64_md5.h"
#include "config/text_helpers.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/dialogs.h"
#include "os/input.h"
#include "os/paths.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "translate/canvas_container_ui.h"
#include "translate/text_recognition.h"
#include "uilib/image_codec.h"

namespace {

constexpr UINT kCloseCancelled = 0;
constexpr UINT kCloseDone = 1;
constexpr UINT kCloseAborted = 2;
// The dimming: black at about 31 % opacity.
constexpr std::uint32_t kDimColour = 0x4F000000u;
// What the snapshot shows where the screen gave no pixels.
constexpr std::uint32_t kDesktopColour = 0xFF000000u;

class NoScrCaptureNeighbours final : public IScrCaptureNeighbours {
 public:
  void HideScrTransWnd() override {}
  void SetScrTransMode(int) override {}
  void ShowScrTransResult(os::WindowHandle, int, int, const CDuiString&) override {}
};

IScrCaptureNeighbours& TheNoScrCaptureNeighbours() {
  static NoScrCaptureNeighbours* const none = new NoScrCaptureNeighbours();  // never destroyed
  return *none;
}

os::Seam<IScrCaptureNeighbours> g_neighbours{TheNoScrCaptureNeighbours};

// The current overlay; the UI thread only.
CScrCaptureWnd* g_overlay = nullptr;

CDuiPoint PointOf(LPARAM lParam) {
  return CDuiPoint(static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF));
}

// Places a float control both now and for the next layout pass.
void Place(CControlUI* control, const CDuiRect& rc) {
  control->SetFixedXY(CDuiSize(rc.left, rc.top));
  control->SetFixedWidth(static_cast<int>(std::max(rc.GetWidth(), 0L)));
  control->SetFixedHeight(static_cast<int>(std::max(rc.GetHeight(), 0L)));
  control->SetPos(rc);
}

// The deepest window under the cursor, the overlay itself skipped because it
// is disabled meanwhile; null when there is none at all.
std::optional<os::Rect> WindowRectUnderCursor() {
  const os::Point cursor = os::GetCursorPos();
  os::WindowHandle w =
      os::ChildWindowFromPointEx(os::GetDesktopWindow(), cursor, os::CWP_SKIPINVISIBLE | os::CWP_SKIPDISABLED);
  if (w == nullptr) return std::nullopt;
  for (;;) {
    const os::WindowHandle c =
        w == os::GetDesktopWindow()
            ? nullptr
            : os::ChildWindowFromPointEx(w, os::ScreenToClient(w, cursor), os::CWP_SKIPINVISIBLE);
    if (c == nullptr || c == w) break;
    w = c;
  }
  return os::GetWindowRect(w);
}

// Names the system code page cannot hold go as wide names, so the list
// never names a different file.
bool FitsSystemCodePage(const std::wstring& text) {
  const std::optional<std::wstring> back = os::DecodeCp936(os::EncodeCp936(text));
  return back && *back == text;
}

}  // namespace

IScrCaptureNeighbours& GetScrCaptureNeighbours() { return g_neighbours.Get(); }
IScrCaptureNeighbours* InstallScrCaptureNeighbours(IScrCaptureNeighbours* neighbours) {
  return g_neighbours.Install(neighbours);
}

CScrCaptureWnd* GetScrCaptureWnd() {
  if (g_overlay == nullptr) g_overlay = new CScrCaptureWnd();
  return g_overlay;
}

CScrCaptureWnd::CScrCaptureWnd() { m_pm.SetNeedDPI(false); }

CScrCaptureWnd::~CScrCaptureWnd() {
  if (g_overlay == this) g_overlay = nullptr;
}

CControlUI* CScrCaptureWnd::CreateControl(const wchar_t* pstrClass) {
  if (pstrClass != nullptr && CDuiString(pstrClass) == L"CanvasContainer") return new CCanvasContainerUI();
  return nullptr;
}

void CScrCaptureWnd::InitWindow() {
  GetScrCaptureNeighbours().HideScrTransWnd();
  m_imageControl = m_pm.FindControl(L"desktopimage");
  m_mask = m_pm.FindControl(L"desktopmask");
  m_maskBorder = m_pm.FindControl(L"desktopmaskborder");
  m_canvas = dynamic_cast<CCanvasContainerUI*>(m_pm.FindControl(L"desktopcanvascontainer"));
  m_toolbar = m_pm.FindControl(L"toolbar");
  if (m_imageControl == nullptr || m_mask == nullptr || m_maskBorder == nullptr || m_canvas == nullptr ||
      m_toolbar == nullptr) {
    Close(kCloseAborted);
    return;
  }
  const os::Rect screen = os::GetWindowRect(os::GetDesktopWindow());
  m_screen = CDuiRect(screen.left, screen.top, screen.right, screen.bottom);
  os::SetWindowPos(m_hWnd, nullptr, static_cast<int>(screen.left), static_cast<int>(screen.top),
                   static_cast<int>(screen.Width()), static_cast<int>(screen.Height()), os::SWP_NOZORDER);
  // Shown over everything, it takes the keyboard as the system gives a new
  // visible window the foreground: Esc must reach it.
  os::SetForegroundWindow(m_hWnd);
  m_imageControl->SetBkImage(L"desktopimage");
  m_mask->SetBkImage(L"desktopimagemask");

  const int width = static_cast<int>(screen.Width());
  const int height = static_cast<int>(screen.Height());
  m_snapshot = CRenderEngine::CreateARGB32Bitmap(width, height);
  std::shared_ptr<CArgbBitmap> dim = CRenderEngine::CreateARGB32Bitmap(width, height);
  if (!m_snapshot || !dim) {
    Close(kCloseAborted);
    return;
  }
  m_snapshot->Fill(kDesktopColour);
  const os::ScreenPixels pixels = os::GetWindowServer().CaptureScreen(screen);
  for (int y = 0; y < std::min(pixels.height, height); ++y) {
    std::copy_n(pixels.argb.begin() + static_cast<std::ptrdiff_t>(y) * pixels.width, std::min(pixels.width, width),
                m_snapshot->GetBits() + static_cast<std::ptrdiff_t>(y) * width);
  }
  m_pm.AddImage(L"desktopimage", m_snapshot, width, height, true, false);
  dim->Fill(kDimColour);
  m_pm.AddImage(L"desktopimagemask", dim, width, height, true, false);
  m_imageControl->Invalidate();
  m_mask->Invalidate();
}

CDuiRect CScrCaptureWnd::GetMarkedRect() const {
  return CDuiRect(m_screen.left + m_markLeft, m_screen.top + m_markTop, m_screen.right - m_markRight,
                  m_screen.bottom - m_markBottom);
}

CDuiRect CScrCaptureWnd::GetFrameRect() const {
  const long inset = m_canvas != nullptr ? m_canvas->GetInset().left : 0;
  const CDuiRect marked = GetMarkedRect();
  return CDuiRect(marked.left - inset, marked.top - inset, marked.right + inset, marked.bottom + inset);
}

void CScrCaptureWnd::SetSelection(int left, int top, int right, int bottom) {
  m_markLeft = left;
  m_markTop = top;
  m_markRight = right;
  m_markBottom = bottom;
  if (m_mask == nullptr) return;
  m_maskAttribute = L"file='desktopimagemask' corner='" + std::to_wstring(left) + L"," + std::to_wstring(top) +
                    L"," + std::to_wstring(right) + L"," + std::to_wstring(bottom) + L"' hole='true'";
  m_mask->SetBkImage(m_maskAttribute.c_str());
  Place(m_maskBorder, GetMarkedRect());
  const CDuiRect frame = GetFrameRect();
  Place(m_canvas, frame);
  Place(m_toolbar, CDuiRect(frame.right - kToolbarWidth, frame.bottom, frame.right, frame.bottom + kToolbarHeight));
}

void CScrCaptureWnd::ShowSelection() {
  m_maskBorder->SetVisible(false);
  m_canvas->SetVisible(true);
}

void CScrCaptureWnd::CutImage() {
  m_image.reset();
  if (m_pm.GetImage(L"desktopimage") == nullptr || !m_snapshot) return;
  // The marked part of the snapshot, kept inside it.
  const CDuiRect marked = GetMarkedRect();
  const long left = std::clamp(marked.left - m_screen.left, 0L, static_cast<long>(m_snapshot->GetWidth()));
  const long top = std::clamp(marked.top - m_screen.top, 0L, static_cast<long>(m_snapshot->GetHeight()));
  const long right = std::clamp(marked.right - m_screen.left, left, static_cast<long>(m_snapshot->GetWidth()));
  const long bottom = std::clamp(marked.bottom - m_screen.top, top, static_cast<long>(m_snapshot->GetHeight()));
  if (right <= left || bottom <= top) return;
  auto image = std::make_unique<CArgbBitmap>(static_cast<int>(right - left), static_cast<int>(bottom - top));
  for (long y = top; y < bottom; ++y) {
    const std::uint32_t* row = m_snapshot->GetPixels().data() + y * m_snapshot->GetWidth();
    std::copy(row + left, row + right, image->GetBits() + (y - top) * image->GetWidth());
  }
  m_image = std::move(image);
}

std::string CScrCaptureWnd::EncodeRequestText() const {
  if (!m_image) return {};
  const uilib::ImageEncoder* jpeg = uilib::FindImageEncoder("image/jpeg");
  if (jpeg == nullptr) return {};
  const std::optional<std::string> bytes = jpeg->encode(*m_image);
  if (!bytes || bytes->empty()) return {};
  return UrlEncode(Base64Encode(bytes->data(), static_cast<std::int32_t>(bytes->size())));
}

// ---- the mouse before the mark is fixed -------------------------------------------

LRESULT CScrCaptureWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;  // every message goes on to the controls too
  if (m_canvas == nullptr) return 0;
  switch (uMsg) {
    case os::WM_LBUTTONDOWN:
      if (!m_markFixed) OnLeftButtonDown(PointOf(lParam));
      break;
    case os::WM_MOUSEMOVE:
      if (!m_markFixed) OnMouseMove(PointOf(lParam), os::GetKeyState(os::VK_LBUTTON) < 0);
      break;
    case os::WM_LBUTTONUP:
      if (!m_markFixed) OnLeftButtonUp();
      break;
    case os::WM_RBUTTONUP:
      OnRightButtonUp(PointOf(lParam));
      break;
    case os::WM_LBUTTONDBLCLK:
      CAppConfig::Instance()->m_captureActive = false;
      m_markFixed = true;
      Close(kCloseDone);
      break;
    case os::WM_DESTROY:
      m_image.reset();
      break;
    default:
      break;
  }
  (void)wParam;
  return 0;
}

void CScrCaptureWnd::OnLeftButtonDown(CDuiPoint point) {
  m_toolbar->SetVisible(false);
  m_canvas->SetEnabled(false);
  m_dragStart = point;
}

void CScrCaptureWnd::OnMouseMove(CDuiPoint point, bool leftDown) {
  if (leftDown) {
    if (point.x == m_dragStart.x && point.y == m_dragStart.y) return;
    const long left = std::max(0L, std::min(point.x, m_dragStart.x) - m_screen.left);
    const long top = std::max(0L, std::min(point.y, m_dragStart.y) - m_screen.top);
    const long right = std::max(0L, m_screen.right - std::max(point.x, m_dragStart.x));
    const long bottom = std::max(0L, m_screen.bottom - std::max(point.y, m_dragStart.y));
    ShowSelection();
    SetSelection(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
    return;
  }
  Snap();
}

void CScrCaptureWnd::Snap() {
  os::EnableWindow(m_hWnd, false);
  const std::optional<os::Rect> found = WindowRectUnderCursor();
  os::EnableWindow(m_hWnd, true);
  os::SetFocus(m_hWnd);
  if (!found) return;
  const int left = static_cast<int>(std::max(0L, found->left - m_screen.left));
  const int top = static_cast<int>(std::max(0L, found->top - m_screen.top));
  const int right = static_cast<int>(std::max(0L, m_screen.right - found->right));
  const int bottom = static_cast<int>(std::max(0L, m_screen.bottom - found->bottom));
  if (left == m_markLeft && top == m_markTop && right == m_markRight && bottom == m_markBottom) return;
  SetSelection(left, top, right, bottom);
  ShowSelection();
}

void CScrCaptureWnd::OnLeftButtonUp() {
  m_markFixed = true;
  ShowSelection();
  m_canvas->SetEnabled(true);
  SetSelection(m_markLeft, m_markTop, m_markRight, m_markBottom);
  CutImage();
  m_toolbar->SetVisible(true);
}

void CScrCaptureWnd::OnRightButtonUp(CDuiPoint point) {
  if (!m_markFixed) {
    CAppConfig::Instance()->m_captureActive = false;
    Close(kCloseDone);
    return;
  }
  const CDuiRect marked = GetMarkedRect();
  if (point.x >= marked.left && point.x < marked.right && point.y >= marked.top && point.y < marked.bottom) return;
  m_markFixed = false;
  m_image.reset();
  m_toolbar->SetVisible(false);
  m_canvas->SetEnabled(false);
  // Snapping resumes at once, at the click point.
  os::SendMessageW(m_hWnd, os::WM_MOUSEMOVE, 0, (point.y << 16) | (point.x & 0xFFFF));
}

// ---- keys and the toolbar ------------------------------------------------------

LRESULT CScrCaptureWnd::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_KEYDOWN && wParam == os::VK_ESCAPE) {
    bHandled = true;
    Close(kCloseCancelled);
  }
  return 0;
}

void CScrCaptureWnd::Notify(TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_CLICK || msg.pSender == nullptr) return;
  CAppConfig::Instance()->m_captureActive = false;
  const CDuiString name = msg.pSender->GetName();
  if (name.CompareNoCase(L"btn_trans") == 0) {
    m_requestText.clear();
    CutImage();
    m_requestText = EncodeRequestText();
    if (!m_requestText.empty()) {
      IScrCaptureNeighbours& neighbours = GetScrCaptureNeighbours();
      neighbours.SetScrTransMode(kWaitingForRecognition);
      neighbours.ShowScrTransResult(m_hWnd, 0, 0, L"");
      auto block = std::make_unique<TextRecognitionBlock>();
      block->overlay = this;
      block->requestText = m_requestText;
      StartTextRecognition(std::move(block));
    }
    Close(kCloseDone);
  } else if (name.CompareNoCase(L"btn_save") == 0) {
    CutImage();
    if (m_image) SaveToFolder();
    Close(kCloseDone);
  } else if (name.CompareNoCase(L"btn_close") == 0) {
    Close(kCloseAborted);
  } else if (name.CompareNoCase(L"btn_ok") == 0) {
    CutImage();
    if (m_image) CopyAsFile();
    Close(kCloseDone);
  }
}

void CScrCaptureWnd::SaveToFolder() {
  os::BrowseFolderDialog dialog;
  dialog.owner = m_hWnd;
  dialog.title = L"Select the current directory";
  dialog.flags = os::BIF_NEWDIALOGSTYLE;
  const std::optional<std::wstring> folder = os::BrowseForFolderW(dialog);
  if (!folder) return;
  const std::wstring name = L"Norbrook" + std::to_wstring(os::GetClock().NowMs()) + L".png";
  uilib::SaveImage(*m_image, "image/png", os::PathFromWide(*folder) / os::PathFromWide(name));
}

void CScrCaptureWnd::CopyAsFile() {
  const std::wstring path = (CPaintManagerUI::GetInstancePath() + L"Talvex" +
                             std::to_wstring(os::GetClock().NowMs()).c_str() + L".png")
                                .str();
  // Only a file that was written goes on the clipboard.
  if (!uilib::SaveImage(*m_image, "image/png", os::PathFromWide(path))) return;
  if (!os::OpenClipboard(nullptr)) return;
  os::EmptyClipboard();
  os::SetClipboardData(os::CF_HDROP, os::MakeFileDropBlock({path}, !FitsSystemCodePage(path)));
  const std::uint32_t copy = 1;
  std::string effect(sizeof copy, '\0');
  std::memcpy(effect.data(), &copy, sizeof copy);  // the system's little-endian DWORD
  os::SetClipboardData(os::RegisterClipboardFormatW(L"Preferred DropEffect"), std::move(effect));
  os::CloseClipboard();
}

void CScrCaptureWnd::OnFinalMessage(HWND hWnd) {
  CAppConfig::Instance()->m_captureActive = false;
  if (g_overlay == this) g_overlay = nullptr;
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
