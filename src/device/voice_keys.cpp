#include "device/voice_keys.h"

#include <atomic>

#include "config/app_config.h"
#include "messages/window_messages.h"

namespace {

std::atomic<std::uint32_t> g_latestVoiceSession{0};

}  // namespace

std::uint32_t NextVoiceSessionNumber() {
  std::uint32_t number = g_latestVoiceSession.fetch_add(1) + 1;
  if (number == 0) number = g_latestVoiceSession.fetch_add(1) + 1;  // 0 means "no number"
  return number;
}

std::uint32_t LatestVoiceSessionNumber() { return g_latestVoiceSession.load(); }

bool VoiceSessionRunning(const CAppConfig& config) { return config.m_voiceIdle.load() == 0; }

void StopVoiceSession(CAppConfig& config, os::WindowHandle mainWindow) {
  config.SetMicrophone(false);
  os::PostMessageW(mainWindow, UM_VOICE_KEY_UP, 0, 0);
}

void StartVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind) {
  if (!config.CheckPreviousSession()) return;
  const std::uint32_t session = NextVoiceSessionNumber();
  config.SetMicrophone(true);
  PostParamBlock(mainWindow, UM_VOICE_KEY_DOWN, kind, static_cast<os::Lparam>(session));
}

void ToggleVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind) {
  if (VoiceSessionRunning(config)) {
    StopVoiceSession(config, mainWindow);
    return;
  }
  StartVoiceSession(config, mainWindow, kind);
}
