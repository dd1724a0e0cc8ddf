#include "commands/installed_neighbours.h"

#include "commands/command_manager.h"
#include "config/app_config.h"
#include "device/command_frames.h"
#include "voice/capture_devices.h"

namespace {

class ModelLoadNeighbours final : public IModelLoadNeighbours {
 public:
  void SeedCustomCommands(const std::vector<CustomCommand>& seed) override {
    CCommandManager::Instance()->SeedCustomCommands(seed);
  }
  void SetPhrases(std::vector<CustomCommand> phrases) override {
    CCommandManager::Instance()->SetPhrases(std::move(phrases));
  }
  void LoadCustomCommands() override { CCommandManager::Instance()->LoadCustomCommands(); }
  bool HasCustomCommands() override { return !CCommandManager::Instance()->GetCustomCommands().empty(); }
  void RequestSpeechChipData() override { CAppConfig::Instance()->SendTeLinkCmd71(); }
  void SendDpiLevel(const std::string& level) override { CAppConfig::Instance()->SetMouseDpi(DeviceDpiLevel{level}); }
};

class PresenceScanNeighbours final : public IPresenceScanNeighbours {
 public:
  void RefreshCaptureDevices() override { GetCaptureDeviceList()->Enumerate(); }
  void FetchCommonCommands() override { CCommandManager::Instance()->FetchCommonCommands(); }
};

}  // namespace

IModelLoadNeighbours& TheModelLoadNeighbours() {
  static ModelLoadNeighbours neighbours;
  return neighbours;
}

IPresenceScanNeighbours& ThePresenceScanNeighbours() {
  static PresenceScanNeighbours neighbours;
  return neighbours;
}
