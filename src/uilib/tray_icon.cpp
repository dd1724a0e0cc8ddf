#include "uilib/tray_icon.h"

void CTrayIcon::CreateTrayIcon(HWND _RecvHwnd, UINT _IconIDResource, const wchar_t* _ToolTipText, UINT _Message) {
  m_hRecvWnd = _RecvHwnd;
  m_uIconId = _IconIDResource;
  m_sToolTip = _ToolTipText;
  m_uMessage = _Message;
  m_bEnabled = _RecvHwnd != nullptr;
  m_bVisible = false;
}

void CTrayIcon::DeleteTrayIcon() {
  m_bEnabled = false;
  m_bVisible = false;
  m_hRecvWnd = nullptr;
}

bool CTrayIcon::SetTooltipText(const wchar_t* _ToolTipText) {
  if (!m_bEnabled) return false;
  m_sToolTip = _ToolTipText;
  return true;
}

bool CTrayIcon::SetIcon(UINT _IconIDResource) {
  if (!m_bEnabled) return false;
  m_uIconId = _IconIDResource;
  return true;
}

void CTrayIcon::SetShowIcon() {
  if (m_bEnabled) m_bVisible = true;
}

void CTrayIcon::SetHideIcon() { m_bVisible = false; }

bool CTrayIcon::SimulateClick(UINT mouseMessage) const {
  if (!IsVisible()) return false;
  return os::PostMessageW(m_hRecvWnd, m_uMessage, 0, static_cast<LPARAM>(mouseMessage));
}
