#include "config/app_config.h"

#include <gtest/gtest.h>

#include <thread>

#include "config/base64_md5.h"
#include "os/data_protection.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "support/temp_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunInChildProcess;
using testsupport::WriteFileBytes;

class AppConfigTest : public ::testing::Test {
 protected:
  std::filesystem::path IniPath() const { return folders_.program() / "custom.ini"; }
  std::string IniValue(const char* section, const char* key) const {
    return os::IniReadString(IniPath().string(), section, key, "<absent>", 4096);
  }

  testsupport::ScopedProgramFolders folders_;
};

TEST_F(AppConfigTest, InstanceIsOneObject) {
  EXPECT_EQ(CAppConfig::Instance(), CAppConfig::Instance());
}

TEST_F(AppConfigTest, AbsentFileGivesDefaultsAndCreatesNothing) {
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->GetMarkColorHuabi(), static_cast<int>(0xFF390DC9));
  EXPECT_EQ(config->GetMarkColorShuma(), static_cast<int>(0xFF390DC9));
  EXPECT_EQ(config->GetMarkSizeHuabi(), 4);
  EXPECT_EQ(config->GetMarkSizeShuma(), 20);
  EXPECT_EQ(config->GetMarkSizeTuchu(), 100);
  EXPECT_EQ(config->GetMarkSizeFangdajing(), 100);
  EXPECT_EQ(config->GetMarkLight(), 100);
  EXPECT_EQ(config->GetScreenTargetLan(), "EN_US");
  EXPECT_EQ(config->GetScreenInputLan(), "ZH_CN");
  EXPECT_EQ(config->GetMouseType(), "50");
  EXPECT_EQ(config->GetTestMic(), "off");
  EXPECT_EQ(config->GetWakeupHotKeyVk(), 4);  // the middle mouse button
  EXPECT_EQ(config->GetQuickKeyLanguage(CDuiString(L"input")).str(), L"无");
  EXPECT_EQ(config->GetLanguage(), "");
  EXPECT_EQ(config->GetToken(), "");
  EXPECT_EQ(config->GetDisplayLanguage(), L"");
  EXPECT_EQ(config->m_isFirst.load(), 0);
  EXPECT_EQ(config->m_deviceFamily.load(), 5);
  EXPECT_FALSE(config->GetDaojishi());
  EXPECT_TRUE(config->IsGlFunctionOff());
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(AppConfigTest, SettingsWriteThroughAndASecondProcessReadsThem) {
  // Neither the writer nor the reader shares memory with this process.
  ASSERT_EQ(RunInChildProcess([] {
              CAppConfig* config = CAppConfig::Instance();
              config->SetLanguage("JA_JP");
              config->SetMarkSizeHuabi(9);
              config->SetSn(L"SN\u4E2D01");
              config->SetDisplayLanguage("ZH_TW");
              config->SetIsFirst(1);
              config->SetHuabi(true);
              if (config->GetLanguage() != "JA_JP") throw 1;  // visible at once
            }),
            0);
  ASSERT_EQ(RunInChildProcess([] {
              CAppConfig* config = CAppConfig::Instance();
              if (config->GetLanguage() != "JA_JP") throw 1;
              if (config->GetMarkSizeHuabi() != 9) throw 2;
              if (config->GetSn() != L"SN\u4E2D01") throw 3;
              if (config->GetDisplayLanguage() != L"ZH_TW") throw 4;
              if (config->m_isFirst != 1) throw 5;
              if (!config->GetHuabi()) throw 6;
            }),
            0);
  EXPECT_EQ(IniValue("language", "language"), "JA_JP");
  EXPECT_EQ(IniValue("smartpen", "huabi"), "1");
  EXPECT_EQ(IniValue("device", "sn"), "SN\xD6\xD0" "01");  // code page 936 on disk
}

TEST_F(AppConfigTest, OneDamagedLineCostsOnlyItsOwnSetting) {
  WriteFileBytes(IniPath(), std::string("[firstStartup]\r\nisFirst=1\r\n[display_language]\r\ndlanguage=JA_JP\r\n"
                                        "[language]\r\nlanguage=\0JA_JP\r\n[user]\r\nname=kept\r\n",
                                        112));
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->m_isFirst.load(), 1);  // no first run again
  EXPECT_EQ(config->GetDisplayLanguage(), L"JA_JP");
  EXPECT_EQ(config->GetLanguage(), "");
  config->SetLanguage("EN_US");
  EXPECT_EQ(IniValue("language", "language"), "EN_US");
  EXPECT_EQ(IniValue("user", "name"), "kept");
  EXPECT_EQ(IniValue("display_language", "dlanguage"), "JA_JP");
}

// Installed where the user cannot write: the settings live in the user's
// folder, and what the shipped file holds is kept there too.
TEST_F(AppConfigTest, AnInstalledCopysSettingsPersistInTheUsersFolder) {
  const std::string shipped = "[channel]\r\nchannel=talvex\r\n[speech_service]\r\nsigning_key=k1\r\n";
  WriteFileBytes(IniPath(), shipped);
  const std::filesystem::path copy = folders_.userConfig() / "talvex" / "custom.ini";
  ASSERT_EQ(RunInChildProcess([] {
              os::SetProgramFolderWritableForTesting(false);
              CAppConfig* config = CAppConfig::Instance();
              if (config->m_isFirst != 0 || config->GetChannel() != "talvex") throw 1;
              config->SetIsFirst(1);
              config->SetLanguage("JA_JP");
            }),
            0);
  ASSERT_EQ(RunInChildProcess([] {
              os::SetProgramFolderWritableForTesting(false);
              CAppConfig* config = CAppConfig::Instance();
              if (config->m_isFirst != 1) throw 1;  // the first run is over
              if (config->GetLanguage() != "JA_JP") throw 2;
              if (config->GetChannel() != "talvex") throw 3;
            }),
            0);
  EXPECT_EQ(ReadFileBytes(IniPath()), shipped);
  EXPECT_EQ(os::IniReadString(copy.string(), "speech_service", "signing_key", "", 64), "k1");
}

TEST_F(AppConfigTest, LongValuesAreCutToTheirReadBuffer) {
  WriteFileBytes(IniPath(), "[language]\r\nlanguage=" + std::string(30, 'x') + "\r\n[device]\r\nmouse_type=" +
                                std::string(300, '7') + "\r\n");
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->GetLanguage(), std::string(19, 'x'));
  EXPECT_EQ(config->GetMouseType(), std::string(255, '7'));
}

TEST_F(AppConfigTest, TokenIsStoredProtectedAndReadBackPlain) {
  ASSERT_EQ(RunInChildProcess([] {
              CAppConfig::Instance()->SetToken("token-secret-123");
              CAppConfig::Instance()->SetAuthData("auth-bytes");
            }),
            0);
  const std::string stored = IniValue("device", "token");
  EXPECT_EQ(ReadFileBytes(IniPath()).find("token-secret-123"), std::string::npos);
  const auto cipher = Base64Decode(stored);
  ASSERT_TRUE(cipher.has_value());
  EXPECT_EQ(os::UnprotectData(*cipher), std::optional<std::string>("token-secret-123"));
  EXPECT_EQ(CAppConfig::Instance()->GetToken(), "token-secret-123");
  EXPECT_EQ(CAppConfig::Instance()->GetAuthData(), "auth-bytes");
}

TEST_F(AppConfigTest, PlainTokenOfAnEarlierVersionIsUsedAndProtectedOnTheNextSet) {
  WriteFileBytes(IniPath(), "[device]\r\ntoken=legacy-plain-token\r\n");
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->GetToken(), "legacy-plain-token");
  config->SetToken("legacy-plain-token");
  EXPECT_NE(IniValue("device", "token"), "legacy-plain-token");
  EXPECT_EQ(RunInChildProcess([] {
              if (CAppConfig::Instance()->GetToken() != "legacy-plain-token") throw 1;
            }),
            0);
}

TEST_F(AppConfigTest, ColourSetterKeepsTheColourAndWritesTheIndex) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetMarkColorHuabi(200);
  EXPECT_EQ(config->GetMarkColorHuabi(), static_cast<int>(0xFFFF0000));
  EXPECT_EQ(IniValue("smartpen", "markcolor_huabi"), "200");
  config->SetMarkColorShuma(0);
  EXPECT_EQ(config->GetMarkColorShuma(), static_cast<int>(0xFFF40687));
}

TEST_F(AppConfigTest, WakeupHotKeyTextGivesTheTriggerKey) {
  const struct {
    const wchar_t* text;
    int vk;
  } cases[] = {
      {L"1", 112}, {L"12", 123}, {L"13", 17}, {L"14", 4}, {L"-3", 4}, {L"0", 4}, {L"", 0}, {L"5abc", 116},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const auto& c : cases) {
    config->SetWakeupHotKey(CDuiString(c.text));
    EXPECT_EQ(config->GetWakeupHotKeyVk(), c.vk) << "text \"" << CDuiString(c.text).str().size() << "\"";
  }
}

TEST_F(AppConfigTest, HotKeySectionsAreNamedAfterTheHotKey) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetKeyLanguage(3, 65, CDuiString(L"scrtrans"));
  config->SetKeyLanguage(1, 66, CDuiString(L""));
  config->SetQuickKeyLanguage(CDuiString(L"Ctrl+A"), CDuiString(L""));
  EXPECT_EQ(IniValue("ctrlkey_scrtrans", "language"), "3");
  EXPECT_EQ(IniValue("key_scrtrans", "language"), "65");
  EXPECT_EQ(IniValue("ctrlkey", "language"), "1");
  EXPECT_EQ(IniValue("key", "language"), "66");
  EXPECT_EQ(IniValue("quickkey", "language"), "Ctrl+A");
  EXPECT_EQ(config->GetCtrlKeyLanguage(CDuiString(L"scrtrans")), 3);
  EXPECT_EQ(config->GetKeyLanguage(CDuiString(L"")), 66);
  EXPECT_EQ(config->GetQuickKeyLanguage(CDuiString(L"")).str(), L"Ctrl+A");
}

TEST_F(AppConfigTest, DeviceTextWithLineBreaksCannotInjectKeys) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetVid(L"1A86");
  config->SetSn(L"X\r\n[device]\r\ntoken=forged");
  EXPECT_EQ(config->GetSn(), L"X\r\n[device]\r\ntoken=forged");  // the member keeps the value
  EXPECT_EQ(IniValue("device", "sn"), "<absent>");
  EXPECT_EQ(IniValue("device", "token"), "<absent>");
  EXPECT_EQ(IniValue("device", "vid"), "1A86");
}

TEST_F(AppConfigTest, KeyEventsAreOnlyWrittenAndLeftShortPressIsKept) {
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->GetLeftSkEvent(), L"");
  config->SetLeftSkEvent(L"Action_VI");
  config->SetCenterLkEventCmdValue(L"http://example.test/");
  EXPECT_EQ(config->GetLeftSkEvent(), L"Action_VI");
  EXPECT_EQ(IniValue("device_key_event", "left_sk_event"), "Action_VI");
  EXPECT_EQ(IniValue("device_key_event", "center_lk_event_cmd_value"), "http://example.test/");
  config->SetFirmwareVersion(L"1.0.7");
  EXPECT_EQ(config->GetFirmwareVersion(), L"1.0.7");
  EXPECT_EQ(IniValue("device", "fv"), "1.0.7");
}

TEST_F(AppConfigTest, ConcurrentSettersKeepEveryKey) {
  CAppConfig* config = CAppConfig::Instance();
  std::vector<std::thread> threads;
  threads.emplace_back([config] { for (int i = 0; i < 40; ++i) config->SetMarkSizeTuchu(i); });
  threads.emplace_back([config] { for (int i = 0; i < 40; ++i) config->SetLanguage("L" + std::to_string(i)); });
  threads.emplace_back([config] { for (int i = 0; i < 40; ++i) config->SetPenTime(i); });
  threads.emplace_back([config] { for (int i = 0; i < 40; ++i) (void)config->GetLanguage(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(IniValue("smartpen", "marksize_tuchu"), "39");
  EXPECT_EQ(IniValue("language", "language"), "L39");
  EXPECT_EQ(config->GetPenTime(), 39);
}

TEST_F(AppConfigTest, LiveStateStartsAsDocumented) {
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(config->m_hidReceiver.load(), nullptr);
  EXPECT_EQ(config->m_hidBluetooth.load(), nullptr);
  EXPECT_TRUE(config->m_detectedVid.Get().empty());
  config->m_authDataBuffer.Update([](std::vector<std::uint8_t>& bytes) { bytes.push_back(7); });
  EXPECT_EQ(config->m_authDataBuffer.Get().size(), 1u);
  config->SetBatteryLevel(80);
  EXPECT_EQ(config->GetBatteryLevel(), 80);
}

}  // namespace
