// How a key or hot key starts and stops a voice session: the microphone is
// opened or closed on the device and the main window is told with the
// voice-key messages. The device's key codes, the key actions and the hot
// keys all toggle a session this one way.
#pragma once

#include <cstdint>

#include "os/window_handle.h"

class CAppConfig;

// A session is running from the accepted key down until key up.
bool VoiceSessionRunning(const CAppConfig& config);

// Closes the microphone and posts UM_VOICE_KEY_UP.
void StopVoiceSession(CAppConfig& config, os::WindowHandle mainWindow);

// Unless an earlier online session is still closing (CheckPreviousSession
// shows its own tip then): opens the microphone and posts UM_VOICE_KEY_DOWN
// with the key kind.
void StartVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind);

// Stops a running session, else starts one of the kind.
void ToggleVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind);
