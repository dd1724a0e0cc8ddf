// Not yet built: the function-tip window. Until it comes, no tip window
// exists and a mode switch shows no picture.
#include "app/hub_neighbours.h"
#include "os/seam.h"

namespace {

class WindowFunctionTips final : public IFunctionTips {
 public:
  IFunctionTip* ShowFunctionTip(os::WindowHandle) override { return nullptr; }
};

IFunctionTips& DefaultFunctionTips() {
  static WindowFunctionTips tips;
  return tips;
}

os::Seam<IFunctionTips> g_functionTips(DefaultFunctionTips);

}  // namespace

IFunctionTips& GetFunctionTips() { return g_functionTips.Get(); }
IFunctionTips* InstallFunctionTips(IFunctionTips* tips) { return g_functionTips.Install(tips); }

IFunctionTip* ShowFunctionTip(os::WindowHandle parent) { return GetFunctionTips().ShowFunctionTip(parent); }
void CFunctionTip::Popup(int, const std::string&) {}
