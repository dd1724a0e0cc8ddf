#include "os/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// Counts the notices that reach a listener (on its thread).
class NoticeCounter {
 public:
  std::function<void()> Callback() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++count_;
      arrived_.notify_all();
    };
  }
  bool WaitFor(int count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 5s, [&] { return count_ >= count; });
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;  // guards count_
  std::condition_variable arrived_;
  int count_ = 0;
};

void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

// Sends raw bytes to the channel's socket, as a foreign client would.
void SendRaw(const std::filesystem::path& socketPath, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { os::testing::SetRuntimeFolderForTesting(folder_.path()); }
  void TearDown() override { os::testing::SetRuntimeFolderForTesting({}); }
  testsupport::TempFolder folder_;
};

TEST_F(SingleInstanceTest, SecondProcessSeesTheFirstAndItsNoticeArrives) {
  os::SingleInstanceLock first("正式版");
  ASSERT_TRUE(first.Held());
  EXPECT_FALSE(first.AlreadyExists());
  NoticeCounter notices;
  ASSERT_TRUE(first.ListenForTrayClicks(notices.Callback()));

  const int status = testsupport::RunInChildProcess([] {
    os::SingleInstanceLock second("正式版");
    Require(second.AlreadyExists() && !second.Held(), "second instance took the lock");
    Require(os::SendTrayClickNotice("正式版"), "notice not sent");
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(notices.WaitFor(1));

  struct stat info {};
  ASSERT_EQ(stat((folder_ / "正式版.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SingleInstanceTest, ChannelsAreIndependent) {
  os::SingleInstanceLock a("alpha");
  os::SingleInstanceLock b("beta");
  EXPECT_TRUE(a.Held());
  EXPECT_TRUE(b.Held());
  NoticeCounter toA;
  NoticeCounter toB;
  ASSERT_TRUE(a.ListenForTrayClicks(toA.Callback()));
  ASSERT_TRUE(b.ListenForTrayClicks(toB.Callback()));
  ASSERT_TRUE(os::SendTrayClickNotice("beta"));
  EXPECT_TRUE(toB.WaitFor(1));
  EXPECT_EQ(toA.Count(), 0);
}

TEST_F(SingleInstanceTest, ReleasedLockCanBeTakenAgain) {
  auto first = std::make_unique<os::SingleInstanceLock>("relaunch");
  ASSERT_TRUE(first->Held());
  NoticeCounter notices;
  ASSERT_TRUE(first->ListenForTrayClicks(notices.Callback()));
  EXPECT_TRUE(os::SingleInstanceLock("relaunch").AlreadyExists());  // a second object of this process too

  first->Release();
  EXPECT_FALSE(first->Held());
  EXPECT_FALSE(os::SendTrayClickNotice("relaunch"));  // nobody listens any more
  const int status = testsupport::RunInChildProcess([] {
    os::SingleInstanceLock next("relaunch");
    Require(next.Held() && !next.AlreadyExists(), "lock not free after release");
  });
  EXPECT_EQ(status, 0);

  os::SingleInstanceLock again("relaunch");
  EXPECT_TRUE(again.Held());
  NoticeCounter later;
  ASSERT_TRUE(again.ListenForTrayClicks(later.Callback()));  // the stale socket is replaced
  ASSERT_TRUE(os::SendTrayClickNotice("relaunch"));
  EXPECT_TRUE(later.WaitFor(1));
  EXPECT_EQ(notices.Count(), 0);
}

TEST_F(SingleInstanceTest, OnlyTheExactNoticeIsAccepted) {
  os::SingleInstanceLock lock("strict");
  NoticeCounter notices;
  ASSERT_TRUE(lock.ListenForTrayClicks(notices.Callback()));
  const std::filesystem::path socketPath = folder_ / "strict.sock";
  SendRaw(socketPath, "talvex-tray-click\n\x01\x02\x03\x04");  // trailing data
  SendRaw(socketPath, "talvex-tray-cl");                       // cut short
  SendRaw(socketPath, std::string(4096, 'x'));
  SendRaw(socketPath, "talvex-tray-click\n");
  EXPECT_TRUE(notices.WaitFor(1));
  ASSERT_TRUE(os::SendTrayClickNotice("strict"));
  EXPECT_TRUE(notices.WaitFor(2));
  EXPECT_EQ(notices.Count(), 2);
}

TEST_F(SingleInstanceTest, ListeningNeedsTheLock) {
  os::SingleInstanceLock holder("held");
  os::SingleInstanceLock other("held");
  NoticeCounter notices;
  EXPECT_FALSE(other.ListenForTrayClicks(notices.Callback()));
  EXPECT_TRUE(holder.ListenForTrayClicks(notices.Callback()));
  EXPECT_FALSE(holder.ListenForTrayClicks(notices.Callback()));  // once
}

TEST_F(SingleInstanceTest, LongChannelNamesStillGetANotice) {
  const std::string channel(200, 'c');
  os::SingleInstanceLock lock(channel);
  ASSERT_TRUE(lock.Held());
  NoticeCounter notices;
  ASSERT_TRUE(lock.ListenForTrayClicks(notices.Callback()));
  ASSERT_TRUE(os::SendTrayClickNotice(channel));
  EXPECT_TRUE(notices.WaitFor(1));
}

TEST(UserRuntimeFolderTest, FollowsXdgRuntimeDirElsePrivateTmpFolder) {
  testsupport::TempFolder xdg;
  const std::string xdgPath = xdg.path().string();
  const int status = testsupport::RunInChildProcess([&] {
    setenv("XDG_RUNTIME_DIR", xdgPath.c_str(), 1);
    Require(os::UserRuntimeFolder() == xdgPath, "XDG_RUNTIME_DIR not used");
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    const std::filesystem::path fallback = os::UserRuntimeFolder();
    Require(fallback == "/tmp/talvex-" + std::to_string(getuid()), "wrong fallback folder");
    struct stat info {};
    Require(lstat(fallback.c_str(), &info) == 0 && S_ISDIR(info.st_mode), "fallback not made");
    Require((info.st_mode & 0777) == 0700 && info.st_uid == getuid(), "fallback not private");
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
