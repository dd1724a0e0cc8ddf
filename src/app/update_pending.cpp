// Not yet built: the self-update. Until it comes, no check is made.
#include "app/update.h"

namespace {

class PendingUpdateChecker final : public IUpdateChecker {
 public:
  void Start(bool) override {}
};

IUpdateChecker& DefaultUpdateChecker() {
  static PendingUpdateChecker checker;
  return checker;
}

os::Seam<IUpdateChecker> g_updateChecker(DefaultUpdateChecker);

}  // namespace

IUpdateChecker& GetUpdateChecker() { return g_updateChecker.Get(); }
IUpdateChecker* InstallUpdateChecker(IUpdateChecker* checker) { return g_updateChecker.Install(checker); }

void StartUpdateCheck(bool manual) { GetUpdateChecker().Start(manual); }
