#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "cloud/event_log.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/ini_file.h"
#include "support/fake_maker_api.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using testsupport::MakerApiRequest;

class EventLogTest : public ::testing::Test {
 protected:
  EventLogTest() {
    testsupport::ClearProxyEnvironment();
    EXPECT_TRUE(api_.Start());
    testsupport::WriteFileBytes(folders_.program() / "custom.ini",
                                "[mainver]\r\nmainver=2.1.0\r\n[channel]\r\nchannel=talvex_cn\r\n");
    CAppConfig* config = CAppConfig::Instance();
    config->SetApiTestHost(api_.Host());
    config->SetSn(L"SN42");
    config->SetVid(L"248A");
    config->SetPid(L"8266");
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::FakeMakerApi api_;
};

TEST_F(EventLogTest, TheEventArrivesWithItsFieldsInOrder) {
  const std::string info = WideToAnsi(L"新装用户");
  ASSERT_EQ(info.size(), 8u);  // code page 936, two bytes a character
  PostEventLog(4, info, "");
  ASSERT_TRUE(api_.WaitForRequests("/api/eventLog", 1, 5s));
  const MakerApiRequest request = api_.Requests("/api/eventLog").at(0);
  EXPECT_EQ(request.method, "POST");
  const std::string utf8 = "\xE6\x96\xB0\xE8\xA3\x85\xE7\x94\xA8\xE6\x88\xB7";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"eventTypeId", "4"},
      {"eventTarget", "SN42"},
      {"deviceVid", "248A"},
      {"devicePid", "8266"},
      {"clientMac", WideToAnsi(GetMacAddress())},
      {"clientVersion", "2.1.0"},
      {"channelName", "talvex_cn"},
      {"deviceType", "MOUSE"},
      {"eventInfo", utf8},
      {"eventTypeName", utf8},
      {"eventInfo1", ""},
  };
  EXPECT_EQ(request.fields, expected);
}

TEST_F(EventLogTest, TwoEventsBackToBackAreBothSentAndAnUnknownDeviceSendsEmptyIds) {
  CAppConfig::Instance()->SetVid(L"");
  CAppConfig::Instance()->SetPid(L"");
  PostEventLog(UsageEvent{3, WideToAnsi(L"启动软件"), ""});
  PostEventLog(UsageEvent{4, WideToAnsi(L"新装用户"), ""});
  ASSERT_TRUE(api_.WaitForRequests("/api/eventLog", 2, 5s));
  std::vector<std::string> types;
  for (const MakerApiRequest& request : api_.Requests("/api/eventLog")) {
    types.push_back(request.Field("eventTypeId"));
    EXPECT_TRUE(request.HasField("deviceVid"));
    EXPECT_EQ(request.Field("deviceVid"), "");
    EXPECT_EQ(request.Field("devicePid"), "");
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"3", "4"}));
}

TEST_F(EventLogTest, NoHostSendsNothing) {
  CAppConfig::Instance()->SetApiTestHost("");
  UsageEvent{3, "x", ""}.Send();
  EXPECT_TRUE(api_.Requests().empty());
}

TEST(GbkToUtf8Test, ConvertsThroughWideText) {
  EXPECT_EQ(GbkToUtf8(WideToAnsi(L"启动软件")), "\xE5\x90\xAF\xE5\x8A\xA8\xE8\xBD\xAF\xE4\xBB\xB6");
  EXPECT_EQ(GbkToUtf8("plain"), "plain");
  EXPECT_EQ(GbkToUtf8(""), "");
}

}  // namespace
