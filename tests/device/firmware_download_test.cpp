#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "cloud/timed_get.h"
#include "config/app_config.h"
#include "device/firmware_download.h"
#include "os/file_io.h"
#include "os/network_state.h"
#include "os/paths.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using Clock = std::chrono::steady_clock;

class ConnectedNetwork final : public os::INetworkState {
 public:
  bool IsConnected() override { return true; }
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::optional<std::string> ImageFile(FirmwareTarget target) {
  return os::ReadRegularFile(os::ProgramFileForWriting(FirmwareImageFile(target)), 1 << 20);
}

// The maker's API over TLS with the test CA trusted, a device of type 56
// with firmware 1.2.3, and an old image of each kind on disk.
class FirmwareDownloadTest : public ::testing::Test {
 protected:
  FirmwareDownloadTest() {
    testsupport::ClearProxyEnvironment();
    EXPECT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->m_lives.Set("0");
    config->SetApiTestHost(api_.Host());
    config->SetMouseType("56");
    config->SetFirmwareVersion(L"1.2.3");
    for (FirmwareTarget target : {FirmwareTarget::kMouse, FirmwareTarget::kDongle})
      testsupport::WriteFileBytes(os::ProgramFileForWriting(FirmwareImageFile(target)), "old image");
  }
  ~FirmwareDownloadTest() override {
    EXPECT_TRUE(WaitUntil([] { return RunningFirmwareDownloads() == 0 && RunningTimedGetWorkers() == 0; }, 10s));
  }

  void OfferImage(const std::string& url) {
    api_.Script("/api/upgrade", MakerApiReply::Json(R"({"status":0,"data":{"downloadUrl":")" + url + R"("}})"));
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, folders_.program() / "ca.pem"};
  ConnectedNetwork network_;
  testsupport::Installed<os::INetworkState> installedNetwork_{os::InstallNetworkState, &network_};
  FakeMakerApi api_{FakeMakerApi::Transport::kTls, &ca_};
};

TEST_F(FirmwareDownloadTest, TheRequestCarriesTheDeviceTextsInOrderAndEncoded) {
  EXPECT_EQ(FirmwareRequestUrl(FirmwareTarget::kMouse),
            api_.Host() + "/api/upgrade?planCode=PLAN001&type=MOUSE&productCode=56&num=1.2.3");
  EXPECT_EQ(FirmwareRequestUrl(FirmwareTarget::kDongle),
            api_.Host() + "/api/upgrade?planCode=PLAN001&type=USB&productCode=56&num=1.2.3");

  // Device-reported text cannot add a parameter.
  CAppConfig::Instance()->SetMouseType("56&type=USB");
  DownloadMouseFirmwareThread();
  const auto requests = api_.Requests("/api/upgrade");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].fields.size(), 4u);
  EXPECT_EQ(requests[0].Field("productCode"), "56&type=USB");
  EXPECT_EQ(requests[0].Field("type"), "MOUSE");
}

TEST_F(FirmwareDownloadTest, TheHostIsAlwaysReachedOverHttps) {
  CAppConfig* config = CAppConfig::Instance();
  const std::string bare = "127.0.0.1:" + std::to_string(api_.port());
  const struct Case {
    const char* name;
    std::string host;
    std::string lives;
    std::string expected;  // the request's base; empty: no request
  } cases[] = {
      {"bare host", bare, "0", "https://" + bare},
      {"https host", "https://" + bare + "/", "0", "https://" + bare},
      {"plain http host", "http://" + bare, "0", ""},
      {"no host", "", "0", ""},
      {"live host chosen", bare, "1", "https://live.example"},
  };
  config->SetApiLiveHost("live.example");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config->SetApiTestHost(c.host);
    config->m_lives.Set(c.lives);
    const std::string url = FirmwareRequestUrl(FirmwareTarget::kMouse);
    if (c.expected.empty()) {
      EXPECT_EQ(url, "");
    } else {
      EXPECT_EQ(url.substr(0, url.find("/api/")), c.expected);
    }
  }
  config->m_lives.Set("0");
  config->SetApiTestHost(bare);
  DownloadMouseFirmwareThread();
  EXPECT_EQ(api_.Requests("/api/upgrade").size(), 1u);  // the TLS fake answered
}

TEST_F(FirmwareDownloadTest, OnlyAWholeImageFromAVerifiedHttpsAddressIsKept) {
  testsupport::TestCa stranger;
  const testsupport::TestCertificate strangeLeaf = stranger.Issue();
  FakeMakerApi wrongCertificate(FakeMakerApi::Transport::kTls, nullptr, &strangeLeaf);
  FakeMakerApi plain;
  ASSERT_TRUE(wrongCertificate.Start());
  ASSERT_TRUE(plain.Start());
  const std::string image = "header  123456\r\n0A\r\nFF\r\n";
  for (FakeMakerApi* server : {&api_, &wrongCertificate, &plain})
    server->ServeFile("/fw/mouse.dat", image, "application/octet-stream");
  MakerApiReply broken;
  broken.body = std::string(100000, 'x');
  broken.contentType = "application/octet-stream";
  broken.drop = true;
  api_.Script("/fw/broken.dat", broken);

  const struct Case {
    const char* name;
    std::optional<MakerApiReply> reply;  // of /api/upgrade
    std::optional<std::string> expected;
  } cases[] = {
      {"empty address", MakerApiReply::Json(R"({"data":{"downloadUrl":""}})"), std::nullopt},
      {"no data", MakerApiReply::Json(R"({"status":0})"), std::nullopt},
      {"data not an object", MakerApiReply::Json(R"({"data":"x"})"), std::nullopt},
      {"address not text", MakerApiReply::Json(R"({"data":{"downloadUrl":7}})"), std::nullopt},
      {"not JSON", MakerApiReply::Json("<html>"), std::nullopt},
      {"plain http address",
       MakerApiReply::Json(R"({"data":{"downloadUrl":")" + plain.Url("/fw/mouse.dat") + R"("}})"), std::nullopt},
      {"wrong certificate",
       MakerApiReply::Json(R"({"data":{"downloadUrl":")" + wrongCertificate.Url("/fw/mouse.dat") + R"("}})"),
       std::nullopt},
      {"broken off", MakerApiReply::Json(R"({"data":{"downloadUrl":")" + api_.Url("/fw/broken.dat") + R"("}})"),
       std::nullopt},
      {"good image", MakerApiReply::Json(R"({"data":{"downloadUrl":")" + api_.Url("/fw/mouse.dat") + R"("}})"),
       image},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes(os::ProgramFileForWriting(FirmwareImageFile(FirmwareTarget::kMouse)), "old");
    api_.Script("/api/upgrade", *c.reply);
    DownloadMouseFirmwareThread();
    EXPECT_EQ(ImageFile(FirmwareTarget::kMouse), c.expected);
  }
  EXPECT_TRUE(plain.Requests("/fw/mouse.dat").empty());
  // Nothing but the image file is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folders_.program()))
    EXPECT_EQ(entry.path().filename().string().find("Talvex_Mouse_FM.dat."), std::string::npos)
        << entry.path();
}

TEST_F(FirmwareDownloadTest, AReplyLaterThanThreeSecondsDownloadsNothing) {
  api_.ServeFile("/fw/mouse.dat", "header  123456\r\n0A\r\n", "application/octet-stream");
  MakerApiReply late = MakerApiReply::Json(R"({"data":{"downloadUrl":")" + api_.Url("/fw/mouse.dat") + R"("}})");
  late.delay = 4s;
  api_.Script("/api/upgrade", late);
  const Clock::time_point start = Clock::now();
  DownloadMouseFirmwareThread();
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 2900ms);
  EXPECT_LT(waited, 3800ms);
  EXPECT_EQ(ImageFile(FirmwareTarget::kMouse), std::nullopt);
  api_.Stop();  // ends the delay, so the worker ends
}

TEST_F(FirmwareDownloadTest, DeviceReadyEventsInARowStartOneDownloadPerImage) {
  const std::string mouse = "header  123456\r\n01\r\n";
  const std::string dongle = "header  123456\r\n02\r\n";
  api_.ServeFile("/fw/mouse.dat", mouse, "application/octet-stream");
  api_.ServeFile("/fw/dongle.dat", dongle, "application/octet-stream");
  // The same reply names the image of each kind by its request's type.
  MakerApiReply mouseReply =
      MakerApiReply::Json(R"({"data":{"downloadUrl":")" + api_.Url("/fw/mouse.dat") + R"("}})");
  mouseReply.delay = 300ms;
  api_.Script("/api/upgrade", mouseReply);
  StartFirmwareDownload();
  StartFirmwareDownload();
  ASSERT_TRUE(WaitUntil([] { return RunningFirmwareDownloads() == 0; }, 10s));
  const auto requests = api_.Requests("/api/upgrade");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].Field("type"), requests[1].Field("type"));
  EXPECT_EQ(ImageFile(FirmwareTarget::kMouse), mouse);
  EXPECT_EQ(ImageFile(FirmwareTarget::kDongle), mouse);  // the reply offered the same image to both
  // Once they ended, the next event checks again.
  StartFirmwareDownload();
  ASSERT_TRUE(WaitUntil([] { return RunningFirmwareDownloads() == 0; }, 10s));
  EXPECT_EQ(api_.Requests("/api/upgrade").size(), 4u);
}

}  // namespace
