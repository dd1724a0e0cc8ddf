// Hot keys grabbed on the root window of Xvfb: refused when another client
// holds the chord, delivered when the user presses it, and never fired by
// the program's own injected keys.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "os/hot_key_grabs.h"
#include "os/input.h"
#include "os/input_synthesis.h"
#include "os/window_system.h"
#include "os/x11_hot_keys.h"
#include "os/x11_input_synthesis.h"
#include "support/installed.h"
#include "support/x11_test_client.h"
// Last: Xlib's macros (None, Bool, ...) would rename the names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

class X11HotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    hotKeys = os::X11HotKeys::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(hotKeys, nullptr);
    grabs.emplace(os::InstallHotKeyGrabs, hotKeys.get());
    os::WindowCreateParams params;
    params.className = L"HotKeyOwner";
    params.proc = [this](os::WindowHandle, unsigned message, os::Wparam wParam, os::Lparam) {
      if (message == os::WM_HOTKEY) fired.push_back(static_cast<int>(wParam));
      return os::Lresult{0};
    };
    window = os::CreateWindowW(params);
  }
  void TearDown() override {
    if (window != nullptr) os::DestroyWindow(window);
    os::testing::ResetInput();
  }

  // Handles what reached the window within a short while.
  std::vector<int> Fired() {
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
      os::RunUntilIdle();
      std::this_thread::sleep_for(5ms);
    }
    return fired;
  }

  std::unique_ptr<os::X11HotKeys> hotKeys;
  std::optional<testsupport::Installed<os::IHotKeyGrabs>> grabs;
  os::WindowHandle window = nullptr;
  std::vector<int> fired;
};

TEST_F(X11HotKeysTest, AChordAnotherClientGrabbedIsRefusedUntilItLetsGo) {
  testsupport::X11TestClient other(testsupport::X11TestDisplay());
  other.GrabKey(XK_k, ControlMask | Mod1Mask);
  EXPECT_FALSE(os::RegisterHotKey(window, 1, os::MOD_CONTROL | os::MOD_ALT, 'K'));
  EXPECT_TRUE(os::RegisterHotKey(window, 2, os::MOD_CONTROL | os::MOD_SHIFT, 'K')) << "another chord is free";
  other.UngrabKey(XK_k, ControlMask | Mod1Mask);
  EXPECT_TRUE(os::RegisterHotKey(window, 1, os::MOD_CONTROL | os::MOD_ALT, 'K'));
  EXPECT_TRUE(os::UnregisterHotKey(window, 1));
  other.GrabKey(XK_k, ControlMask | Mod1Mask);  // released on the desktop too
  other.UngrabKey(XK_k, ControlMask | Mod1Mask);
}

TEST_F(X11HotKeysTest, TheUsersChordFiresTheHotKeyWhateverTheLockKeys) {
  ASSERT_TRUE(os::RegisterHotKey(window, 7, os::MOD_CONTROL | os::MOD_ALT, 'J'));
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  user.Chord({XK_Control_L, XK_Alt_L, XK_j});
  EXPECT_EQ(Fired(), std::vector<int>{7});
  user.Chord({XK_Num_Lock});  // Num Lock on: X counts it as a modifier
  user.Chord({XK_Control_L, XK_Alt_L, XK_j});
  user.Chord({XK_Num_Lock});
  EXPECT_EQ(Fired(), (std::vector<int>{7, 7}));
  user.Chord({XK_Control_L, XK_j});
  EXPECT_EQ(Fired(), (std::vector<int>{7, 7})) << "another chord";
}

TEST_F(X11HotKeysTest, TheProgramsOwnCtrlVPastesInsteadOfFiringItsOwnHotKey) {
  ASSERT_TRUE(os::RegisterHotKey(window, 3, os::MOD_CONTROL, 'V'));
  auto synthesizer = os::X11InputSynthesizer::Connect(testsupport::X11TestDisplay());
  ASSERT_NE(synthesizer, nullptr);
  synthesizer->SetPressGuard([this](unsigned keycode, const std::function<void()>& press) {
    hotKeys->WithoutGrabsOf(keycode, press);
  });
  testsupport::X11TestClient client(testsupport::X11TestDisplay());
  client.Focus();
  client.OwnClipboard("from the clipboard");
  synthesizer->KeyEvent(os::VK_CONTROL, 0, 0, 0);
  synthesizer->KeyEvent('V', 0, 0, 0);
  synthesizer->KeyEvent('V', 0, os::KEYEVENTF_KEYUP, 0);
  synthesizer->KeyEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP, 0);
  EXPECT_TRUE(client.WaitForText(L"from the clipboard", 2s)) << testing::PrintToString(client.Text());
  EXPECT_TRUE(Fired().empty());
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  user.Chord({XK_Control_L, XK_v});
  EXPECT_EQ(Fired(), std::vector<int>{3}) << "the grab is back for the user";
}

}  // namespace
