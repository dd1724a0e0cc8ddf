#include "messages/window_messages.h"

#include <algorithm>

#include "os/codepage.h"

os::WindowHandle FindMainWindow() { return os::FindWindowW(kMainWindowClass, nullptr); }

os::WindowHandle FindSettingsWindow() { return os::FindWindowW(kSettingsWindowClass, nullptr); }

int VoiceModeForKeyKind(std::int32_t kind) {
  switch (kind) {
    case kVoiceKeyTyping: return kVoiceModeTyping;
    case kVoiceKeyCommand: return kVoiceModeCommand;
    case kVoiceKeyTranslation: return kVoiceModeTranslation;
    case kVoiceKeyAiChat: return kVoiceModeAiChat;
    default: return -1;
  }
}

void TrayMenuCommand::SetItemName(const std::wstring& name) {
  std::u16string units = os::ToUtf16(name);
  constexpr std::size_t kMaxUnits = sizeof(itemName) / sizeof(itemName[0]) - 1;
  if (units.size() > kMaxUnits) {
    units.resize(kMaxUnits);
    // Never leave half of a surrogate pair at the cut.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  }
  std::fill(std::begin(itemName), std::end(itemName), u'\0');
  std::copy(units.begin(), units.end(), itemName);
}

std::wstring TrayMenuCommand::ItemName() const {
  std::size_t length = 0;
  while (length < sizeof(itemName) / sizeof(itemName[0]) && itemName[length] != u'\0') ++length;
  return os::FromUtf16(std::u16string_view(itemName, length));
}

ParamBlockPtr MakeParamBlock(std::int32_t code) {
  ParamBlockPtr block(new MessageParamBlock());
  block->code = code;
  return block;
}

namespace {

// Posts a heap record as wParam. From a successful post on the receiver owns
// it; a message lost with its window frees it through the drop notice.
template <typename Record, typename Deleter>
bool PostRecord(os::WindowHandle window, unsigned message, std::unique_ptr<Record, Deleter> record,
                os::Lparam lParam = 0) {
  Record* raw = record.get();
  if (!os::PostMessageW(window, message, reinterpret_cast<os::Wparam>(raw), lParam, [raw] { Deleter()(raw); })) {
    return false;  // record frees the block here
  }
  record.release();
  return true;
}

}  // namespace

bool PostParamBlock(os::WindowHandle window, unsigned message, std::int32_t code, os::Lparam lParam) {
  return PostRecord(window, message, MakeParamBlock(code), lParam);
}

bool PostTrayMenuCommand(os::WindowHandle window, TrayMenuCommandPtr command) {
  return PostRecord(window, UM_TRAY_MENU_COMMAND, std::move(command));
}

ParamBlockPtr TakeParamBlock(os::Wparam wParam) {
  return ParamBlockPtr(reinterpret_cast<MessageParamBlock*>(wParam));
}

TrayMenuCommandPtr TakeTrayMenuCommand(os::Wparam wParam) {
  return TrayMenuCommandPtr(reinterpret_cast<TrayMenuCommand*>(wParam));
}

bool ForwardParamBlock(os::Wparam wParam, os::WindowHandle target, unsigned message) {
  ParamBlockPtr received = TakeParamBlock(wParam);
  if (!received) return false;
  const std::int32_t code = received->code;
  received.reset();
  return PostParamBlock(target, message, code);
}
