#include "uilib/tray_menu_model.h"

namespace {

class EmptyTrayMenu final : public ITrayMenuModel {
 public:
  std::vector<TrayMenuEntry> Entries() override { return {}; }
  void Refresh() override {}
  void Click(std::size_t) override {}
};

ITrayMenuModel& DefaultModel() {
  static EmptyTrayMenu empty;
  return empty;
}

os::Seam<ITrayMenuModel> g_trayMenuModel(&DefaultModel);

}  // namespace

ITrayMenuModel& GetTrayMenuModel() { return g_trayMenuModel.Get(); }

ITrayMenuModel* InstallTrayMenuModel(ITrayMenuModel* model) { return g_trayMenuModel.Install(model); }
