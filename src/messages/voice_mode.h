// What a voice session does with its text. The main window sets it from the
// key kind when a session starts; CAppConfig::m_voiceMode holds it, and every
// result block carries the mode it was made in.
#pragma once

#include <cstdint>

enum VoiceMode : std::int32_t {
  kVoiceModeTyping = 0,
  kVoiceModeCommand = 1,
  kVoiceModeTranslation = 2,
  kVoiceModeAiChat = 3,
};
