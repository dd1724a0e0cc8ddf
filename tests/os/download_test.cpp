#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "os/download.h"
#include "support/fake_maker_api.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::ReadFileBytes;

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    testsupport::ClearProxyEnvironment();
    EXPECT_TRUE(api_.Start());
    api_.ServeFile("/files/50ZH_CN.jpg", kPicture);
    testsupport::WriteFileBytes(target_, "the old picture");
  }

  // Only the target itself is in the folder: no temporary file stays behind.
  std::size_t FilesInFolder() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++count;
    return count;
  }

  const std::string kPicture = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(70000, '\0') + "end";
  testsupport::TempFolder folder_;
  std::filesystem::path target_ = folder_ / "50ZH_CN.jpg";
  FakeMakerApi api_;
};

TEST_F(DownloadTest, AWholeReplyReplacesTheFile) {
  EXPECT_TRUE(os::DownloadUrlToFile(api_.Url("/files/50ZH_CN.jpg"), target_));
  EXPECT_TRUE(ReadFileBytes(target_) == kPicture);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(DownloadTest, AFailedDownloadLeavesTheOldFileAndNoBrokenOne) {
  MakerApiReply dropped = MakerApiReply::Json(kPicture);
  dropped.drop = true;
  MakerApiReply stalled = MakerApiReply::Json(kPicture);
  stalled.stall = 4s;
  const struct Case {
    const char* name;
    std::string path;
    MakerApiReply reply;
  } cases[] = {
      {"error status", "/files/missing.jpg", MakerApiReply::Json("not found", 404)},
      {"dropped", "/files/dropped.jpg", dropped},
      {"stalled", "/files/stalled.jpg", stalled},
  };
  const os::DownloadLimits limits{2s, 1s};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_.Script(c.path, c.reply);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(os::DownloadUrlToFile(api_.Url(c.path), target_, limits));
    EXPECT_LE(std::chrono::steady_clock::now() - start, 3500ms);
    EXPECT_EQ(ReadFileBytes(target_), "the old picture");
    EXPECT_EQ(FilesInFolder(), 1u);
  }
}

TEST_F(DownloadTest, OnlyHttpAndVerifiedHttpsAreFetched) {
  const std::filesystem::path source = folder_ / "source.jpg";
  testsupport::WriteFileBytes(source, "local bytes");
  EXPECT_FALSE(os::DownloadUrlToFile("file://" + source.string(), target_));
  EXPECT_FALSE(os::DownloadUrlToFile("ftp://127.0.0.1/x.jpg", target_));
  testsupport::TestCa ca;
  testsupport::TestCa stranger;
  const testsupport::TestCertificate unknown = stranger.Issue();
  testsupport::TrustedTestCa trust(ca, folder_ / "ca.pem");
  FakeMakerApi secure(FakeMakerApi::Transport::kTls, &ca);
  FakeMakerApi impostor(FakeMakerApi::Transport::kTls, nullptr, &unknown);
  ASSERT_TRUE(secure.Start());
  ASSERT_TRUE(impostor.Start());
  impostor.ServeFile("/x.jpg", "impostor");
  EXPECT_FALSE(os::DownloadUrlToFile(impostor.Url("/x.jpg"), target_));
  EXPECT_EQ(ReadFileBytes(target_), "the old picture");
  // A redirect from https to plain http is not followed.
  secure.Script("/x.jpg", MakerApiReply::Redirect(api_.Url("/files/50ZH_CN.jpg")));
  EXPECT_FALSE(os::DownloadUrlToFile(secure.Url("/x.jpg"), target_));
  secure.ServeFile("/y.jpg", "secure bytes");
  EXPECT_TRUE(os::DownloadUrlToFile(secure.Url("/y.jpg"), target_));
  EXPECT_EQ(ReadFileBytes(target_), "secure bytes");
}

}  // namespace
