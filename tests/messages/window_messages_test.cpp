#include "messages/window_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// A window whose procedure hands every message to a test lambda.
os::WindowHandle MakeWindow(const wchar_t* className, os::WindowProc proc) {
  os::WindowCreateParams params;
  params.className = className;
  params.proc = std::move(proc);
  return os::CreateWindowW(params);
}

os::Lresult Default(os::WindowHandle, unsigned, os::Wparam, os::Lparam) { return 0; }

TEST(MessageParamBlock, IsAZeroedRecordOf528BytesHoldingTheCode) {
  ParamBlockPtr block = MakeParamBlock(13);
  EXPECT_EQ(block->code, 13);
  for (std::byte b : block->reserved) ASSERT_EQ(b, std::byte{0});
}

TEST(MessageParamBlock, ReachesTheReceiverWhichFreesItOnEveryPath) {
  std::vector<std::int32_t> seen;
  const os::WindowHandle main = MakeWindow(kMainWindowClass, [&](os::WindowHandle w, unsigned m, os::Wparam wp,
                                                                  os::Lparam lp) -> os::Lresult {
    if (m != UM_DEVICE_STATE) return Default(w, m, wp, lp);
    const ParamBlockPtr block = TakeParamBlock(wp);  // freed whatever the code
    seen.push_back(block->code);
    if (block->code != DeviceReady) return 0;  // unknown codes: nothing else happens
    return 0;
  });
  // Posted from a worker thread, as the device readers do.
  std::thread reader([&] {
    for (std::int32_t code : {std::int32_t{DeviceReady}, std::int32_t{99}, std::int32_t{DeviceDisconnected}}) {
      EXPECT_TRUE(PostParamBlock(FindMainWindow(), UM_DEVICE_STATE, code));
    }
  });
  reader.join();
  os::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::int32_t>{DeviceReady, 99, DeviceDisconnected}));
  os::DestroyWindow(main);
}

TEST(MessageParamBlock, APostToNoWindowFreesTheBlockAtTheSender) {
  EXPECT_FALSE(PostParamBlock(FindSettingsWindow(), UM_SET_BATTERY_STATE, 1));
  const os::WindowHandle gone = MakeWindow(L"gone", Default);
  os::DestroyWindow(gone);
  EXPECT_FALSE(PostParamBlock(gone, UM_DEVICE_STATE, 1));
  // Nothing leaks: the sanitizer build checks.
}

TEST(MessageParamBlock, ABlockLostWithItsWindowIsStillFreed) {
  const os::WindowHandle main = MakeWindow(kMainWindowClass, Default);
  EXPECT_TRUE(PostParamBlock(main, UM_DEVICE_STATE, DeviceReady));
  auto command = TrayMenuCommandPtr(new TrayMenuCommand());
  EXPECT_TRUE(PostTrayMenuCommand(main, std::move(command)));
  os::DestroyWindow(main);  // before the queue is pumped
  os::RunUntilIdle();
  // The sanitizer build's leak check fails this test if a block leaked.
}

TEST(MessageParamBlock, ForwardingPostsAFreshBlockWithTheSameCode) {
  std::int32_t settingsSaw = 0;
  const os::WindowHandle settings = MakeWindow(kSettingsWindowClass, [&](os::WindowHandle w, unsigned m,
                                                                          os::Wparam wp, os::Lparam lp) {
    if (m == UM_SCREEN_TRANS_SWITCH) settingsSaw = TakeParamBlock(wp)->code;
    return Default(w, m, wp, lp);
  });
  const os::WindowHandle main = MakeWindow(kMainWindowClass, [&](os::WindowHandle w, unsigned m, os::Wparam wp,
                                                                  os::Lparam lp) {
    if (m == UM_SCREEN_TRANS_SWITCH) {
      EXPECT_TRUE(ForwardParamBlock(wp, FindSettingsWindow(), m));
    }
    return Default(w, m, wp, lp);
  });
  EXPECT_TRUE(PostParamBlock(main, UM_SCREEN_TRANS_SWITCH, kSwitchOff));
  os::RunUntilIdle();
  EXPECT_EQ(settingsSaw, kSwitchOff);
  os::DestroyWindow(main);
  os::DestroyWindow(settings);
}

// The numbers every sender and receiver share, written out as the
// vocabulary fixes them: a constant that moves breaks the program's peers.
TEST(MessageNumbers, AreTheVocabularysOwn) {
  struct Number {
    unsigned constant;
    unsigned expected;
    const char* name;
  };
  const Number numbers[] = {
      // At the main window.
      {UM_TRAY_ICON, 0x401, "UM_TRAY_ICON"},
      {UM_RECORDING_ENDED, 0x464, "UM_RECORDING_ENDED"},
      {UM_RECEIVER_RECORDING_ENDED, 0x46F, "UM_RECEIVER_RECORDING_ENDED"},
      {UM_TRAY_MENU_COMMAND, 0x4C8, "UM_TRAY_MENU_COMMAND"},
      {UM_SHOW_TIP_TEXT, 0x590, "UM_SHOW_TIP_TEXT"},
      {UM_VOICE_KEY_DOWN, 0x5F4, "UM_VOICE_KEY_DOWN"},
      {UM_VOICE_KEY_UP, 0x5F5, "UM_VOICE_KEY_UP"},
      {UM_WORD_CAPTURE_SWITCH, 0x5F9, "UM_WORD_CAPTURE_SWITCH"},
      {UM_DEVICE_STATE, 0x5FB, "UM_DEVICE_STATE"},
      {UM_SCREEN_TRANS_SWITCH, 0x600, "UM_SCREEN_TRANS_SWITCH"},
      {UM_SHOW_SCREEN_CAPTURE, 0x611, "UM_SHOW_SCREEN_CAPTURE"},
      {UM_OCR_RESULT, 0x66C, "UM_OCR_RESULT"},
      {UM_ENGINE_RESULT, 0x66E, "UM_ENGINE_RESULT"},
      {UM_ENGINE_STOPPED, 0x66F, "UM_ENGINE_STOPPED"},
      {UM_KEY_CONFIG_RELOAD, 0x68A, "UM_KEY_CONFIG_RELOAD"},
      {UM_USE_XF_ENGINE, 0x6BD, "UM_USE_XF_ENGINE"},
      {UM_USE_WS_ENGINE, 0x6BF, "UM_USE_WS_ENGINE"},
      {UM_MOUSE_OTA_START_ACK, 0x720, "UM_MOUSE_OTA_START_ACK"},
      {UM_MOUSE_OTA_DATA_ACK, 0x721, "UM_MOUSE_OTA_DATA_ACK"},
      {UM_MOUSE_OTA_DATA_DONE, 0x722, "UM_MOUSE_OTA_DATA_DONE"},
      {UM_MOUSE_OTA_CANCEL, 0x723, "UM_MOUSE_OTA_CANCEL"},
      {UM_RECEIVER_OTA_START_ACK, 0x725, "UM_RECEIVER_OTA_START_ACK"},
      {UM_RECEIVER_OTA_DATA_ACK, 0x726, "UM_RECEIVER_OTA_DATA_ACK"},
      {UM_INSTALL_INPUT_HOOKS, 0x784, "UM_INSTALL_INPUT_HOOKS"},
      {UM_INSTALLED_APPS_READY, 0x78E, "UM_INSTALLED_APPS_READY"},
      {UM_RECOGNITION_LANGUAGE_CHANGED, 0x8D2, "UM_RECOGNITION_LANGUAGE_CHANGED"},
      {UM_RESTART_RECEIVER_READER, 0x8DF, "UM_RESTART_RECEIVER_READER"},
      {UM_RESTART_APP, 0x8E0, "UM_RESTART_APP"},
      {UM_USER_WORDS_UPDATED, 0xCAE, "UM_USER_WORDS_UPDATED"},
      // At the settings window.
      {UM_AUTO_START_SWITCH, 0x5FF, "UM_AUTO_START_SWITCH"},
      {UM_SET_KEY_CONFIG_CHANGED, 0x60D, "UM_SET_KEY_CONFIG_CHANGED"},
      {UM_SET_MODEL_INFO_LOADED, 0x60E, "UM_SET_MODEL_INFO_LOADED"},
      {UM_SET_DPI_CHANGED, 0x612, "UM_SET_DPI_CHANGED"},
      {UM_SET_BATTERY_STATE, 0x613, "UM_SET_BATTERY_STATE"},
      {UM_SET_SERVER_STATE, 0x614, "UM_SET_SERVER_STATE"},
      {UM_SET_SELECT_TAB, 0x66D, "UM_SET_SELECT_TAB"},
      {UM_MOUSE_OTA_FINISHED, 0x724, "UM_MOUSE_OTA_FINISHED"},
      {UM_RECEIVER_OTA_FINISHED, 0x729, "UM_RECEIVER_OTA_FINISHED"},
      {UM_MOUSE_OTA_PROGRESS, 0x72A, "UM_MOUSE_OTA_PROGRESS"},
      {UM_RECEIVER_OTA_PROGRESS, 0x72B, "UM_RECEIVER_OTA_PROGRESS"},
      {UM_SET_CONNECTION_STATE, 0x7E8, "UM_SET_CONNECTION_STATE"},
      {UM_SET_COMMANDS_CHANGED, 0x8D7, "UM_SET_COMMANDS_CHANGED"},
      {UM_SET_RECOGNITION_LANGUAGES, 0x8D9, "UM_SET_RECOGNITION_LANGUAGES"},
      {UM_SET_TRANSLATION_LANGUAGES, 0x8DA, "UM_SET_TRANSLATION_LANGUAGES"},
      {UM_SET_MIC_OPENED, 0x8DB, "UM_SET_MIC_OPENED"},
      {UM_SET_MIC_CLOSED, 0x8DC, "UM_SET_MIC_CLOSED"},
      {UM_SET_CAPTURE_DEVICES, 0x8DD, "UM_SET_CAPTURE_DEVICES"},
      {UM_SET_KEY_SELECTION_FIRST, 0x13A0, "UM_SET_KEY_SELECTION_FIRST"},
      {UM_SET_KEY_SELECTION_LAST, 0x13A4, "UM_SET_KEY_SELECTION_LAST"},
      // At the windows that post to themselves.
      {UM_SEARCH_WND_TIMEOUT, 0x5F6, "UM_SEARCH_WND_TIMEOUT"},
      {UM_TRANS_WND_TIMEOUT, 0x5F7, "UM_TRANS_WND_TIMEOUT"},
      {UM_TIP_WND_TIMEOUT, 0x5F8, "UM_TIP_WND_TIMEOUT"},
      {UM_LANGUAGES_CHANGED, 0x5FD, "UM_LANGUAGES_CHANGED"},
      {UM_TRANSLATION_RESULT, 0x8D2, "UM_TRANSLATION_RESULT"},
  };
  for (const Number& n : numbers) EXPECT_EQ(n.constant, n.expected) << n.name;
}

// The codes the blocks carry, as senders outside the program (the devices'
// readers, the settings window) write them.
TEST(MessageCodes, AreTheVocabularysOwn) {
  struct Code {
    std::int32_t constant;
    std::int32_t expected;
    const char* name;
  };
  const Code codes[] = {
      {kVoiceKeyTyping, 1, "kVoiceKeyTyping"},
      {kVoiceKeyCommand, 2, "kVoiceKeyCommand"},
      {kVoiceKeyTranslation, 3, "kVoiceKeyTranslation"},
      {kVoiceKeyAiChat, 4, "kVoiceKeyAiChat"},
      {kSwitchOn, 1, "kSwitchOn"},
      {kSwitchOff, 2, "kSwitchOff"},
      {kShowNetworkErrorTip, 4, "kShowNetworkErrorTip"},
      {SessionClosed, 0, "SessionClosed"},
      {DeviceReady, 1, "DeviceReady"},
      {PresentationKey, 2, "PresentationKey"},
      {PenKeyDown, 3, "PenKeyDown"},
      {PenKeyUp, 4, "PenKeyUp"},
      {VoiceKeyStyleToggle, 5, "VoiceKeyStyleToggle"},
      {RebuildDrawingOverlay, 6, "RebuildDrawingOverlay"},
      {ModeKey, 10, "ModeKey"},
      {DeviceDisconnected, 12, "DeviceDisconnected"},
      {DeviceInfoUpdated, 13, "DeviceInfoUpdated"},
      {MouseNotLinked, 20, "MouseNotLinked"},
      {BluetoothLost, 50, "BluetoothLost"},
  };
  for (const Code& c : codes) EXPECT_EQ(c.constant, c.expected) << c.name;
}

TEST(MessageNumbers, SameNumberMeansDifferentThingsAtDifferentWindows) {
  static_assert(UM_RECOGNITION_LANGUAGE_CHANGED == UM_TRANSLATION_RESULT);
  int mainCount = 0;
  int translationCount = 0;
  const os::WindowHandle main = MakeWindow(kMainWindowClass, [&](os::WindowHandle w, unsigned m, os::Wparam wp,
                                                                  os::Lparam lp) {
    if (m == UM_RECOGNITION_LANGUAGE_CHANGED) {
      EXPECT_EQ(TakeParamBlock(wp)->code, 0);
      ++mainCount;
    }
    return Default(w, m, wp, lp);
  });
  const os::WindowHandle search = MakeWindow(L"searchwnd", [&](os::WindowHandle w, unsigned m, os::Wparam wp,
                                                                os::Lparam lp) {
    if (m == UM_TRANSLATION_RESULT) ++translationCount;
    return Default(w, m, wp, lp);
  });
  EXPECT_TRUE(PostParamBlock(main, UM_RECOGNITION_LANGUAGE_CHANGED, 0));
  const std::wstring text = L"translated";
  os::SendMessageW(search, UM_TRANSLATION_RESULT, reinterpret_cast<os::Wparam>(text.c_str()), 0);
  os::RunUntilIdle();
  EXPECT_EQ(mainCount, 1);
  EXPECT_EQ(translationCount, 1);
  os::DestroyWindow(main);
  os::DestroyWindow(search);
}

TEST(TrayMenuCommand, ItemNameIsAFixedUtf16Field) {
  TrayMenuCommand command;
  command.SetItemName(L"menu_set");
  EXPECT_EQ(command.ItemName(), L"menu_set");
  command.SetItemName(L"\U0001F600x");
  EXPECT_EQ(command.itemName[0], 0xD83D);  // a surrogate pair, as UTF-16 holds it
  EXPECT_EQ(command.ItemName(), L"\U0001F600x");
  command.SetItemName(std::wstring(254, L'a') + L"\U0001F600");  // the pair does not fit
  EXPECT_EQ(command.ItemName(), std::wstring(254, L'a'));
}

TEST(VoiceKeyKind, MapsToTheVoiceMode) {
  EXPECT_EQ(VoiceModeForKeyKind(kVoiceKeyTyping), 0);
  EXPECT_EQ(VoiceModeForKeyKind(kVoiceKeyCommand), 1);
  EXPECT_EQ(VoiceModeForKeyKind(kVoiceKeyTranslation), 2);
  EXPECT_EQ(VoiceModeForKeyKind(kVoiceKeyAiChat), 3);
  EXPECT_EQ(VoiceModeForKeyKind(7), -1);
}

}  // namespace
