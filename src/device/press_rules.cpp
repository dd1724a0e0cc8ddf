#include "device/press_rules.h"

#include <array>
#include <string_view>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/voice_keys.h"

namespace {

constexpr int kRepeatDeleteMs = 100;

struct KeyCodeRow {
  std::uint8_t code;
  const wchar_t* key;
  PressEvent event;
  bool teLinkOnly;
};

constexpr std::array<KeyCodeRow, 19> kKeyCodes = {{
    {0x33, L"voice_key", PressEvent::Short, false},
    {0x37, L"voice_key", PressEvent::LongDown, false},
    {0x38, L"voice_key", PressEvent::LongUp, false},
    {0x40, L"voice_key", PressEvent::Double, false},
    {0x35, L"search_key", PressEvent::Short, false},
    {0x31, L"search_key", PressEvent::LongDown, false},
    {0x32, L"search_key", PressEvent::LongUp, false},
    {0x41, L"search_key", PressEvent::Double, false},
    {0x46, L"M_key", PressEvent::Short, false},
    {0x48, L"M_key", PressEvent::LongDown, false},
    {0x49, L"M_key", PressEvent::LongUp, false},
    {0x47, L"M_key", PressEvent::Double, false},
    {0x42, L"translate_key", PressEvent::Short, false},
    {0x44, L"translate_key", PressEvent::LongDown, false},
    {0x45, L"translate_key", PressEvent::LongUp, false},
    {0x43, L"translate_key", PressEvent::Double, false},
    {0x50, L"AI_key", PressEvent::Short, true},
    {0x52, L"AI_key", PressEvent::LongDown, true},
    {0x53, L"AI_key", PressEvent::LongUp, true},
}};

// Frame keys 1 to 5.
constexpr std::array<const wchar_t*, 5> kFrameKeys = {L"voice_key", L"search_key", L"translate_key", L"M_key",
                                                      L"AI_key"};
constexpr std::uint8_t kLastFrameSequence = 11;

constexpr std::array<std::wstring_view, 5> OpenActionSet = {L"Action_SK", L"Action_FT", L"Action_OFJ",
                                                            L"Action_OF", L"Action_OW"};
// For "AI_key" on the TeLink receiver "Action_GPT" belongs to it too.
constexpr std::array<std::wstring_view, 4> VoiceActionSet = {L"Action_VI_VT", L"Action_VS", L"Action_VI",
                                                             L"Action_VT"};

template <std::size_t N>
bool Contains(const std::array<std::wstring_view, N>& set, const std::wstring& action) {
  for (std::wstring_view name : set) {
    if (name == action) return true;
  }
  return false;
}

bool InVoiceActionSet(const std::wstring& key, const std::wstring& action, ReceiverKind receiver) {
  if (Contains(VoiceActionSet, action)) return true;
  return receiver == ReceiverKind::TeLink && key == L"AI_key" && action == L"Action_GPT";
}

bool SessionRuns() { return VoiceSessionRunning(*CAppConfig::Instance()); }

void HandleLongDown(CModelConfig& model, const std::wstring& key, PressSource source) {
  if (source == PressSource::Code && model.GetKeyAction(key, L"lk") == L"DEL_OPT") {
    model.StartRepeatDelete(kRepeatDeleteMs);
    return;
  }
  model.ExecuteKeyAction(key, L"lk");
}

void HandleLongUp(CModelConfig& model, const std::wstring& key, PressSource source, ReceiverKind receiver) {
  const std::wstring action = model.GetKeyAction(key, L"lk");
  if (source == PressSource::Code && action == L"DEL_OPT") {
    model.StopRepeatDelete();
    return;
  }
  if (receiver == ReceiverKind::TeLink && Contains(OpenActionSet, action)) return;
  // A release while no session runs must not start one.
  if (!SessionRuns() && InVoiceActionSet(key, action, receiver)) return;
  model.ExecuteKeyAction(key, L"lk");
}

// Only the voice-switching assignments have a double press.
void HandleDouble(CModelConfig& model, const std::wstring& key) {
  const std::wstring shortAction = model.GetKeyAction(key, L"sk");
  const std::wstring longAction = model.GetKeyAction(key, L"lk");
  const std::wstring doubleAction = model.GetKeyAction(key, L"dk");
  if (doubleAction == L"Action_VI_VT_CHANGE" || shortAction == L"Action_VI_VT" ||
      longAction == L"Action_VI_VT")
    model.ExecuteKeyAction(key, L"dk");
}

}  // namespace

std::optional<KeyPress> ReceiverKeyCode(ReceiverKind receiver, std::uint8_t code) {
  for (const KeyCodeRow& row : kKeyCodes) {
    if (row.code != code) continue;
    if (row.teLinkOnly && receiver != ReceiverKind::TeLink) return std::nullopt;
    return KeyPress{row.key, row.event};
  }
  return std::nullopt;
}

std::optional<KeyPress> TeLinkKeyEvent(std::uint8_t key, std::uint8_t pressEvent, std::uint8_t sequence) {
  if (sequence > kLastFrameSequence || key < 1 || key > kFrameKeys.size()) return std::nullopt;
  const wchar_t* name = kFrameKeys[key - 1];
  switch (pressEvent) {
    case 1: return KeyPress{name, PressEvent::Short};
    case 3: return KeyPress{name, PressEvent::LongDown};
    case 4: return KeyPress{name, PressEvent::LongUp};
    default: return std::nullopt;
  }
}

void HandlePressEvent(const std::wstring& key, PressEvent event, PressSource source, ReceiverKind receiver) {
  CModelConfig& model = *CModelConfig::Instance();
  switch (event) {
    case PressEvent::Short: model.ExecuteKeyAction(key, L"sk"); break;
    case PressEvent::LongDown: HandleLongDown(model, key, source); break;
    case PressEvent::LongUp: HandleLongUp(model, key, source, receiver); break;
    case PressEvent::Double: HandleDouble(model, key); break;
  }
}
