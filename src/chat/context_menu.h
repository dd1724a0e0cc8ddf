// The copy/paste menu of a hosted Chromium page, shown as the program's own
// menu window: the engine hands the items over on its UI thread, the menu is
// built and opened on the thread of the paint window that holds the browser,
// and the item clicked there is handed back to the engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/context_menu_runner.h"
#include "os/thread_annotations.h"
#include "uilib/dui_string.h"

class CChatContextMenuRunner final : public cef_chromium::IContextMenuRunner {
 public:
  CChatContextMenuRunner();
  ~CChatContextMenuRunner() override;
  CChatContextMenuRunner(const CChatContextMenuRunner&) = delete;
  CChatContextMenuRunner& operator=(const CChatContextMenuRunner&) = delete;

  // Posts the menu to the thread of owner's parent window (owner's own when
  // it has none); nothing opens when that window is gone. The runner must
  // outlive the opens it posts (the program's is never destroyed).
  void Run(os::WindowHandle owner, os::Point at, std::vector<cef_chromium::ContextMenuItem> items,
           std::function<void(int commandId)> chosen) override;

  // The inline menu layout: one button per item, named after its command.
  static std::wstring BuildLayout(const std::vector<cef_chromium::ContextMenuItem>& items);
  // The command an item's control name carries; nullopt for any other name.
  static std::optional<int> CommandOf(const CDuiString& controlName);

 private:
  class OpenMenu;

  // On the paint window's thread: replaces the open menu with a new one.
  void Open(os::WindowHandle parent, os::Point at, const std::vector<cef_chromium::ContextMenuItem>& items,
            std::function<void(int commandId)> chosen);
  static void Free(std::unique_ptr<OpenMenu> menu);

  os::Mutex mutex_;
  // The last menu opened (its window may have closed): one at a time.
  std::unique_ptr<OpenMenu> open_ GUARDED_BY(mutex_);
};
