#include "device/voice_keys.h"

#include "config/app_config.h"
#include "messages/window_messages.h"

bool VoiceSessionRunning(const CAppConfig& config) { return config.m_voiceIdle.load() == 0; }

void StopVoiceSession(CAppConfig& config, os::WindowHandle mainWindow) {
  config.SetMicrophone(false);
  os::PostMessageW(mainWindow, UM_VOICE_KEY_UP, 0, 0);
}

void StartVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind) {
  if (!config.CheckPreviousSession()) return;
  config.SetMicrophone(true);
  PostParamBlock(mainWindow, UM_VOICE_KEY_DOWN, kind);
}

void ToggleVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind) {
  if (VoiceSessionRunning(config)) {
    StopVoiceSession(config, mainWindow);
    return;
  }
  StartVoiceSession(config, mainWindow, kind);
}
