#include "chat/context_menu.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <utility>

#include "os/window_system.h"
#include "uilib/menu_wnd.h"
#include "uilib/paint_manager.h"

namespace {

constexpr const wchar_t* kItemPrefix = L"ctxmenu_";
constexpr int kMenuWidth = 140;
constexpr int kItemHeight = 30;

void AppendEscaped(std::wstring& out, const std::wstring& text) {
  for (const wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&apos;"; break;
      default: out += c;
    }
  }
}

}  // namespace

// One opened menu: the manager its window reports the chosen item to (the
// paint window holding the browser) and the engine's callback, called once.
class CChatContextMenuRunner::OpenMenu final : public INotifyUI {
 public:
  OpenMenu(os::WindowHandle parent, std::function<void(int)> chosen)
      : thread_(std::this_thread::get_id()), chosen_(std::move(chosen)) {
    manager_.Init(parent, L"chat_context_menu");
    manager_.AddNotifier(this);
  }
  ~OpenMenu() override { manager_.RemoveNotifier(this); }

  bool Show(const std::wstring& layout, os::Point at) {
    return window_.Init(nullptr, layout.c_str(), CDuiPoint(at.x, at.y), &manager_, nullptr,
                        eMenuAlignment_Left | eMenuAlignment_Top);
  }

  void Notify(TNotifyUI& msg) override {
    if (msg.sType != DUI_MSGTYPE_MENU || msg.pSender == nullptr || !chosen_) return;
    const std::optional<int> command = CommandOf(msg.pSender->GetName());
    if (!command) return;
    std::exchange(chosen_, nullptr)(*command);
  }

  std::thread::id Thread() const { return thread_; }

 private:
  const std::thread::id thread_;
  std::function<void(int)> chosen_;  // emptied once called
  CPaintManagerUI manager_;
  CMenuWnd window_;  // declared last: its window goes before the manager
};

CChatContextMenuRunner::CChatContextMenuRunner() = default;

CChatContextMenuRunner::~CChatContextMenuRunner() {
  std::unique_ptr<OpenMenu> menu;
  {
    os::MutexLock lock(mutex_);
    menu = std::move(open_);
  }
  Free(std::move(menu));
}

void CChatContextMenuRunner::Run(os::WindowHandle owner, os::Point at,
                                 std::vector<cef_chromium::ContextMenuItem> items,
                                 std::function<void(int commandId)> chosen) {
  if (items.empty() || !os::IsWindow(owner)) return;
  const os::WindowHandle parent = os::GetParent(owner) != nullptr ? os::GetParent(owner) : owner;
  os::PostThreadTask(os::GetWindowThread(parent),
                     [this, parent, at, items = std::move(items), chosen = std::move(chosen)]() mutable {
                       Open(parent, at, items, std::move(chosen));
                     });
}

std::wstring CChatContextMenuRunner::BuildLayout(const std::vector<cef_chromium::ContextMenuItem>& items) {
  std::wstring layout = L"<Window size=\"" + std::to_wstring(kMenuWidth) + L"," +
                        std::to_wstring(kItemHeight * static_cast<int>(items.size())) +
                        L"\"><VerticalLayout bkcolor=\"#FFFFFFFF\">";
  for (const cef_chromium::ContextMenuItem& item : items) {
    layout += L"<Button name=\"";
    layout += kItemPrefix + std::to_wstring(item.commandId);
    layout += L"\" height=\"" + std::to_wstring(kItemHeight) + L"\" text=\"";
    AppendEscaped(layout, item.label);
    layout += L"\"/>";
  }
  layout += L"</VerticalLayout></Window>";
  return layout;
}

std::optional<int> CChatContextMenuRunner::CommandOf(const CDuiString& controlName) {
  const std::wstring name(controlName.GetData());
  const std::wstring prefix(kItemPrefix);
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const wchar_t* digits = name.c_str() + prefix.size();
  wchar_t* end = nullptr;
  errno = 0;
  const long value = std::wcstol(digits, &end, 10);
  if (end == digits || *end != L'\0' || errno != 0 || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

void CChatContextMenuRunner::Open(os::WindowHandle parent, os::Point at,
                                  const std::vector<cef_chromium::ContextMenuItem>& items,
                                  std::function<void(int commandId)> chosen) {
  if (!os::IsWindow(parent)) return;
  auto menu = std::make_unique<OpenMenu>(parent, std::move(chosen));
  std::unique_ptr<OpenMenu> previous;
  {
    os::MutexLock lock(mutex_);
    previous = std::exchange(open_, nullptr);
  }
  Free(std::move(previous));  // its window closes before the new one opens
  if (!menu->Show(BuildLayout(items), at)) return;
  {
    os::MutexLock lock(mutex_);
    previous = std::exchange(open_, std::move(menu));
  }
  Free(std::move(previous));  // another thread's menu opened meanwhile
}

void CChatContextMenuRunner::Free(std::unique_ptr<OpenMenu> menu) {
  if (menu == nullptr) return;
  // A menu's window belongs to the thread that opened it.
  if (menu->Thread() != std::this_thread::get_id()) {
    OpenMenu* raw = menu.release();
    if (os::PostThreadTask(raw->Thread(), [raw] { delete raw; })) return;
    menu.reset(raw);  // that thread has ended, and its windows with it
  }
  menu.reset();
}
