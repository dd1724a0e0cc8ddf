// CModelConfig's key-action entry points: the lookup here, the effects in the
// executor in force.
#include "cloud/key_action_executor.h"

#include <chrono>

#include "cloud/model_config.h"
#include "os/clock.h"
#include "os/seam.h"

namespace {

class NoKeyActionExecutor final : public IKeyActionExecutor {
 public:
  void RunKeyAction(const std::wstring&, const std::wstring&) override {}
  void StartRepeatDelete(int) override {}
  void StopRepeatDelete() override {}
  void RequestKeyConfiguration() override {}
};

IKeyActionExecutor& DefaultKeyActionExecutor() {
  static NoKeyActionExecutor none;
  return none;
}

os::Seam<IKeyActionExecutor> g_keyActionExecutor(DefaultKeyActionExecutor);

}  // namespace

IKeyActionExecutor& GetKeyActionExecutor() { return g_keyActionExecutor.Get(); }
IKeyActionExecutor* InstallKeyActionExecutor(IKeyActionExecutor* executor) {
  return g_keyActionExecutor.Install(executor);
}

std::wstring CModelConfig::GetKeyAction(std::wstring key, std::wstring kind) {
  if (!HasKeys()) {
    // No configuration yet: have the device polled again until it is loaded.
    GetKeyActionExecutor().RequestKeyConfiguration();
    return {};
  }
  const std::optional<KeyCommand> command = GetAssignedCommand(key, kind);
  return command ? command->cmd : std::wstring();
}

void CModelConfig::ExecuteKeyAction(std::wstring key, std::wstring kind) {
  const std::optional<KeyCommand> command = GetAssignedCommand(key, kind);
  if (!command) return;
  GetKeyActionExecutor().RunKeyAction(command->cmd, command->attr0);
}

void CModelConfig::StartRepeatDelete(int periodMs) { GetKeyActionExecutor().StartRepeatDelete(periodMs); }

void CModelConfig::StopRepeatDelete() { GetKeyActionExecutor().StopRepeatDelete(); }
