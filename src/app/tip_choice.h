// Which tip window a voice session speaks through: the smart tip (texts at
// the caret) or the voice tip (the icon animation). Each step of a session
// decides by its own rule and the rules differ on purpose, so each has its
// own name here instead of being written out where it is used.
#pragma once

#include "app/input_hooks.h"
#include "app/main_wnd.h"
#include "config/app_config.h"
#include "messages/voice_mode.h"

// What the rules look at, read once per decision.
struct TipContext {
  int voiceMode = kVoiceModeTyping;
  int languageFamily = 2;
  bool chatInFront = false;  // the chat window is the foreground window
  bool model209 = false;     // the mouse is model "209"
};

inline TipContext CurrentTipContext() {
  CAppConfig* config = CAppConfig::Instance();
  TipContext context;
  context.voiceMode = config->m_voiceMode;
  context.languageFamily = config->GetLanguageFamily();
  context.chatInFront = IsChatWindowForeground();
  context.model209 = IsMouseModel209();
  return context;
}

// A typing session's look at key down and the tip its start tip shows in.
constexpr bool TypingSessionUsesSmartTip(const TipContext& c) {
  return c.languageFamily == 1 || (c.chatInFront && c.model209);
}

// The listening animation of a result the hub takes at once (the text results).
constexpr bool ImmediateResultUsesSmartTip(const TipContext& c) {
  return c.voiceMode != kVoiceModeTyping || c.languageFamily == 1 || c.chatInFront;
}

// The listening animation of a result taken from the pacing queue (the JSON results).
constexpr bool QueuedResultUsesSmartTip(const TipContext& c) {
  return c.voiceMode != kVoiceModeTyping || (c.chatInFront && c.model209);
}

// The speaking animation the engine's result callback starts, and the tip
// the typing steps report in.
constexpr bool SessionResultUsesSmartTip(const TipContext& c) {
  return c.voiceMode != kVoiceModeTyping || c.languageFamily == 1 || (c.chatInFront && c.model209);
}
