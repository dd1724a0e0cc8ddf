#include "uilib/tray_icon.h"

namespace {

ITrayArea& TheInProcessTrayArea() { return GetInProcessTrayArea(); }

os::Seam<ITrayArea> g_trayArea{TheInProcessTrayArea};

}  // namespace

void InProcessTrayArea::ShowIcon(const void* key, const TrayIconData& data) {
  os::MutexLock lock(m_mutex);
  m_shown[key] = data;
}

void InProcessTrayArea::HideIcon(const void* key) {
  os::MutexLock lock(m_mutex);
  m_shown.erase(key);
}

std::vector<TrayIconData> InProcessTrayArea::ShownIcons() const {
  os::MutexLock lock(m_mutex);
  std::vector<TrayIconData> shown;
  for (const auto& entry : m_shown) shown.push_back(entry.second);
  return shown;
}

InProcessTrayArea& GetInProcessTrayArea() {
  static InProcessTrayArea* const area = new InProcessTrayArea;  // never destroyed
  return *area;
}

ITrayArea& GetTrayArea() { return g_trayArea.Get(); }

ITrayArea* InstallTrayArea(ITrayArea* area) { return g_trayArea.Install(area); }

void CTrayIcon::CreateTrayIcon(HWND _RecvHwnd, UINT _IconIDResource, const wchar_t* _ToolTipText, UINT _Message) {
  m_hRecvWnd = _RecvHwnd;
  m_uIconId = _IconIDResource;
  m_sToolTip = _ToolTipText;
  m_uMessage = _Message;
  m_bEnabled = _RecvHwnd != nullptr;
  m_bVisible = false;
  Publish();
}

void CTrayIcon::DeleteTrayIcon() {
  m_bEnabled = false;
  m_bVisible = false;
  m_hRecvWnd = nullptr;
  Publish();
}

bool CTrayIcon::SetTooltipText(const wchar_t* _ToolTipText) {
  if (!m_bEnabled) return false;
  m_sToolTip = _ToolTipText;
  Publish();
  return true;
}

bool CTrayIcon::SetIcon(UINT _IconIDResource) {
  if (!m_bEnabled) return false;
  m_uIconId = _IconIDResource;
  Publish();
  return true;
}

void CTrayIcon::SetShowIcon() {
  if (m_bEnabled) m_bVisible = true;
  Publish();
}

void CTrayIcon::SetHideIcon() {
  m_bVisible = false;
  Publish();
}

bool CTrayIcon::SimulateClick(UINT mouseMessage) const {
  if (!IsVisible()) return false;
  return os::PostMessageW(m_hRecvWnd, m_uMessage, 0, static_cast<LPARAM>(mouseMessage));
}

void CTrayIcon::Publish() const {
  if (IsVisible()) {
    GetTrayArea().ShowIcon(this, TrayIconData{m_hRecvWnd, m_uMessage, m_uIconId, m_sToolTip});
  } else {
    GetTrayArea().HideIcon(this);
  }
}
