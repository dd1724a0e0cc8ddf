// A display that goes away while the X11 backends use it (the user's session
// ends, the server crashes): every call comes back, with a failure or an
// empty answer, and nothing ends the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>

#include "os/clipboard.h"
#include "os/input.h"
#include "os/x11_clipboard.h"
#include "os/x11_hot_keys.h"
#include "os/x11_input_synthesis.h"
#include "os/x11_window_server.h"

extern char** environ;

namespace {

// An Xvfb of the test's own, on a display number it picks free.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char number[16] = {};
    if (pid_ > 0 && read(fds[0], number, sizeof number - 1) > 0) display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    close(fds[0]);
  }
  ~PrivateXServer() { Stop(); }
  const char* Display() const { return display_.empty() ? nullptr : display_.c_str(); }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(X11LostDisplayTest, EveryBackendFailsSoftlyOnceTheServerIsGone) {
  PrivateXServer server;
  if (server.Display() == nullptr) GTEST_SKIP() << "Xvfb (Debian package xvfb) is not installed";
  auto synthesizer = os::X11InputSynthesizer::Connect(server.Display());
  auto windows = os::X11WindowServer::Connect(server.Display());
  auto clipboard = os::X11Clipboard::Connect(server.Display());
  auto hotKeys = os::X11HotKeys::Connect(server.Display());
  ASSERT_TRUE(synthesizer && windows && clipboard && hotKeys);
  synthesizer->TypeCharacter(nullptr, u'语');  // a binding is held when the server goes
  ASSERT_TRUE(clipboard->Open(nullptr));
  clipboard->Empty();
  clipboard->SetData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(L"kept"));
  clipboard->Close();

  server.Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  EXPECT_FALSE(synthesizer->TypeCharacter(nullptr, u'a'));
  synthesizer->KeyEvent('A', 0, 0, 0);
  synthesizer->MouseEvent(0x0201, os::Point{1, 1}, 0, 0);
  EXPECT_EQ(windows->GetForegroundWindow(), nullptr);
  windows->GetCursorPos();
  EXPECT_TRUE(windows->CaptureScreen(os::Rect{0, 0, 10, 10}).argb.empty());
  EXPECT_FALSE(hotKeys->Grab(os::MOD_CONTROL, 'K'));
  ASSERT_TRUE(clipboard->Open(nullptr));
  clipboard->GetData(os::CF_UNICODETEXT);
  clipboard->Close();
  EXPECT_FALSE(clipboard->IsFormatAvailable(os::CF_HDROP));
  synthesizer.reset();  // restoring the keymap of a server that is gone
  windows.reset();
  clipboard.reset();
  hotKeys.reset();
}

}  // namespace
