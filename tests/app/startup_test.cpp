#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/connection_state.h"
#include "app/main_window_fixture.h"
#include "config/app_config.h"
#include "device/bluetooth_reader.h"
#include "support/reader_body.h"
#include "support/temp_folder.h"

namespace {

TEST(FirstRunDefaults, FollowTheDetectedLanguage) {
  const struct {
    const char* language;
    const char* translateTo;
    const char* search;
    const char* screenInput;
  } cases[] = {
      {"ZH_CN", "EN_US", "baidu", "ZH_CN"},  {"EN_US", "ZH_CN", "google", "EN_US"},
      {"JA_JP", "ZH_CN", "google", "JA_JP"}, {"VI_VN", "ZH_CN", "google", "VI_VN"},
      {"RU_RU", "ZH_CN", "yandex", "RU_RU"}, {"KO_KR", "ZH_CN", "google", "KO_KR"},
      {"ID_ID", "ZH_CN", "google", "ID_ID"}, {"FR_Fr", "ZH_CN", "google", "EN_US"},
      {"zh_cn", "ZH_CN", "google", "EN_US"},  // codes compare exactly
  };
  testsupport::ScopedProgramFolders folders;
  CAppConfig* config = CAppConfig::Instance();
  for (const auto& c : cases) {
    ApplyFirstRunDefaults(*config, c.language);
    EXPECT_EQ(config->GetDisplayLanguage(), std::wstring(c.language, c.language + std::strlen(c.language)));
    EXPECT_EQ(config->GetLanguage(), c.language);
    EXPECT_EQ(config->GetTranslateTarget(), c.translateTo) << c.language;
    EXPECT_EQ(config->GetSearchEngine(), c.search) << c.language;
    EXPECT_EQ(config->GetScreenTargetLan(), c.language);
    EXPECT_EQ(config->GetScreenInputLan(), c.screenInput) << c.language;
    EXPECT_EQ(config->GetGetwordTarget(), c.language);
  }
}

// The main window as the program starts it, without device threads: the
// reader's body ends at once and the Bluetooth reader is told to stop
// before it starts.
class MainWindowStartTest : public apptest::MainWindowTest {
 protected:
  testsupport::ReaderBodyTwin readerBody_{[](void*) -> unsigned { return 0; }};

  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    CMainWnd::SetDeviceMonitorEnabled(false);
    RequestBluetoothReaderStop();
  }
  void TearDown() override {
    apptest::MainWindowTest::TearDown();
    ClearBluetoothReaderStop();
    CMainWnd::SetDeviceMonitorEnabled(true);
  }
};

// The first presentation tool switched on decides the mode, in the order
// laser dot, spotlight, magnifier, drawing pen.
TEST_F(MainWindowStartTest, PresentationModeIsTheFirstToolSwitchedOn) {
  struct Case {
    bool shuma, tuchu, fangdajing, huabi;
    int mode;
  };
  const Case cases[] = {
      {true, true, true, true, 2},   {true, false, false, false, 2}, {false, true, true, true, 1},
      {false, false, true, true, 3}, {false, false, false, true, 4}, {false, false, false, false, 6},
  };
  CAppConfig* config = CAppConfig::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    config->SetShuma(c.shuma);
    config->SetTuchu(c.tuchu);
    config->SetFangdajing(c.fangdajing);
    config->SetHuabi(c.huabi);
    config->m_presentationMode = 0;
    ASSERT_NE(CreateMainWindow(), nullptr);
    EXPECT_EQ(config->m_presentationMode, c.mode);
    CloseMainWindow();
  }
}

}  // namespace
