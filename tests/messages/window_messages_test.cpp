#include "messages/window_messages.h"

#include <gtest/gtest.h>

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
