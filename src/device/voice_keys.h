// How a key or hot key starts and stops a voice session: the microphone is
// opened or closed on the device and the main window is told with the
// voice-key messages. The device's key codes, the key actions and the hot
// keys all toggle a session this one way.
#pragma once

#include <cstdint>

#include "os/window_handle.h"

class CAppConfig;

// Voice sessions are numbered when their key down is sent, not when the main
// window gets round to it: the microphone opens and results start coming at
// once, and they must count as the new session's even while the main window
// is still busy with the previous one. Never 0; wraps after 2^32 presses.
std::uint32_t NextVoiceSessionNumber();
// The number of the newest key down sent; what results are stamped with.
std::uint32_t LatestVoiceSessionNumber();

// A session is running from the accepted key down until key up.
bool VoiceSessionRunning(const CAppConfig& config);

// Closes the microphone and posts UM_VOICE_KEY_UP.
void StopVoiceSession(CAppConfig& config, os::WindowHandle mainWindow);

// Unless an earlier online session is still closing (CheckPreviousSession
// shows its own tip then): numbers the session, opens the microphone and
// posts UM_VOICE_KEY_DOWN with the key kind and the number in lParam.
void StartVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind);

// Stops a running session, else starts one of the kind.
void ToggleVoiceSession(CAppConfig& config, os::WindowHandle mainWindow, std::int32_t kind);
