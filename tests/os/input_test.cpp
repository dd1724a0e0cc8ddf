#include "os/input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "os/window_system.h"
#include "support/child_window.h"
#include "support/desktop_fixture.h"

namespace {

using namespace std::chrono_literals;

struct Message {
  unsigned message;
  os::Wparam wParam;
  os::Lparam lParam;
};

// A visible top-level window on the creating thread that keeps the input
// messages it receives.
class RecordingWindow {
 public:
  explicit RecordingWindow(os::Rect rect = {0, 0, 200, 100}) {
    os::WindowCreateParams params;
    params.className = L"Recorder";
    params.style = os::WS_VISIBLE;
    params.x = rect.left;
    params.y = rect.top;
    params.width = rect.Width();
    params.height = rect.Height();
    params.proc = [this](os::WindowHandle, unsigned message, os::Wparam wParam, os::Lparam lParam) {
      if (message >= os::WM_KEYDOWN || message == os::WM_HOTKEY) {
        std::lock_guard lock(mutex_);
        messages_.push_back({message, wParam, lParam});
      }
      return os::Lresult{0};
    };
    window_ = os::CreateWindowW(params);
  }
  ~RecordingWindow() { os::DestroyWindow(window_); }

  os::WindowHandle window() const { return window_; }
  std::vector<Message> Take(unsigned message) {
    std::lock_guard lock(mutex_);
    std::vector<Message> taken;
    for (const Message& m : messages_) {
      if (m.message == message) taken.push_back(m);
    }
    return taken;
  }
  std::vector<os::Wparam> KeysDown() {
    std::vector<os::Wparam> keys;
    for (const Message& m : Take(os::WM_KEYDOWN)) keys.push_back(m.wParam);
    return keys;
  }

 private:
  std::mutex mutex_;  // guards messages_
  std::vector<Message> messages_;
  os::WindowHandle window_ = nullptr;
};

// A thread that pumps its own message loop until the object goes.
class LoopThread {
 public:
  LoopThread() {
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    thread_ = std::thread([ready = std::move(ready)]() mutable {
      os::EnsureThreadQueue();
      ready.set_value();
      os::RunMessageLoop();
    });
    started.wait();
  }
  ~LoopThread() {
    os::PostThreadTask(thread_.get_id(), [] { os::PostQuitMessage(0); });
    thread_.join();
  }
  std::thread::id id() const { return thread_.get_id(); }
  // Runs task on the loop thread and waits for it.
  void Run(std::function<void()> task) { os::SendThreadTask(thread_.get_id(), std::move(task)); }

 private:
  std::thread thread_;
};

void Tap(unsigned vk) {
  os::KeybdEvent(vk, 0, 0);
  os::KeybdEvent(vk, 0, os::KEYEVENTF_KEYUP);
}

class InputTest : public testsupport::DesktopTest {};

TEST_F(InputTest, AtomsAreStablePerNameAndInTheGlobalRange) {
  EXPECT_EQ(os::GlobalFindAtomW(L"TalvexHotKey_never_added"), 0);
  const os::Atom input = os::GlobalAddAtomW(L"TalvexHotKey_input");
  EXPECT_GE(input, 0xC000);
  EXPECT_EQ(os::GlobalAddAtomW(L"talvexhotkey_INPUT"), input);
  EXPECT_EQ(os::GlobalFindAtomW(L"TalvexHotKey_input"), input);
  EXPECT_NE(os::GlobalAddAtomW(L"TalvexHotKey_trans"), input);
  EXPECT_EQ(os::GlobalAddAtomW(L""), 0);
}

TEST_F(InputTest, HotKeyIsRefusedWhenTaken) {
  RecordingWindow first;
  RecordingWindow second;
  os::testing::ReserveHotKeyForOtherProgram(os::MOD_CONTROL | os::MOD_ALT, 'T');
  ASSERT_TRUE(os::RegisterHotKey(first.window(), 1, os::MOD_CONTROL, 'Q'));

  struct Case {
    const char* name;
    os::WindowHandle window;
    int id;
    unsigned modifiers;
    unsigned vk;
    bool registered;
  };
  const Case cases[] = {
      {"chord of another window", second.window(), 7, os::MOD_CONTROL, 'Q', false},
      {"chord of another program", second.window(), 7, os::MOD_ALT | os::MOD_CONTROL, 'T', false},
      {"same id on the same window", first.window(), 1, os::MOD_SHIFT, 'Q', false},
      {"no window", nullptr, 7, os::MOD_SHIFT, 'Q', false},
      {"no key", second.window(), 7, os::MOD_SHIFT, 0, false},
      {"other modifiers", second.window(), 7, os::MOD_CONTROL | os::MOD_SHIFT, 'Q', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::RegisterHotKey(c.window, c.id, c.modifiers, c.vk), c.registered) << c.name;
  }

  EXPECT_TRUE(os::UnregisterHotKey(first.window(), 1));
  EXPECT_FALSE(os::UnregisterHotKey(first.window(), 1));
  EXPECT_TRUE(os::RegisterHotKey(second.window(), 8, os::MOD_CONTROL, 'Q'));
}

TEST_F(InputTest, HotKeysEndWithTheirWindow) {
  auto owner = std::make_unique<RecordingWindow>();
  ASSERT_TRUE(os::RegisterHotKey(owner->window(), 1, os::MOD_CONTROL, 'Q'));
  owner.reset();
  RecordingWindow other;
  EXPECT_TRUE(os::RegisterHotKey(other.window(), 1, os::MOD_CONTROL, 'Q'));
}

// The chord goes to the hot-key window only; other modifier sets and the
// plain key reach the foreground window.
TEST_F(InputTest, RegisteredChordPostsHotKeyInsteadOfReachingTheApplication) {
  RecordingWindow hub;
  RecordingWindow application;
  os::SetForegroundWindow(application.window());
  ASSERT_TRUE(os::RegisterHotKey(hub.window(), 0x2A, os::MOD_SHIFT, 'Q'));

  os::KeybdEvent(os::VK_SHIFT, 0, 0);
  Tap('Q');  // the hot key
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  Tap('Q');  // Ctrl+Shift+Q is not it
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent(os::VK_SHIFT, 0, os::KEYEVENTF_KEYUP);
  Tap('Q');
  os::RunUntilIdle();

  const std::vector<Message> hotKeys = hub.Take(os::WM_HOTKEY);
  ASSERT_EQ(hotKeys.size(), 1u);
  EXPECT_EQ(hotKeys[0].wParam, 0x2Au);
  EXPECT_EQ(hotKeys[0].lParam, os::MOD_SHIFT | ('Q' << 16));
  EXPECT_EQ(application.KeysDown(), (std::vector<os::Wparam>{os::VK_SHIFT, os::VK_CONTROL, 'Q', 'Q'}));
  const std::vector<Message> characters = application.Take(os::WM_CHAR);
  ASSERT_EQ(characters.size(), 1u);  // none while Ctrl is held
  EXPECT_EQ(characters[0].wParam, static_cast<os::Wparam>(L'q'));
}

TEST_F(InputTest, NoRepeatHotKeyFiresOncePerPress) {
  RecordingWindow hub;
  ASSERT_TRUE(os::RegisterHotKey(hub.window(), 1, os::MOD_NOREPEAT, os::VK_F1 + 8));
  os::KeybdEvent(os::VK_F1 + 8, 0, 0);
  os::KeybdEvent(os::VK_F1 + 8, 0, 0);  // auto-repeat
  os::KeybdEvent(os::VK_F1 + 8, 0, os::KEYEVENTF_KEYUP);
  os::KeybdEvent(os::VK_F1 + 8, 0, 0);
  os::RunUntilIdle();
  EXPECT_EQ(hub.Take(os::WM_HOTKEY).size(), 2u);
}

TEST_F(InputTest, HookChainRunsNewestFirstAndASwallowStopsTheEvent) {
  RecordingWindow application;
  os::SetForegroundWindow(application.window());
  std::vector<std::string> seen;
  const os::HookHandle older =
      os::SetLowLevelKeyboardHook([&](int code, os::Wparam message, os::Lparam lParam) {
        const auto& record = *reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
        if (code == os::HC_ACTION && message == os::WM_KEYDOWN)
          seen.push_back("older " + std::to_string(record.vkCode));
        return os::CallNextHookEx(nullptr, code, message, lParam);
      });
  const os::HookHandle newer =
      os::SetLowLevelKeyboardHook([&](int, os::Wparam message, os::Lparam lParam) {
        const auto& record = *reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
        if (message == os::WM_KEYDOWN) seen.push_back("newer " + std::to_string(record.vkCode));
        return os::Lresult{record.vkCode == 'X' ? 1 : 0};
      });
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);

  Tap('A');
  os::KeybdEvent('X', 0, 0);
  EXPECT_EQ(os::GetAsyncKeyState('X'), 0);  // a swallowed press leaves the key up
  os::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"newer 65", "older 65", "newer 88"}));
  EXPECT_EQ(application.KeysDown(), std::vector<os::Wparam>{'A'});

  EXPECT_TRUE(os::UnhookWindowsHookEx(newer));
  EXPECT_FALSE(os::UnhookWindowsHookEx(newer));
  Tap('X');
  os::RunUntilIdle();
  EXPECT_EQ(seen.back(), "older 88");
  EXPECT_EQ(application.KeysDown(), (std::vector<os::Wparam>{'A', 'X'}));
}

TEST_F(InputTest, HooksRunOnTheInstallingThread) {
  LoopThread ui;
  std::mutex mutex;  // guards records, threads
  std::vector<os::KeyboardHookRecord> records;
  std::vector<std::thread::id> threads;
  os::HookHandle hook = nullptr;
  ui.Run([&] {
    hook = os::SetLowLevelKeyboardHook([&](int, os::Wparam, os::Lparam lParam) {
      std::lock_guard lock(mutex);
      records.push_back(*reinterpret_cast<const os::KeyboardHookRecord*>(lParam));
      threads.push_back(std::this_thread::get_id());
      return os::Lresult{0};
    });
  });

  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::HardwareKeyEvent(os::VK_CONTROL, false);
  std::thread worker([] { os::KeybdEvent(os::VK_RCONTROL, 0, 0); });
  worker.join();

  std::lock_guard lock(mutex);
  ASSERT_EQ(records.size(), 3u);
  for (const std::thread::id thread : threads) EXPECT_EQ(thread, ui.id());
  EXPECT_EQ(records[0].vkCode, os::VK_LCONTROL);  // the side, as the system reports it
  EXPECT_EQ(records[0].flags, os::LLKHF_INJECTED);
  EXPECT_EQ(records[1].flags, os::LLKHF_UP);  // the hardware key is not injected
  EXPECT_EQ(records[2].vkCode, os::VK_RCONTROL);
  EXPECT_EQ(records[2].flags, os::LLKHF_INJECTED | os::LLKHF_EXTENDED);
  EXPECT_TRUE(os::UnhookWindowsHookEx(hook));
}

// A hook whose thread does not answer delays the event by the time-out only.
TEST_F(InputTest, EventPassesOnWhenTheHookThreadDoesNotAnswer) {
  os::testing::SetInputTimeoutForTesting(50ms);
  RecordingWindow application;
  os::SetForegroundWindow(application.window());
  std::promise<void> installed;
  std::promise<void> release;
  std::atomic<int> calls{0};
  std::thread stuck([&] {
    os::SetLowLevelKeyboardHook([&](int, os::Wparam, os::Lparam) {
      ++calls;
      return os::Lresult{1};
    });
    installed.set_value();
    release.get_future().wait();  // busy, not pumping
    os::RunUntilIdle();
  });
  installed.get_future().wait();
  Tap('B');
  os::RunUntilIdle();
  EXPECT_EQ(application.KeysDown(), std::vector<os::Wparam>{'B'});
  release.set_value();
  stuck.join();
  EXPECT_EQ(calls.load(), 2);  // the late calls ran, their answers came too late
}

TEST_F(InputTest, MouseHooksSeeClicksAndCanSwallowThem) {
  RecordingWindow target({100, 100, 300, 200});
  std::vector<os::MouseHookRecord> records;
  std::vector<os::Wparam> messages;
  bool swallow = false;
  os::SetLowLevelMouseHook([&](int, os::Wparam message, os::Lparam lParam) {
    messages.push_back(message);
    records.push_back(*reinterpret_cast<const os::MouseHookRecord*>(lParam));
    return os::Lresult{swallow ? 1 : 0};
  });

  os::MouseEvent(os::WM_LBUTTONDOWN, {150, 120});
  os::HardwareMouseEvent(os::WM_LBUTTONUP, {150, 120});
  swallow = true;
  os::MouseEvent(os::WM_RBUTTONDOWN, {160, 130});
  os::RunUntilIdle();

  EXPECT_EQ(messages, (std::vector<os::Wparam>{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, os::WM_RBUTTONDOWN}));
  EXPECT_EQ(records[0].pt, (os::Point{150, 120}));
  EXPECT_EQ(records[0].flags, os::LLMHF_INJECTED);
  EXPECT_EQ(records[1].flags, 0u);
  const std::vector<Message> down = target.Take(os::WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].lParam, 50 | (20 << 16));  // client coordinates
  EXPECT_EQ(down[0].wParam, os::MK_LBUTTON);
  EXPECT_EQ(target.Take(os::WM_LBUTTONUP).size(), 1u);
  EXPECT_TRUE(target.Take(os::WM_RBUTTONDOWN).empty());
  EXPECT_EQ(os::GetAsyncKeyState(os::VK_RBUTTON), 0);
  EXPECT_EQ(os::GetCursorPos(), (os::Point{150, 120}));  // the swallowed move did not happen
}

TEST_F(InputTest, KeyStateFollowsBothSidesOfAModifier) {
  os::KeybdEvent(os::VK_CONTROL, 0, 0);
  os::KeybdEvent(os::VK_RCONTROL, 0, 0);
  EXPECT_LT(os::GetKeyState(os::VK_CONTROL), 0);
  EXPECT_LT(os::GetAsyncKeyState(os::VK_LCONTROL), 0);
  os::KeybdEvent(os::VK_LCONTROL, 0, os::KEYEVENTF_KEYUP);
  EXPECT_LT(os::GetKeyState(os::VK_CONTROL), 0);  // the right one is still down
  os::KeybdEvent(os::VK_RCONTROL, 0, os::KEYEVENTF_KEYUP);
  EXPECT_EQ(os::GetKeyState(os::VK_CONTROL), 0);

  Tap(os::VK_CAPITAL);
  EXPECT_EQ(os::GetKeyState(os::VK_CAPITAL), 1);  // toggled, not down
}

TEST_F(InputTest, SysKeysWhileAltIsHeld) {
  RecordingWindow application;
  os::SetForegroundWindow(application.window());
  os::SendInput({os::KeyInput{os::VK_MENU, 0}, os::KeyInput{os::VK_TAB, 0},
                 os::KeyInput{os::VK_TAB, os::KEYEVENTF_KEYUP},
                 os::KeyInput{os::VK_MENU, os::KEYEVENTF_KEYUP}});
  os::RunUntilIdle();
  EXPECT_EQ(application.Take(os::WM_SYSKEYDOWN).size(), 2u);
  EXPECT_EQ(application.Take(os::WM_SYSKEYUP).size(), 2u);
  EXPECT_TRUE(application.Take(os::WM_KEYDOWN).empty());
  EXPECT_TRUE(application.Take(os::WM_CHAR).empty());
}

// Over a client area the default handling gives the arrow, unless a child's
// parent chose a shape of its own first.
TEST_F(InputTest, TheDefaultPointerIsTheArrowUnlessAChildsParentChooses) {
  bool parentChooses = false;
  os::WindowCreateParams params;
  params.className = L"Chooser";
  params.style = os::WS_VISIBLE;
  params.x = 0;
  params.y = 0;
  params.width = 200;
  params.height = 100;
  params.proc = [&parentChooses](os::WindowHandle window, unsigned message, os::Wparam wParam, os::Lparam lParam) {
    if (message == os::WM_SETCURSOR && parentChooses) {
      os::SetCursor(os::IDC_HAND);
      return os::Lresult{1};
    }
    return os::DefWindowProcW(window, message, wParam, lParam);
  };
  const os::WindowHandle parent = os::CreateWindowW(params);
  const os::WindowHandle child = testsupport::CreateChildWindow(parent, os::Rect{10, 10, 60, 60});
  const auto chosenOver = [&](os::WindowHandle window) {
    os::SetCursor(os::IDC_SIZEALL);
    os::SendMessageW(window, os::WM_SETCURSOR, reinterpret_cast<os::Wparam>(window),
                     static_cast<os::Lparam>(os::HTCLIENT | (os::WM_MOUSEMOVE << 16)));
    return os::GetCursor();
  };
  EXPECT_EQ(chosenOver(child), os::IDC_ARROW);
  parentChooses = true;
  EXPECT_EQ(chosenOver(child), os::IDC_HAND);
  os::DestroyWindow(parent);
}

TEST_F(InputTest, CursorDisplayCountAndShape) {
  EXPECT_EQ(os::ShowCursor(false), -1);
  EXPECT_EQ(os::ShowCursor(true), 0);
  EXPECT_EQ(os::SetCursor(os::IDC_SIZEALL), os::IDC_ARROW);
  EXPECT_EQ(os::GetCursor(), os::IDC_SIZEALL);
}

}  // namespace
