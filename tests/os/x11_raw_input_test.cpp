// The user's keyboard and mouse reach the program's low-level hooks through
// XInput2 raw events; the program's own injected keys reach them once.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "os/input.h"
#include "os/window_system.h"
#include "os/x11_input_synthesis.h"
#include "os/x11_raw_input.h"
#include "support/x11_test_client.h"
// Last: Xlib's macros (None, Bool, ...) would rename the names above.
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

struct Seen {
  std::uint32_t vk;  // the key, or the mouse message
  bool up;
  bool injected;
  bool operator==(const Seen&) const = default;
};

class X11RawInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVEX_REQUIRE_X11_DISPLAY();
    synthesizer = os::X11InputSynthesizer::Connect(testsupport::X11TestDisplay());
    ASSERT_NE(synthesizer, nullptr);
    raw = os::X11RawInput::Connect(testsupport::X11TestDisplay(), synthesizer.get());
    ASSERT_NE(raw, nullptr);
    os::EnsureThreadQueue();
    keyboard = os::SetLowLevelKeyboardHook([this](int, os::Wparam, os::Lparam lParam) -> os::Lresult {
      const auto& record = *reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
      seen.push_back({record.vkCode, (record.flags & os::LLKHF_UP) != 0, (record.flags & os::LLKHF_INJECTED) != 0});
      return 0;
    });
    mouse = os::SetLowLevelMouseHook([this](int, os::Wparam message, os::Lparam lParam) -> os::Lresult {
      const auto& record = *reinterpret_cast<const os::MouseHookRecord*>(lParam);
      seen.push_back({static_cast<std::uint32_t>(message), false, (record.flags & os::LLMHF_INJECTED) != 0});
      return 0;
    });
  }
  void TearDown() override { os::testing::ResetInput(); }

  // Pumps the hook calls that arrive within a short while.
  std::vector<Seen> Collect() {
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
      os::RunUntilIdle();
      std::this_thread::sleep_for(2ms);
    }
    return std::exchange(seen, {});
  }

  std::unique_ptr<os::X11InputSynthesizer> synthesizer;
  std::unique_ptr<os::X11RawInput> raw;
  os::HookHandle keyboard = nullptr;
  os::HookHandle mouse = nullptr;
  std::vector<Seen> seen;
};

TEST_F(X11RawInputTest, TheUsersKeysAndClicksPassTheHooksAsPhysicalOnes) {
  testsupport::X11UserInput user(testsupport::X11TestDisplay());
  user.Chord({XK_Control_R, XK_F5});
  user.Click(1);
  const std::vector<Seen> expected = {{os::VK_RCONTROL, false, false}, {os::VK_F1 + 4, false, false},
                                      {os::VK_F1 + 4, true, false},    {os::VK_RCONTROL, true, false},
                                      {os::WM_LBUTTONDOWN, false, false}, {os::WM_LBUTTONUP, false, false}};
  EXPECT_EQ(Collect(), expected);
}

TEST_F(X11RawInputTest, TheProgramsOwnKeysPassTheHooksOnceAsInjected) {
  synthesizer->KeyEvent('Q', 0, 0, 0);
  synthesizer->KeyEvent('Q', 0, os::KEYEVENTF_KEYUP, 0);
  synthesizer->TypeCharacter(nullptr, u'z');  // the character path passes no hook
  const std::vector<Seen> expected = {{'Q', false, true}, {'Q', true, true}};
  EXPECT_EQ(Collect(), expected);
}

}  // namespace
