// The window manager's global hot keys, the dialog hook and the
// installed-application scan it guards.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/installed_app_scan.h"
#include "app/window_manager.h"
#include "commands/installed_apps.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/clock.h"
#include "os/dialogs.h"
#include "os/input.h"

namespace {

// The identifier member of a hot-key name; null for any other name.
std::atomic<std::uint16_t>* HotKeyMember(CWindowManager& manager, const CDuiString& name) {
  if (name.CompareNoCase(L"scrtrans") == 0) return &manager.m_hotKeyScrTrans;
  if (name.CompareNoCase(L"input") == 0) return &manager.m_hotKeyInput;
  if (name.CompareNoCase(L"trans") == 0) return &manager.m_hotKeyTrans;
  if (name.CompareNoCase(L"search") == 0) return &manager.m_hotKeySearch;
  return nullptr;
}

// Global atoms lie in 0xC000 to 0xFFFF; the identifier is the offset.
std::uint16_t HotKeyIdentifier(std::atomic<std::uint16_t>& member, const CDuiString& name) {
  if (member == 0) {
    const os::Atom atom = os::GlobalAddAtomW(L"TalvexHotKey_" + name.str());
    member = static_cast<std::uint16_t>(atom - 0xC000);
  }
  return member;
}

// The settings' flags (1 Ctrl, 2 Shift, 4 Alt) as the system's modifiers.
unsigned SystemModifiers(int flags) {
  unsigned modifiers = 0;
  if ((flags & 1) != 0) modifiers |= os::MOD_CONTROL;
  if ((flags & 2) != 0) modifiers |= os::MOD_SHIFT;
  if ((flags & 4) != 0) modifiers |= os::MOD_ALT;
  return modifiers;
}

// The one dialog hook of the process: installed by InstallDialogHook for the
// scan thread, removed by the scan when it ends.
std::mutex g_dialogHookMutex;
os::HookHandle g_dialogHook = nullptr;  // guarded by g_dialogHookMutex

os::WindowHandle FindButton(os::WindowHandle dialog, const wchar_t* text) {
  return os::FindWindowExW(dialog, nullptr, L"Button", text);
}

}  // namespace

void CWindowManager::RegisterHotKey(const CDuiString& name) {
  std::atomic<std::uint16_t>* member = HotKeyMember(*this, name);
  if (member == nullptr) return;
  const std::uint16_t id = HotKeyIdentifier(*member, name);
  CAppConfig* config = CAppConfig::Instance();
  const int flags = config->GetCtrlKeyLanguage(name);
  const int key = config->GetKeyLanguage(name);
  os::UnregisterHotKey(m_hwndMain, id);
  if (key == 0) return;  // the hot key stays off
  if (!os::RegisterHotKey(m_hwndMain, id, SystemModifiers(flags), static_cast<unsigned>(key))) {
    os::MessageBoxW(nullptr, L"快捷键注册失败", L"提示", os::MB_OK);
  }
}

void CWindowManager::UnregisterHotKey(const CDuiString& name) {
  std::atomic<std::uint16_t>* member = HotKeyMember(*this, name);
  if (member == nullptr) return;
  os::UnregisterHotKey(m_hwndMain, HotKeyIdentifier(*member, name));
}

// ---- the dialog hook and the application scan ----------------------------------

os::Lresult DialogCancelHookProc(int code, os::Wparam wParam, os::Lparam lParam) {
  if (code == os::HCBT_CREATEWND || code == os::HCBT_SETFOCUS) {
    const auto window = reinterpret_cast<os::WindowHandle>(wParam);
    const std::wstring className = os::GetClassNameW(window).substr(0, 260);
    const std::wstring title = os::GetWindowTextW(window).substr(0, 260);
    if (!className.empty() && CDuiString(className).CompareNoCase(os::kDialogClassName) == 0 &&
        title.find(L"快捷") != std::wstring::npos) {
      os::WindowHandle button = FindButton(window, L"Cancel");
      if (button != nullptr) {
        os::SetWindowTextW(button, L"取消");
      } else {
        button = FindButton(window, L"取消");
      }
      if (button != nullptr) {
        os::PostMessageW(button, os::WM_LBUTTONDOWN, 0, 0);
        os::Sleep(std::chrono::milliseconds(20));
        os::PostMessageW(button, os::WM_LBUTTONUP, 0, 0);
      }
    }
  }
  std::lock_guard<std::mutex> lock(g_dialogHookMutex);
  return os::CallNextHookEx(g_dialogHook, code, wParam, lParam);
}

void InstalledAppsThread(CWindowManager* manager) { RefreshInstalledApps(manager); }

void RefreshInstalledApps(CWindowManager* manager) {
  manager->FinishInstalledAppScan(GetInstalledAppScan().Scan());
}

void CWindowManager::InstallDialogHook() {
  {
    os::MutexLock lock(m_installedAppsMutex);
    m_installedApps.clear();
  }
  // The hook covers the scan thread only: the shortcut dialogs it cancels
  // are those the scan's shortcut resolution may raise, never another
  // program's or another thread's.
  // The scan starts once its hook is in place.
  auto hooked = std::make_shared<std::promise<void>>();
  std::thread scan([this, ready = hooked->get_future()]() mutable {
    ready.wait();
    InstalledAppsThread(this);
  });
  {
    std::lock_guard<std::mutex> lock(g_dialogHookMutex);
    if (g_dialogHook != nullptr) os::UnhookWindowsHookEx(g_dialogHook);
    g_dialogHook = os::SetCbtHook(DialogCancelHookProc, scan.get_id());
  }
  hooked->set_value();
  scan.detach();
}

void CWindowManager::FinishInstalledAppScan(std::vector<InstalledApp> apps) {
  {
    // Built aside by the scan and swapped in whole: readers copy under the
    // same lock.
    os::MutexLock lock(m_installedAppsMutex);
    m_installedApps = std::move(apps);
  }
  {
    std::lock_guard<std::mutex> lock(g_dialogHookMutex);
    if (g_dialogHook != nullptr) os::UnhookWindowsHookEx(g_dialogHook);
    g_dialogHook = nullptr;
  }
  os::PostMessageW(m_hwndMain, UM_INSTALLED_APPS_READY, 0, 0);
}

namespace {
class StartMenuAndDesktopScan final : public IInstalledAppScan {
 public:
  std::vector<InstalledApp> Scan() override { return ScanInstalledApps(); }
};
IInstalledAppScan& TheInstalledAppScan() {
  static StartMenuAndDesktopScan scan;
  return scan;
}
os::Seam<IInstalledAppScan> g_installedAppScan{TheInstalledAppScan};
}  // namespace

IInstalledAppScan& GetInstalledAppScan() { return g_installedAppScan.Get(); }
IInstalledAppScan* InstallInstalledAppScan(IInstalledAppScan* scan) { return g_installedAppScan.Install(scan); }
