// The start-up report against a recording twin of the event log.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "support/neighbour_doubles.h"
#include "support/temp_folder.h"

namespace {

using testsupport::Neighbours;
using Strings = std::vector<std::string>;

TEST(StartupReport, FirstStartTurnsOnAutoStartAndMarksTheFirstRunDone) {
  testsupport::RecordedNeighbours neighbours;
  testsupport::ScopedProgramFolders folders;
  CAppConfig* config = CAppConfig::Instance();
  EXPECT_EQ(StartupReportThread(nullptr), 0u);
  EXPECT_EQ(Neighbours().events, Strings{"4|" + WideToAnsi(L"新装用户") + "|"});
  EXPECT_EQ(config->m_isFirst.load(), 1);
  EXPECT_EQ(config->GetStartup(), "on");
  EXPECT_TRUE(std::filesystem::exists(folders.userConfig() / "autostart" / "talvex.desktop"));
}

TEST(StartupReport, LaterStartsReportOnlyWhileAutoStartIsOn) {
  testsupport::RecordedNeighbours neighbours;
  for (const char* startup : {"on", "off"}) {
    testsupport::ScopedProgramFolders folders;
    testsupport::WriteFileBytes(folders.program() / "custom.ini",
                                std::string("[firstStartup]\r\nisFirst=1\r\n[startup]\r\nstartup=") + startup + "\r\n");
    const int status = testsupport::RunInChildProcess([&] {
      StartupReportThread(nullptr);
      const Strings expected =
          std::string(startup) == "on" ? Strings{"3|" + WideToAnsi(L"启动软件") + "|"} : Strings{};
      if (Neighbours().events != expected) throw 1;
    });
    EXPECT_EQ(status, 0) << startup;
    // A later start never writes the autostart entry itself.
    EXPECT_FALSE(std::filesystem::exists(folders.userConfig() / "autostart" / "talvex.desktop"));
  }
}

}  // namespace
