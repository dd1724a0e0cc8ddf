// The key dispatch entries: key codes and TeLink key-event frames go to the
// press rules; the family-2 receiver's presentation, pen, mode and voice
// codes become window messages. Only the two entries are public here, so a
// test that records them in place of this file links without it.
#include "device/report_dispatch.h"

#include <cstdint>

#include "messages/window_messages.h"
#include "config/app_config.h"
#include "device/voice_keys.h"
#include "device/device_replies.h"
#include "device/press_rules.h"
#include "os/seam.h"

namespace {

// The kind of voice session a toggle starts in the cycle mode; the code's
// own kind for a mode outside the cycle.
std::int32_t ToggleKind(int cycleMode, std::int32_t defaultKind) {
  switch (cycleMode) {
    case 0: return kVoiceKeyTyping;
    case 1: return kVoiceKeyTranslation;
    case 2: return kVoiceKeyCommand;
    default: return defaultKind;
  }
}

void ToggleVoice(os::WindowHandle mainWindow, std::int32_t defaultKind) {
  CAppConfig& config = *CAppConfig::Instance();
  ToggleVoiceSession(config, mainWindow, ToggleKind(config.m_cycleMode.load(), defaultKind));
}

void DispatchFamily2Event(os::WindowHandle mainWindow, std::uint8_t code) {
  switch (code) {
    case 0x90:
    case 0x91: PostDeviceState(mainWindow, PresentationKey); break;
    case 0x92: PostDeviceState(mainWindow, PenKeyDown); break;
    case 0x93: PostDeviceState(mainWindow, PenKeyUp); break;
    case 0x9B: PostDeviceState(mainWindow, ModeKey); break;
    case 0x9A: ToggleVoice(mainWindow, kVoiceKeyTyping); break;
    case 0x9C: ToggleVoice(mainWindow, kVoiceKeyTranslation); break;
    case 0x9D: StopVoiceSession(*CAppConfig::Instance(), mainWindow); break;
    default: break;
  }
}

}  // namespace

namespace {

// The press rules over the key configuration.
class PressRuleDispatch final : public IKeyDispatch {
 public:
  void DispatchReceiverCode(os::WindowHandle mainWindow, ReceiverKind receiver, std::uint8_t code) override;
  void DispatchTeLinkKeyEvent(os::WindowHandle mainWindow, std::uint8_t key, std::uint8_t pressEvent,
                              std::uint8_t sequence) override;
};

IKeyDispatch& DefaultKeyDispatch() {
  static PressRuleDispatch dispatch;
  return dispatch;
}

os::Seam<IKeyDispatch> g_keyDispatch(DefaultKeyDispatch);

}  // namespace

void PressRuleDispatch::DispatchReceiverCode(os::WindowHandle mainWindow, ReceiverKind receiver,
                                             std::uint8_t code) {
  if (const std::optional<KeyPress> press = ReceiverKeyCode(receiver, code)) {
    HandlePressEvent(press->key, press->event, PressSource::Code, receiver);
    return;
  }
  if (receiver == ReceiverKind::Family2) DispatchFamily2Event(mainWindow, code);
}

void PressRuleDispatch::DispatchTeLinkKeyEvent(os::WindowHandle, std::uint8_t key, std::uint8_t pressEvent,
                            std::uint8_t sequence) {
  if (const std::optional<KeyPress> press = TeLinkKeyEvent(key, pressEvent, sequence))
    HandlePressEvent(press->key, press->event, PressSource::KeyEventFrame, ReceiverKind::TeLink);
}

IKeyDispatch& GetKeyDispatch() { return g_keyDispatch.Get(); }
IKeyDispatch* InstallKeyDispatch(IKeyDispatch* dispatch) { return g_keyDispatch.Install(dispatch); }

void DispatchReceiverCode(os::WindowHandle mainWindow, ReceiverKind receiver, std::uint8_t code) {
  GetKeyDispatch().DispatchReceiverCode(mainWindow, receiver, code);
}

void DispatchTeLinkKeyEvent(os::WindowHandle mainWindow, std::uint8_t key, std::uint8_t pressEvent,
                            std::uint8_t sequence) {
  GetKeyDispatch().DispatchTeLinkKeyEvent(mainWindow, key, pressEvent, sequence);
}
