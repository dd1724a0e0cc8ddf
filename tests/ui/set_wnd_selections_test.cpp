// Picking an entry in a combo of the settings window: the setting written to
// custom.ini, the frame the simulated receiver gets, the messages the main
// and search windows get and what the window manager is asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/hid_transport.h"
#include "messages/window_messages.h"
#include "os/audio_capture.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/installed.h"
#include "support/simulated_devices.h"
#include "ui/settings_shell.h"
#include "uilib/container_ui.h"
#include "uilib/dpi.h"
#include "uilib/list_ui.h"
#include "uilib/resource_manager.h"
#include "voice/capture_devices.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ComboSelectionTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    WriteLanguagesIni("[ui_lans]\nZH_CN=a\nEN_US=b\nKO_KR=c\n[recognition_xf_lans]\nZH_CN=a\nEN_US=b\n"
                      "[get_translate_lans]\nZH_CN=a\nEN_US=b\n");
    CAppConfig* config = CAppConfig::Instance();
    config->SetRecognitionEngine("xf");
    config->SetLanguage("ZH_CN");
    config->SetDisplayLanguage("EN_US");
    config->SetVid(L"248A");
    config->SetPid(L"8266");
    config->m_modelIndex = 1;
    config->m_deviceFamily = 10;
    config->m_reportRateSupported = true;
    config->m_reportRates.Set({"125Hz", "250Hz"});
    config->m_hidReceiver.store(ShareHidDevice(hid_open_path(receiver_.ProtocolPath().c_str())));
    ASSERT_TRUE(config->m_hidReceiver.IsOpen());
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    settings_->ShowMousePanel();  // the CPI and report-rate rows
    os::RunUntilIdle();           // what the first filling posted
    Clear();
  }
  void TearDown() override {
    CAppConfig::Instance()->m_hidReceiver.store(nullptr);
    SettingsTest::TearDown();
  }

  void Clear() {
    main_.messages.clear();
    main_.codes.clear();
    search_.messages.clear();
    shell_.chatForces.clear();
    shell_.playStates.clear();
    receiver_.ClearWrites();
  }

  // As the user's pick: the entry named code, with its notification; an
  // entry the filler did not give is added first.
  void Choose(const wchar_t* comboName, const std::wstring& code) {
    CComboUI* combo = Combo(*settings_, comboName);
    if (combo == nullptr) {
      // A combo of a page this layout does not carry.
      combo = new CComboUI;
      combo->SetName(comboName);
      static_cast<CContainerUI*>(settings_->GetPaintManager().GetRoot()->GetInterface(L"Container"))->Add(combo);
      ASSERT_EQ(Combo(*settings_, comboName), combo);
    }
    int index = -1;
    for (int i = 0; i < combo->GetCount() && index < 0; ++i) {
      if (combo->GetItemAt(i)->GetName() == code) index = i;
    }
    if (index < 0) {
      auto* entry = new CListLabelElementUI;
      entry->SetName(code.c_str());
      combo->Add(entry);
      index = combo->GetCount() - 1;
    }
    combo->SelectItemEx(-1, false);
    combo->SelectItem(index);
  }

  static std::wstring Stored(const std::wstring& section, const std::wstring& key) {
    return os::IniReadString(os::ProgramFileForWriting("custom.ini").wstring(), section, key, L"<absent>", 260);
  }

  std::vector<Bytes> Frames() const { return uitest::FramePrefixes(receiver_, 6); }

  testsupport::SimulatedHidBus bus_;
  testsupport::SimulatedDevice& receiver_ = bus_.AddTeLinkReceiver();
  uitest::MainWindowRecorder main_;
  uitest::MainWindowRecorder search_{L"SearchWnd"};
  uitest::RecordingSettingsShell shell_;
  testsupport::Installed<ISettingsShell> installedShell_{InstallSettingsShell, &shell_};
  os::InProcessAudioCapture audio_;
  testsupport::Installed<os::IAudioCapture> installedAudio_{os::InstallAudioCapture, &audio_};
  CSetWnd* settings_ = nullptr;
};

TEST_F(ComboSelectionTest, EachComboStoresItsCodeAndTellsWhomItConcerns) {
  struct Setting {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  };
  struct Case {
    const char* what;
    std::function<void(CAppConfig&)> before;
    const wchar_t* combo;
    std::wstring code;
    std::vector<Setting> stored;
    std::vector<Bytes> frames;
    std::vector<unsigned> toMain;  // in order
    std::vector<int> blockCodes;   // of the blocks posted to the main window
    std::vector<unsigned> toSearch;
    std::vector<std::string> playStates;  // asked of the search window
    std::function<void(CAppConfig&)> check;
  };
  const auto noSetup = [](CAppConfig&) {};
  const auto typeModeIs = [](const char* mode) {
    return [mode](CAppConfig& c) { EXPECT_EQ(c.m_userTypeMode.Get(), mode); };
  };
  const auto device = [](const wchar_t* vid, const wchar_t* pid, const wchar_t* firmware) {
    return [=](CAppConfig& c) {
      c.SetVid(vid);
      c.SetPid(pid);
      c.SetFirmwareVersion(firmware);
      c.SetRecognitionEngine("before");
    };
  };
  const std::vector<Case> cases = {
      {"both ways is stored as paste with the dictation engine", device(L"248A", L"8266", L"1.02"), L"combo_type",
       L"type3", {{L"type_mode", L"mode", L"type1"}, {L"recognition_engine", L"engine", L"xf"}}, {},
       {UM_USE_XF_ENGINE}, {}, {}, {}, typeModeIs("type1")},
      {"without a firmware version the dictation engine is not announced", device(L"248A", L"8266", L""),
       L"combo_type", L"type3", {{L"type_mode", L"mode", L"type1"}, {L"recognition_engine", L"engine", L"xf"}}, {},
       {}, {}, {}, {}, typeModeIs("type1")},
      {"paste on the speech receiver uses the PC microphone engine", device(L"10D6", L"B00B", L""), L"combo_type",
       L"type1", {{L"type_mode", L"mode", L"type1"}, {L"recognition_engine", L"engine", L"talvex_local_mic"}}, {},
       {UM_RECOGNITION_LANGUAGE_CHANGED, UM_USE_WS_ENGINE}, {0}, {}, {}, typeModeIs("type1")},
      {"paste on any other device uses the maker's engine", device(L"248A", L"8266", L""), L"combo_type", L"type1",
       {{L"type_mode", L"mode", L"type1"}, {L"recognition_engine", L"engine", L"talvex"}}, {},
       {UM_RECOGNITION_LANGUAGE_CHANGED}, {0}, {}, {}, typeModeIs("type1")},
      {"keys leave the engine as it is", device(L"248A", L"8373", L""), L"combo_type", L"type2",
       {{L"type_mode", L"mode", L"type2"}, {L"recognition_engine", L"engine", L"before"}}, {},
       {UM_RECOGNITION_LANGUAGE_CHANGED}, {0}, {}, {}, typeModeIs("type2")},
      {"a UI scale rescales every window", noSetup, L"dpi_combo", L"150", {{L"App", L"dpi", L"150"}}, {}, {}, {}, {},
       {}, [this](CAppConfig&) { EXPECT_EQ(settings_->GetPaintManager().GetDPIObj()->GetDPI(), 144); }},
      {"a UI scale that is no number stores 0 and takes the monitor's", noSetup, L"dpi_combo", L"abc",
       {{L"App", L"dpi", L"0"}}, {}, {}, {}, {}, {},
       [this](CAppConfig&) { EXPECT_EQ(settings_->GetPaintManager().GetDPIObj()->GetDPI(), CDPI::GetMainMonitorDPI()); }},
      {"a CPI level is stored and sent", noSetup, L"combo_dpi", L"3", {{L"mouse_dpi", L"dpi", L"3"}},
       {{0x0C, 0x4D, 0x05, 0x68, 0x03, 0x4C}}, {}, {}, {}, {}, {}},
      {"a report rate is sent and stored", noSetup, L"combo_rate", L"1", {{L"device", L"mouse_rate", L"1"}},
       {{0x0C, 0x4D, 0x05, 0x13, 0x01, 0x4C}}, {}, {}, {}, {}, {}},
      {"a recognition language switches the engine's", [](CAppConfig& c) { c.SetRecognitionEngine("xf"); },
       L"combo_recognition_lan", L"EN_US",
       {{L"language", L"language", L"EN_US"}}, {}, {UM_RECOGNITION_LANGUAGE_CHANGED}, {0}, {}, {},
       [this](CAppConfig&) {
         // The voice translation's source follows.
         CComboUI* source = Combo(*settings_, L"combo_tranlate_input_lan");
         CControlUI* shown = source->GetItemAt(source->GetCurSel());
         ASSERT_NE(shown, nullptr);
         EXPECT_EQ(shown->GetName(), L"EN_US");
       }},
      {"the voice translation's source stores nothing", noSetup, L"combo_tranlate_input_lan", L"ZH_CN",
       {{L"language", L"language", L"EN_US"}}, {}, {}, {}, {}, {}, {}},
      {"a word-capture target without speech output", noSetup, L"combo_getword_trans_langs", L"yue",
       {{L"getword_translate", L"target", L"yue"}}, {}, {}, {}, {UM_LANGUAGES_CHANGED}, {"yue"}, {}},
      {"and one with it again", noSetup, L"combo_getword_trans_langs", L"en",
       {{L"getword_translate", L"target", L"en"}}, {}, {}, {}, {UM_LANGUAGES_CHANGED}, {"en"}, {}},
      {"the wake hot key has the hooks installed", noSetup, L"hot_key_combo", L"5",
       {{L"weakup_hotkey", L"hotkey", L"5"}}, {}, {UM_INSTALL_INPUT_HOOKS}, {}, {}, {}, {}},
      {"the voice translation's target", noSetup, L"combo_tranlate_lan", L"EN_US",
       {{L"translate", L"target", L"EN_US"}}, {}, {}, {}, {}, {}, {}},
      {"the search engine", noSetup, L"combo_search", L"google", {{L"search_engine", L"engine", L"google"}}, {}, {},
       {}, {}, {}, {}},
      {"the word-capture source", noSetup, L"combo_getword_trans_input_langs", L"EN_US",
       {{L"getword_translate", L"input_lan", L"EN_US"}, {L"getword_translate", L"target", L"en"}}, {}, {}, {}, {},
       {}, {}},
      {"the screen translation's target and source", noSetup, L"combo_screen_trans_langs", L"JA_JP",
       {{L"screen", L"target_lan", L"JA_JP"}, {L"screen", L"input_lan", L"<absent>"}}, {}, {}, {}, {}, {}, {}},
      {"the screen translation's source", noSetup, L"combo_screen_trans_input_langs", L"KO_KR",
       {{L"screen", L"input_lan", L"KO_KR"}, {L"screen", L"target_lan", L"JA_JP"}}, {}, {}, {}, {}, {}, {}},
      {"a microphone becomes the system's default", noSetup, L"combo_default_mic", L"Mouse microphone", {}, {}, {},
       {}, {}, {}, [this](CAppConfig&) { EXPECT_EQ(audio_.DefaultsSet(), std::vector<std::wstring>{L"mic-2"}); }},
  };
  audio_.AddMicrophone({L"mic-1", L"Built-in", {}, false, false, false});
  audio_.AddMicrophone({L"mic-2", L"Mouse microphone", {}, false, false, false});
  GetCaptureDeviceList()->Enumerate();
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before(*config);
    os::RunUntilIdle();
    Clear();

    Choose(c.combo, c.code);
    os::RunUntilIdle();

    for (const Setting& setting : c.stored) {
      EXPECT_EQ(Stored(setting.section, setting.key), setting.value) << WideToAnsi(setting.key);
    }
    EXPECT_EQ(Frames(), c.frames);
    EXPECT_EQ(main_.messages, c.toMain);
    EXPECT_EQ(main_.codes, c.blockCodes);
    EXPECT_EQ(search_.messages, c.toSearch);
    EXPECT_EQ(shell_.playStates, c.playStates);
    if (c.check) c.check(*config);
  }
}

TEST_F(ComboSelectionTest, TheUiLanguageReloadsEveryTextInItsOrder) {
  struct Case {
    const char* what;
    std::wstring code;
    std::string appKey;
    const wchar_t* resourceLanguage;
    const wchar_t* loginText;  // a text of the language file, as its control shows it
    std::vector<bool> chatForces;  // of the chat page's reloads
  };
  const Case cases[] = {
      {"Korean", L"KO_KR", "key", L"ko_kr", L"로그인", {true}},
      {"a language without texts of its own shows English", L"DE_DE", "key", L"en", L"Sign in", {true}},
      {"any letter case", L"zh_cn", "key", L"cn_zh", L"登录", {true}},
      {"without an app key the chat page stays", L"KO_KR", "", L"ko_kr", L"로그인", {}},
  };
  CAppConfig* config = CAppConfig::Instance();
  CControlUI* login = settings_->GetPaintManager().FindControl(L"person_tab_btn");
  ASSERT_NE(login, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config->m_serverAppKey.Set(c.appKey);
    Choose(L"combo_ui_langs", L"EN_US");  // a known start
    Clear();

    Choose(L"combo_ui_langs", c.code);

    EXPECT_EQ(Stored(L"display_language", L"dlanguage"), c.code);
    EXPECT_EQ(CResourceManager::GetInstance()->GetLanguage(), c.resourceLanguage);
    EXPECT_EQ(login->GetText(), c.loginText);
    EXPECT_EQ(shell_.chatForces, c.chatForces);
  }
}

}  // namespace
