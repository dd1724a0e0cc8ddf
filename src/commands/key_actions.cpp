// The key-action executor: the one place where an action name assigned to a
// mouse key becomes an effect on the desktop (CModelConfig::ExecuteKeyAction
// looks the action up and hands it here). It runs on whichever thread
// reports the key (a device reader or the UI thread) and never waits for the
// effects it causes: session changes go to the main window as posted
// messages, keys are injected, chords are typed by the mouse itself.
#include "commands/key_actions.h"

#include "commands/web_signing.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/voice_keys.h"
#include "device/command_frames.h"
#include "device/device_timers.h"
#include "device/supported_devices.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "os/input.h"
#include "os/seam.h"
#include "os/shell.h"
#include "os/window_system.h"

namespace {

// ---- messages to the main window --------------------------------------------

// A message without parameters; a missing window gets nothing.
void Post(os::WindowHandle window, unsigned message) { os::PostMessageW(window, message, 0, 0); }

// ---- voice sessions ----------------------------------------------------------

// A translation starts only once the previous session has fully ended; the
// attempt uses up that guard whether or not the start is refused.
void StartTranslationOnceEnded(CAppConfig& config, os::WindowHandle main) {
  if (!config.m_sessionEnded.load()) return;
  StartVoiceSession(config, main, kVoiceKeyTranslation);
  config.m_sessionEnded = false;
}

void VoiceTranslation(CAppConfig& config, os::WindowHandle main) {
  if (VoiceSessionRunning(config)) {
    StopVoiceSession(config, main);
    return;
  }
  StartTranslationOnceEnded(config, main);
}

// m_voiceKeyStyle: 0 voice input, 1 voice translation.
void VoiceInputOrTranslation(CAppConfig& config, os::WindowHandle main) {
  if (VoiceSessionRunning(config)) {
    StopVoiceSession(config, main);
    return;
  }
  const int style = config.m_voiceKeyStyle.load();
  if (style == 0) {
    StartVoiceSession(config, main, kVoiceKeyTyping);
  } else if (style == 1) {
    StartTranslationOnceEnded(config, main);
  }
}

void SwitchVoiceInputOrTranslation(CAppConfig& config, os::WindowHandle main) {
  config.m_sessionEnded = true;
  PostParamBlock(main, UM_DEVICE_STATE, VoiceKeyStyleToggle);
}

// ---- keys ----------------------------------------------------------------------

void KeyDown(unsigned vk) { os::KeybdEvent(vk & 0xFF, 0, 0); }
void KeyUp(unsigned vk) { os::KeybdEvent(vk & 0xFF, 0, os::KEYEVENTF_KEYUP); }

void ShowDesktop() {
  KeyDown(os::VK_LWIN);
  KeyDown('D');
  KeyUp(os::VK_LWIN);
  KeyUp('D');
}

void PressKey(unsigned vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void SwitchTask() {
  KeyDown(os::VK_LMENU);
  PressKey(os::VK_TAB);
  PressKey(os::VK_TAB);
  KeyUp(os::VK_LMENU);
}

// A decimal number read the way the C runtime's integer reader does: leading
// blanks, an optional sign, then digits up to the first other character; no
// digits give 0, and a value beyond the int range is clamped.
int LeadingDecimal(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = std::min<long long>(value * 10 + (text[i] - L'0'), static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void PressWithModifier(unsigned modifier, unsigned vk) {
  KeyDown(modifier);
  KeyDown(vk);
  KeyUp(modifier);
  KeyUp(vk);
}

// "code" presses the key; "flags|code" presses it with Ctrl (bit 0) or, else,
// Alt (bit 2); anything else presses nothing.
void PressShortcut(const std::wstring& parameter) {
  const std::vector<CDuiString> fields = SplitDuiString(CDuiString(parameter), CDuiString(L"|"));
  if (fields.size() == 1) {
    PressKey(static_cast<unsigned>(LeadingDecimal(fields[0].str())));
  } else if (fields.size() == 2) {
    const int flags = LeadingDecimal(fields[0].str());
    const auto vk = static_cast<unsigned>(LeadingDecimal(fields[1].str()));
    if ((flags & 1) != 0) {
      PressWithModifier(os::VK_CONTROL, vk);
    } else if ((flags & 4) != 0) {
      PressWithModifier(os::VK_MENU, vk);
    }
  }
}

// ---- chords the mouse types -----------------------------------------------------

constexpr int kHidLeftCtrl = kPasteChord.modifier;
constexpr int kHidLeftAlt = 0x04;
constexpr int kHidLeftGui = 0x08;

using Chord = HidKeyChord;

const std::map<std::wstring, Chord>& DeviceChords() {
  static const std::map<std::wstring, Chord> chords = {
      {L"Action_LockScreen", {kHidLeftGui, 0x0F}},  // Windows key + L
      {L"Action_back", {kHidLeftAlt, 0x50}},        // Alt + Left arrow
      {L"Action_forward", {kHidLeftAlt, 0x4F}},     // Alt + Right arrow
      {L"Action_paste", kPasteChord},               // Ctrl + V
      {L"Action_copy", {kHidLeftCtrl, 0x06}},       // Ctrl + C
  };
  return chords;
}

// Puts the text on the clipboard and has the mouse type Ctrl + V. Nothing is
// pasted when the clipboard cannot be taken.
void PasteText(CAppConfig& config, const std::wstring& text) {
  if (os::SetClipboardText(text)) config.SendKeyChord(kPasteChord.modifier, kPasteChord.usage);
}

// ---- shell -------------------------------------------------------------------------

void OpenWithShell(const std::wstring& target) {
  if (!target.empty()) os::ShellOpen(target);  // a target that cannot be opened fails silently
}

void OpenWebPage(CAppConfig& config, const std::wstring& address) {
  if (address.empty()) return;
  OpenWithShell(
      SignWebAddress(address, config.GetSn(), os::GetClock().UnixSeconds(), ReadWebSigningSettings()));
}

// ---- DPI ---------------------------------------------------------------------------

void NextDpi(CAppConfig& config) {
  const std::string next =
      NextDpiLevel(config.m_modelIndex.load(), config.m_deviceFamily.load(), config.GetMouseDpi());
  if (next.empty()) return;
  config.SetMouseDpi(next);
  config.SetMouseDpi(DeviceDpiLevel{next});
  Post(FindSettingsWindow(), UM_SET_DPI_CHANGED);
}

// The single-digit level one step up from first to last, wrapping to first;
// empty for a level outside that range.
std::string CycleLevel(const std::string& level, char first, char last) {
  if (level.size() != 1 || level[0] < first || level[0] > last) return {};
  return std::string(1, level[0] == last ? first : static_cast<char>(level[0] + 1));
}

}  // namespace

// ---- standalone helpers --------------------------------------------------------------

void RepeatDeleteTimerProc(os::WindowHandle, unsigned, std::uintptr_t, std::uint32_t) {
  KeyDown(os::VK_BACK);
}

std::string NextDpiLevel(int modelIndex, int deviceFamily, const std::string& level) {
  switch (modelIndex) {
    case 0:
    case 1:
    case 2: return CycleLevel(level, '0', '4');
    case 3:
    case 5:
      if (deviceFamily == FamilyTeLinkReceiver || deviceFamily == FamilyTeLinkBluetooth) {
        return CycleLevel(level, '1', '4');
      }
      return CycleLevel(level, '0', '3');
    case 4:
    case 8: {
      const std::string next = CycleLevel(level, '0', '2');
      return next.empty() ? "2" : next;
    }
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16: return CycleLevel(level, '1', '5');
    case 14:
    case 17:
    case 18:
    case 19: return CycleLevel(level, '1', '6');
    case 15: return CycleLevel(level, '1', '7');
    default: return {};
  }
}

// ---- the executor ------------------------------------------------------------------

// The poll is stopped for the pause and started afresh after it.
void KeyActionExecutor::RequestKeyConfiguration() {
  StopDeviceTimer110();
  os::Sleep(std::chrono::milliseconds(20));
  StartDeviceTimer110(1000);
}

void KeyActionExecutor::RunKeyAction(const std::wstring& action, const std::wstring& parameter) {
  CAppConfig& config = *CAppConfig::Instance();
  const os::WindowHandle main = FindMainWindow();

  if (action == L"Action_VI") {
    ToggleVoiceSession(config, main, kVoiceKeyTyping);
  } else if (action == L"Action_VT") {
    VoiceTranslation(config, main);
  } else if (action == L"Action_VI_VT") {
    VoiceInputOrTranslation(config, main);
  } else if (action == L"Action_VI_VT_CHANGE") {
    SwitchVoiceInputOrTranslation(config, main);
  } else if (action == L"Action_VS") {
    ToggleVoiceSession(config, main, kVoiceKeyCommand);
  } else if (action == L"Action_GPT") {
    ToggleVoiceSession(config, main, kVoiceKeyAiChat);
  } else if (action == L"Action_OF" || action == L"Action_OFJ") {
    OpenWithShell(parameter);
  } else if (action == L"Action_GetWord_Trans") {
    GetFeatureWindows().SearchSelection();
  } else if (action == L"Action_OM_AI") {
    GetFeatureWindows().SendChatText(L"", true);
  } else if (action == L"Action_OW") {
    OpenWebPage(config, parameter);
  } else if (action == L"GO_HOME") {
    ShowDesktop();
  } else if (action == L"DEL_OPT") {
    PressKey(os::VK_BACK);
  } else if (action == L"Action_ENTER") {
    PressKey(os::VK_RETURN);
  } else if (action == L"Action_ST") {
    Post(main, UM_SHOW_SCREEN_CAPTURE);
  } else if (action == L"Action_FT") {
    PasteText(config, parameter);
  } else if (action == L"Action_SK") {
    PressShortcut(parameter);
  } else if (action == L"Action_W_TAB") {
    SwitchTask();
  } else if (action == L"Action_DPI") {
    NextDpi(config);
  } else if (const auto chord = DeviceChords().find(action); chord != DeviceChords().end()) {
    config.SendKeyChord(chord->second.modifier, chord->second.usage);
  }
  // "Action_NO", the empty name and every other name do nothing.
}

void KeyActionExecutor::StartRepeatDelete(int periodMs) {
  const os::WindowHandle main = FindMainWindow();
  if (main == nullptr || periodMs < 0) return;
  os::SetTimer(main, kRepeatDeleteTimerId, static_cast<unsigned>(periodMs), RepeatDeleteTimerProc);
}

void KeyActionExecutor::StopRepeatDelete() {
  KeyUp(os::VK_BACK);
  if (const os::WindowHandle main = FindMainWindow()) os::KillTimer(main, kRepeatDeleteTimerId);
}

IKeyActionExecutor& TheKeyActionExecutor() {
  static KeyActionExecutor executor;
  return executor;
}

namespace {

class NoFeatureWindows final : public IFeatureWindows {
 public:
  void SearchSelection() override {}
  void SendChatText(const std::wstring&, bool) override {}
};

IFeatureWindows& DefaultFeatureWindows() {
  static NoFeatureWindows none;
  return none;
}

os::Seam<IFeatureWindows> g_featureWindows(DefaultFeatureWindows);

}  // namespace

IFeatureWindows& GetFeatureWindows() { return g_featureWindows.Get(); }
IFeatureWindows* InstallFeatureWindows(IFeatureWindows* windows) { return g_featureWindows.Install(windows); }
