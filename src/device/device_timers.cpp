#include "device/device_timers.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/firmware_download.h"
#include "device/voice_keys.h"
#include "os/paths.h"
#include "os/seam.h"
#include "os/window_system.h"

namespace {

constexpr std::uintptr_t kLinkMonitorTimer = 1;
constexpr std::uintptr_t kReceiverReadyTimer = 110;
constexpr std::uintptr_t kInfoRefreshTimer = 130;
constexpr std::uintptr_t kTeLinkReadyTimer = 300;
constexpr std::uintptr_t kTeLinkInfoPollTimer = 500;

CAppConfig& Config() { return *CAppConfig::Instance(); }

// The main window is looked up on every call: a reader may start a timer
// before the window exists or after it has gone, and then nothing happens.
void StartTimer(std::uintptr_t id, int periodMs, os::TimerProc proc) {
  const unsigned period = periodMs > 0 ? static_cast<unsigned>(periodMs) : 0u;
  os::SetTimer(FindMainWindow(), id, period, std::move(proc));
}

void StopTimer(std::uintptr_t id) { os::KillTimer(FindMainWindow(), id); }

// Stored settings, so a device can count as identified before it answers:
// they keep the last device's values until a disconnect clears them.
bool IsIdentified() {
  CAppConfig& config = Config();
  return config.GetMouseType() != "-1" && !config.GetSn().empty();
}

bool HasLanguages() { return !CModelConfig::Instance()->GetLanguages().empty(); }

// Loaded for the type the device reported: the serial arrives before the
// type, so a load in between took the default type's file.
bool IsConfigurationLoaded() {
  return CModelConfig::Instance()->HasKeysFor(Config().GetMouseType()) && HasLanguages();
}

// These mice need the input hooks, and their configuration counts as
// loaded once its languages are there.
bool NeedsInputHooks(const std::string& mouseType) {
  return mouseType == "84" || mouseType == "83" || mouseType == "88";
}

// The usage report is the settings window's job once that window exists.
void StartUsageReportUnlessSettingsWindow() {
  if (FindSettingsWindow()) return;
  std::thread(UsageReportThread, nullptr).detach();
}

// Images of an earlier check would otherwise be flashed to this device.
void DeleteFirmwareImages() {
  std::error_code ignored;
  for (FirmwareTarget target : {FirmwareTarget::kMouse, FirmwareTarget::kDongle})
    std::filesystem::remove(os::ProgramFileForWriting(FirmwareImageFile(target)), ignored);
}

void PostDeviceReady() { PostParamBlock(FindMainWindow(), UM_DEVICE_STATE, DeviceReady); }

class NoChatPageReload final : public IChatPageReloader {
 public:
  void ReloadChatPage() override {}
};

IChatPageReloader& DefaultChatPageReloader() {
  static NoChatPageReload reloader;
  return reloader;
}

os::Seam<IChatPageReloader> g_chatPageReloader(DefaultChatPageReloader);

}  // namespace

IChatPageReloader& GetChatPageReloader() { return g_chatPageReloader.Get(); }
IChatPageReloader* InstallChatPageReloader(IChatPageReloader* reloader) {
  return g_chatPageReloader.Install(reloader);
}

void DeviceTimer110Proc(os::WindowHandle, unsigned, std::uintptr_t id, std::uint32_t) {
  if (id != kReceiverReadyTimer) return;
  CAppConfig& config = Config();
  if (!IsIdentified()) {
    config.QueryMouseInfo();
    return;
  }
  StartUsageReportUnlessSettingsWindow();
  if (NeedsInputHooks(config.GetMouseType())) {
    os::PostMessageW(FindMainWindow(), UM_INSTALL_INPUT_HOOKS, 0, 0);
    if (!HasLanguages()) {
      CModelConfig::Instance()->LoadAsync(true);
      return;
    }
  } else if (!IsConfigurationLoaded()) {
    CModelConfig::Instance()->LoadAsync(true);
    return;
  }
  DeleteFirmwareImages();
  StartFirmwareDownload();
  PostDeviceReady();
  StopDeviceTimer110();
}

void DeviceTimer300Proc(os::WindowHandle, unsigned, std::uintptr_t id, std::uint32_t) {
  if (id != kTeLinkReadyTimer) return;
  if (!IsIdentified()) {
    Config().QueryMouseInfoTeLink();
    return;
  }
  StartUsageReportUnlessSettingsWindow();
  if (!IsConfigurationLoaded()) {
    CModelConfig::Instance()->LoadAsync(true);
    return;
  }
  GetChatPageReloader().ReloadChatPage();
  StartFirmwareDownload();
  PostDeviceReady();
  StopDeviceTimer300();
}

void DeviceTimer500Proc(os::WindowHandle, unsigned, std::uintptr_t id, std::uint32_t) {
  if (id != kTeLinkInfoPollTimer) return;
  Config().QueryMouseInfoTeLink();
}

void MouseInfoRefreshTimerProc(os::WindowHandle, unsigned, std::uintptr_t id, std::uint32_t) {
  if (id != kInfoRefreshTimer) return;
  // A request in the middle of a voice session would cut into its audio.
  if (VoiceSessionRunning(Config())) return;
  Config().QueryMouseInfo();
}

void LinkMonitorTimerProc(os::WindowHandle, unsigned, std::uintptr_t id, std::uint32_t) {
  if (id != kLinkMonitorTimer) return;
  CAppConfig& config = Config();
  if (!config.m_hidReceiver.IsOpen() && !config.m_hidBluetooth.IsOpen()) return;
  // The family picks the frame style and the handle; other families send nothing.
  config.SendLinkCheck();
}


namespace {

// The timers on the main window.
class WindowDeviceTimers final : public IDeviceTimers {
 public:
  void StartDeviceTimer1(int periodMs) override { StartTimer(kLinkMonitorTimer, periodMs, LinkMonitorTimerProc); }
  void StopDeviceTimer1() override { StopTimer(kLinkMonitorTimer); }

  void StartDeviceTimer110(int periodMs) override {
    StartTimer(kReceiverReadyTimer, periodMs, DeviceTimer110Proc);
  }
  void StopDeviceTimer110() override { StopTimer(kReceiverReadyTimer); }

  void StartDeviceTimer130(int periodMs) override { StartTimer(kInfoRefreshTimer, periodMs, MouseInfoRefreshTimerProc); }

  void StartDeviceTimer300(int periodMs) override { StartTimer(kTeLinkReadyTimer, periodMs, DeviceTimer300Proc); }
  void StopDeviceTimer300() override { StopTimer(kTeLinkReadyTimer); }

  void StartDeviceTimer500(int periodMs) override {
    StartTimer(kTeLinkInfoPollTimer, periodMs, DeviceTimer500Proc);
  }
  void StopDeviceTimer500() override { StopTimer(kTeLinkInfoPollTimer); }
};

IDeviceTimers& DefaultDeviceTimers() {
  static WindowDeviceTimers timers;
  return timers;
}

os::Seam<IDeviceTimers> g_deviceTimers(DefaultDeviceTimers);

}  // namespace

IDeviceTimers& GetDeviceTimers() { return g_deviceTimers.Get(); }
IDeviceTimers* InstallDeviceTimers(IDeviceTimers* timers) { return g_deviceTimers.Install(timers); }

void StartDeviceTimer1(int periodMs) { GetDeviceTimers().StartDeviceTimer1(periodMs); }
void StopDeviceTimer1() { GetDeviceTimers().StopDeviceTimer1(); }
void StartDeviceTimer110(int periodMs) { GetDeviceTimers().StartDeviceTimer110(periodMs); }
void StopDeviceTimer110() { GetDeviceTimers().StopDeviceTimer110(); }
void StartDeviceTimer130(int periodMs) { GetDeviceTimers().StartDeviceTimer130(periodMs); }
void StartDeviceTimer300(int periodMs) { GetDeviceTimers().StartDeviceTimer300(periodMs); }
void StopDeviceTimer300() { GetDeviceTimers().StopDeviceTimer300(); }
void StartDeviceTimer500(int periodMs) { GetDeviceTimers().StartDeviceTimer500(periodMs); }
void StopDeviceTimer500() { GetDeviceTimers().StopDeviceTimer500(); }
