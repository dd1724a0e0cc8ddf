#include "browser/context_menu_runner.h"

namespace cef_chromium {

namespace {

class NoMenu final : public IContextMenuRunner {
 public:
  void Run(os::WindowHandle, os::Point, std::vector<ContextMenuItem>, std::function<void(int)>) override {}
};

IContextMenuRunner& DefaultRunner() {
  static NoMenu none;
  return none;
}

os::Seam<IContextMenuRunner> g_runner(DefaultRunner);

}  // namespace

IContextMenuRunner& GetContextMenuRunner() { return g_runner.Get(); }
IContextMenuRunner* InstallContextMenuRunner(IContextMenuRunner* runner) { return g_runner.Install(runner); }

}  // namespace cef_chromium
