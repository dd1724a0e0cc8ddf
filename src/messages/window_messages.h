// The program's window messages: every WM_USER-based number, the heap
// records that travel with them and the code tables those records carry.
//
// A message is identified by its number together with its target window:
// the same number may mean different things at different windows.
//
// Ownership: a MessageParamBlock or TrayMenuCommand posted as wParam belongs
// to the receiver from the moment PostMessageW succeeds; the receiver takes
// it with TakeParamBlock / TakeTrayMenuCommand, whose owner frees it on every
// path, and a block lost with a destroyed window is freed through the
// window system's drop notice. Texts passed with SendMessageW stay owned by
// the sender.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "messages/voice_mode.h"
#include "os/window_system.h"

// ---- target windows ----------------------------------------------------------

inline constexpr const wchar_t* kMainWindowClass = L"Talvex";
inline constexpr const wchar_t* kMainWindowTitle = L"TalvexMain";
inline constexpr const wchar_t* kSettingsWindowClass = L"NorbrookMouse";

// The main window found by its class alone; null when it does not exist.
os::WindowHandle FindMainWindow();
// The settings window found by its class alone; null when it does not exist.
os::WindowHandle FindSettingsWindow();

// ---- message numbers ---------------------------------------------------------

// Handled by the main window.
inline constexpr unsigned UM_TRAY_ICON = os::WM_USER + 1;
inline constexpr unsigned UM_RECORDING_ENDED = os::WM_USER + 100;
inline constexpr unsigned UM_RECEIVER_RECORDING_ENDED = os::WM_USER + 111;
inline constexpr unsigned UM_TRAY_MENU_COMMAND = os::WM_USER + 200;
inline constexpr unsigned UM_SHOW_TIP_TEXT = os::WM_USER + 400;
inline constexpr unsigned UM_VOICE_KEY_DOWN = os::WM_USER + 500;
inline constexpr unsigned UM_VOICE_KEY_UP = os::WM_USER + 501;
inline constexpr unsigned UM_WORD_CAPTURE_SWITCH = os::WM_USER + 505;
inline constexpr unsigned UM_DEVICE_STATE = os::WM_USER + 507;
inline constexpr unsigned UM_SCREEN_TRANS_SWITCH = os::WM_USER + 512;
inline constexpr unsigned UM_SHOW_SCREEN_CAPTURE = os::WM_USER + 529;
inline constexpr unsigned UM_OCR_RESULT = os::WM_USER + 620;
inline constexpr unsigned UM_ENGINE_RESULT = os::WM_USER + 622;
inline constexpr unsigned UM_ENGINE_STOPPED = os::WM_USER + 623;
inline constexpr unsigned UM_KEY_CONFIG_RELOAD = os::WM_USER + 650;
inline constexpr unsigned UM_KEY_CONFIG_CHANGED = os::WM_USER + 652;
inline constexpr unsigned UM_USE_XF_ENGINE = os::WM_USER + 701;
inline constexpr unsigned UM_USE_WS_ENGINE = os::WM_USER + 703;
inline constexpr unsigned UM_MOUSE_OTA_START_ACK = os::WM_USER + 800;
inline constexpr unsigned UM_MOUSE_OTA_DATA_ACK = os::WM_USER + 801;
inline constexpr unsigned UM_MOUSE_OTA_DATA_DONE = os::WM_USER + 802;
inline constexpr unsigned UM_MOUSE_OTA_CANCEL = os::WM_USER + 803;
inline constexpr unsigned UM_RECEIVER_OTA_START_ACK = os::WM_USER + 805;
inline constexpr unsigned UM_RECEIVER_OTA_DATA_ACK = os::WM_USER + 806;
inline constexpr unsigned UM_INSTALL_INPUT_HOOKS = os::WM_USER + 900;
inline constexpr unsigned UM_INSTALLED_APPS_READY = os::WM_USER + 910;
inline constexpr unsigned UM_RECOGNITION_LANGUAGE_CHANGED = os::WM_USER + 1234;
inline constexpr unsigned UM_RESTART_RECEIVER_READER = os::WM_USER + 1247;
inline constexpr unsigned UM_RESTART_APP = os::WM_USER + 1248;
inline constexpr unsigned UM_USER_WORDS_UPDATED = os::WM_USER + 2222;

// Handled by the settings window.
inline constexpr unsigned UM_AUTO_START_SWITCH = os::WM_USER + 511;
inline constexpr unsigned UM_SET_KEY_CONFIG_CHANGED = os::WM_USER + 525;
inline constexpr unsigned UM_SET_MODEL_INFO_LOADED = os::WM_USER + 526;
inline constexpr unsigned UM_SET_LANGUAGES_LOADED = os::WM_USER + 527;
inline constexpr unsigned UM_SET_MEMBER_INFO = os::WM_USER + 528;  // the window takes no action on it
inline constexpr unsigned UM_SET_DPI_CHANGED = os::WM_USER + 530;
inline constexpr unsigned UM_SET_BATTERY_STATE = os::WM_USER + 531;
inline constexpr unsigned UM_SET_SERVER_STATE = os::WM_USER + 532;
inline constexpr unsigned UM_SET_SELECT_TAB = os::WM_USER + 621;
inline constexpr unsigned UM_MOUSE_OTA_FINISHED = os::WM_USER + 804;
inline constexpr unsigned UM_RECEIVER_OTA_FINISHED = os::WM_USER + 809;
inline constexpr unsigned UM_MOUSE_OTA_PROGRESS = os::WM_USER + 810;
inline constexpr unsigned UM_RECEIVER_OTA_PROGRESS = os::WM_USER + 811;
inline constexpr unsigned UM_SET_CONNECTION_STATE = os::WM_USER + 1000;
inline constexpr unsigned UM_SET_COMMANDS_CHANGED = os::WM_USER + 1239;
inline constexpr unsigned UM_SET_RECOGNITION_LANGUAGES = os::WM_USER + 1241;
inline constexpr unsigned UM_SET_TRANSLATION_LANGUAGES = os::WM_USER + 1242;
inline constexpr unsigned UM_SET_MIC_OPENED = os::WM_USER + 1243;
inline constexpr unsigned UM_SET_MIC_CLOSED = os::WM_USER + 1244;
inline constexpr unsigned UM_SET_CAPTURE_DEVICES = os::WM_USER + 1245;
inline constexpr unsigned UM_SET_KEY_SELECTION_FIRST = os::WM_USER + 4000;  // to +4004
inline constexpr unsigned UM_SET_KEY_SELECTION_LAST = os::WM_USER + 4004;

// Posted or sent by other windows to themselves.
inline constexpr unsigned UM_SEARCH_WND_TIMEOUT = os::WM_USER + 502;
inline constexpr unsigned UM_TRANS_WND_TIMEOUT = os::WM_USER + 503;
inline constexpr unsigned UM_TIP_WND_TIMEOUT = os::WM_USER + 504;
inline constexpr unsigned UM_LANGUAGES_CHANGED = os::WM_USER + 509;
inline constexpr unsigned UM_TRANSLATION_RESULT = os::WM_USER + 1234;  // at the translation and tip windows

// Posted to a voice tip by another thread: one of the tip's operations, to
// run on the tip's own thread (wParam: the call, owned by the receiver).
inline constexpr unsigned UM_TIP_RUN_CALL = os::WM_USER + 0x7000;

// ---- code tables ---------------------------------------------------------------

// Code of UM_VOICE_KEY_DOWN.
enum VoiceKeyKind : std::int32_t {
  kVoiceKeyTyping = 1,
  kVoiceKeyCommand = 2,
  kVoiceKeyTranslation = 3,
  kVoiceKeyAiChat = 4,
};

// The VoiceMode the main window sets for a key kind (typing 0 ... AI chat 3);
// -1 for a code that is not a key kind.
int VoiceModeForKeyKind(std::int32_t kind);

// Code of UM_WORD_CAPTURE_SWITCH, UM_AUTO_START_SWITCH, UM_SCREEN_TRANS_SWITCH.
inline constexpr std::int32_t kSwitchOn = 1;
inline constexpr std::int32_t kSwitchOff = 2;

// The one code of UM_SHOW_TIP_TEXT that is acted on: the network-error tip.
inline constexpr std::int32_t kShowNetworkErrorTip = 4;

// Code of UM_DEVICE_STATE.
enum DeviceStateEvent : std::int32_t {
  SessionClosed = 0,
  DeviceReady = 1,
  PresentationKey = 2,
  PenKeyDown = 3,
  PenKeyUp = 4,
  VoiceKeyStyleToggle = 5,
  RebuildDrawingOverlay = 6,
  ModeKey = 10,
  DeviceDisconnected = 12,
  DeviceInfoUpdated = 13,
  MouseNotLinked = 20,
  BluetoothLost = 50,
};

// ---- heap records --------------------------------------------------------------

// The zero-filled block that carries a code as wParam. Only the code is read.
struct MessageParamBlock {
  std::int32_t code = 0;
  std::byte reserved[524] = {};
};
static_assert(sizeof(MessageParamBlock) == 528);

// The record of UM_TRAY_MENU_COMMAND. The item name is a NUL-terminated
// UTF-16 text of at most 255 code units.
struct TrayMenuCommand {
  std::int32_t kind = 0;  // 0 a menu item was clicked, 1 an option was toggled
  char16_t itemName[256] = {};
  std::uint8_t selected = 0;  // the option's new state for kind 1

  void SetItemName(const std::wstring& name);
  std::wstring ItemName() const;
};

struct ParamBlockDeleter {
  void operator()(MessageParamBlock* block) const { delete block; }
};
struct TrayMenuCommandDeleter {
  void operator()(TrayMenuCommand* command) const { delete command; }
};
using ParamBlockPtr = std::unique_ptr<MessageParamBlock, ParamBlockDeleter>;
using TrayMenuCommandPtr = std::unique_ptr<TrayMenuCommand, TrayMenuCommandDeleter>;

// A new zeroed block holding the code.
ParamBlockPtr MakeParamBlock(std::int32_t code);

// Posts a new block with the code to the window. When the post fails (no
// such window) the block is freed here and false is returned; when the
// window goes away before it handles the message, the block is freed then.
bool PostParamBlock(os::WindowHandle window, unsigned message, std::int32_t code, os::Lparam lParam = 0);
// Posts a tray-menu record; freed here when the post fails.
bool PostTrayMenuCommand(os::WindowHandle window, TrayMenuCommandPtr command);

// Takes ownership of a block received as wParam (null stays null). The
// receiver reads the code and lets the pointer free the block, whatever path
// the handler then takes.
ParamBlockPtr TakeParamBlock(os::Wparam wParam);
TrayMenuCommandPtr TakeTrayMenuCommand(os::Wparam wParam);

// Frees the received block and posts a fresh block with the same code under
// the same message number to the target (the main window's forwards to the
// settings window). False when there was no block or the post failed.
bool ForwardParamBlock(os::Wparam wParam, os::WindowHandle target, unsigned message);
