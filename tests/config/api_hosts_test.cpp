#include <gtest/gtest.h>

#include <string>

#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "os/network_state.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/os_doubles.h"
#include "support/temp_folder.h"

namespace {

TEST(ApiHostsTest, AHostSettingBecomesABaseAndPathsJoinWithOneSlash) {
  const struct Case {
    const char* host;
    const char* path;
    const char* url;
  } cases[] = {
      {"", "/api/eventLog", ""},
      {"api.example", "/api/eventLog", "http://api.example/api/eventLog"},
      {"api.example:8080", "api/commonCmd", "http://api.example:8080/api/commonCmd"},
      {"api.example/", "api/commonCmd", "http://api.example/api/commonCmd"},
      {"http://api.example/", "/api/eventLog", "http://api.example/api/eventLog"},
      {"https://api.example", "api/saveDeviceCmd?", "https://api.example/api/saveDeviceCmd?"},
      {"HTTPS://api.example", "/", "HTTPS://api.example/"},
      {"ftp://api.example", "/api/eventLog", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.path);
    EXPECT_EQ(JoinUrl(ApiBaseAddress(c.host), c.path), c.url);
  }
}

TEST(ApiHostsTest, SecureAddressesKeepOnlyTls) {
  const struct Case {
    const char* host;
    const char* base;
  } cases[] = {
      {"", ""},
      {"api.example:8443", "https://api.example:8443"},
      {"https://api.example/", "https://api.example"},
      {"HTTPS://api.example", "HTTPS://api.example"},
      {"http://api.example", ""},
      {"ftp://api.example", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(SecureBaseAddress(c.host), c.base);
  }
}

TEST(ApiHostsTest, TheLiveHostIsChosenOnlyForLivesOne) {
  testsupport::ScopedProgramFolders folders;
  CAppConfig* config = CAppConfig::Instance();
  config->SetApiLiveHost("live.example");
  config->SetApiTestHost("test.example");
  for (const auto& [lives, url] : {std::pair{"1", "https://live.example/api/translate"},
                                   std::pair{"0", "https://test.example/api/translate"},
                                   std::pair{"1 ", "https://test.example/api/translate"},
                                   std::pair{"", "https://test.example/api/translate"}}) {
    SCOPED_TRACE(lives);
    config->m_lives.Set(lives);
    EXPECT_EQ(MakerSecureApiUrl("/api/translate"), url);
  }
  config->m_lives.Set("");
  config->SetApiLiveHost("");
  config->SetApiTestHost("");
}

TEST(ApiHostsTest, TheReachabilityProbeAsksTheConfiguredHostOnly) {
  testsupport::ClearProxyEnvironment();
  testsupport::ScopedProgramFolders folders;
  EXPECT_FALSE(IsApiHostReachable());
  testsupport::LocalHttpServer server(404);
  CAppConfig::Instance()->SetApiTestHost("127.0.0.1:" + std::to_string(server.port()));
  EXPECT_TRUE(IsApiHostReachable());
}

using testsupport::ForcedNetworkState;

TEST(NetworkStateTest, TheSeamForcesEitherAnswer) {
  for (bool connected : {false, true}) {
    ForcedNetworkState state(connected);
    testsupport::Installed<os::INetworkState> guard(os::InstallNetworkState, &state);
    EXPECT_EQ(IsNetworkConnected(), connected);
  }
}

}  // namespace
