#include "os/dialogs.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "os/clock.h"
#include "os/input.h"
#include "os/window_system.h"
#include "support/desktop_fixture.h"
#include "support/manual_clock.h"

namespace {

using namespace std::chrono_literals;
using os::testing::DialogAnswer;
using os::testing::DialogKind;

class DialogsTest : public testsupport::DesktopTest {};

// Waits (real time) until a dialog with the caption exists with all its
// buttons (the last one is "Cancel" or the only one).
os::WindowHandle WaitForDialog(const wchar_t* caption, const wchar_t* lastButton) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    const os::WindowHandle dialog = os::FindWindowW(os::kDialogClassName, caption);
    if (dialog != nullptr && os::FindWindowExW(dialog, nullptr, L"Button", lastButton) != nullptr)
      return dialog;
    std::this_thread::sleep_for(2ms);
  }
  return nullptr;
}

void Click(os::WindowHandle button) {
  os::PostMessageW(button, os::WM_LBUTTONDOWN, 0, 0);
  os::PostMessageW(button, os::WM_LBUTTONUP, 0, 0);
}

TEST_F(DialogsTest, MessageBoxesTakeScriptedAnswersInOrderAndAreRecorded) {
  os::testing::ScriptDialogAnswer(DialogAnswer::Choice(os::IDCANCEL));
  os::testing::ScriptDialogAnswer(DialogAnswer::Choice(os::IDNO));
  EXPECT_EQ(os::MessageBoxW(nullptr, L"保存吗?", L"提示", 0x31), os::IDCANCEL);
  EXPECT_EQ(os::MessageBoxW(nullptr, L"删除吗?", L"提示", os::MB_YESNO), os::IDNO);
  EXPECT_EQ(os::MessageBoxW(nullptr, L"快捷键注册失败", L"提示", os::MB_OK), os::IDOK);  // no script left

  const auto records = os::testing::RecordedDialogs();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, DialogKind::MessageBox);
  EXPECT_EQ(records[0].text, L"保存吗?");
  EXPECT_EQ(records[0].caption, L"提示");
  EXPECT_EQ(records[0].flags, 0x31u);
  EXPECT_EQ(records[0].result, os::IDCANCEL);
  EXPECT_EQ(records[2].text, L"快捷键注册失败");
  EXPECT_EQ(records[2].result, os::IDOK);
  EXPECT_EQ(os::FindWindowW(os::kDialogClassName, nullptr), nullptr);  // all gone
}

TEST_F(DialogsTest, ButtonsFollowTheFlags) {
  struct Case {
    unsigned flags;
    std::vector<std::wstring> buttons;
  };
  const Case cases[] = {
      {os::MB_OK, {L"OK"}},
      {os::MB_OKCANCEL | os::MB_ICONEXCLAMATION, {L"OK", L"Cancel"}},
      {os::MB_YESNOCANCEL, {L"Yes", L"No", L"Cancel"}},
      {os::MB_YESNO, {L"Yes", L"No"}},
      {os::MB_RETRYCANCEL, {L"Retry", L"Cancel"}},
  };
  std::vector<std::wstring> seen;
  os::SetCbtHook([&](int code, os::Wparam wParam, os::Lparam) {
    const auto dialog = reinterpret_cast<os::WindowHandle>(wParam);
    if (code != os::HCBT_CREATEWND) return os::Lresult{0};
    for (os::WindowHandle button = os::FindWindowExW(dialog, nullptr, L"Button", nullptr); button != nullptr;
         button = os::FindWindowExW(dialog, button, L"Button", nullptr)) {
      seen.push_back(os::GetWindowTextW(button));
    }
    return os::Lresult{0};
  });
  for (const Case& c : cases) {
    seen.clear();
    os::MessageBoxW(nullptr, L"text", L"caption", c.flags);
    EXPECT_EQ(seen, c.buttons) << c.flags;
  }
}

// The program's shortcut-dialog hook: find "Cancel", rename it, click it.
// The dialog comes up on a worker thread, as during the application scan.
TEST_F(DialogsTest, HookFindsAndClicksCancelOfADialogOnAnyThread) {
  testsupport::ManualClock clock;
  os::InstallClock(&clock);
  std::vector<int> codes;
  os::SetCbtHook([&](int code, os::Wparam wParam, os::Lparam lParam) {
    codes.push_back(code);
    const auto window = reinterpret_cast<os::WindowHandle>(wParam);
    if ((code == os::HCBT_CREATEWND || code == os::HCBT_SETFOCUS) && os::GetClassNameW(window) == L"#32770" &&
        os::GetWindowTextW(window).find(L"快捷") != std::wstring::npos) {
      os::WindowHandle button = os::FindWindowExW(window, nullptr, L"Button", L"Cancel");
      if (button != nullptr) os::SetWindowTextW(button, L"取消");
      if (button == nullptr) button = os::FindWindowExW(window, nullptr, L"Button", L"取消");
      if (button != nullptr) {
        os::PostMessageW(button, os::WM_LBUTTONDOWN, 0, 0);
        os::Sleep(20ms);
        os::PostMessageW(button, os::WM_LBUTTONUP, 0, 0);
      }
    }
    return os::CallNextHookEx(nullptr, code, wParam, lParam);
  });
  os::testing::ScriptDialogAnswer(DialogAnswer::Choice(os::IDOK));

  int result = 0;
  std::thread scan([&] { result = os::MessageBoxW(nullptr, L"创建吗?", L"创建快捷方式", os::MB_OKCANCEL); });
  scan.join();
  os::InstallClock(nullptr);
  EXPECT_EQ(result, os::IDCANCEL);
  EXPECT_EQ(codes, (std::vector<int>{os::HCBT_CREATEWND, os::HCBT_SETFOCUS}));
  EXPECT_EQ(os::MessageBoxW(nullptr, L"other", L"提示", os::MB_OKCANCEL), os::IDOK);  // script untouched
}

// A hook scoped to one thread sees that thread's dialogs only.
TEST_F(DialogsTest, ThreadScopedHookSeesOnlyItsThreadsDialogs) {
  std::vector<std::wstring> seen;
  std::mutex seenMutex;
  auto record = [&](int code, os::Wparam wParam, os::Lparam) {
    std::lock_guard<std::mutex> lock(seenMutex);
    if (code == os::HCBT_CREATEWND) seen.push_back(os::GetWindowTextW(reinterpret_cast<os::WindowHandle>(wParam)));
    return os::Lresult{0};
  };
  std::promise<void> hooked;
  std::promise<void> mainShown;
  std::thread worker([&] {
    hooked.get_future().wait();
    mainShown.get_future().wait();
    os::MessageBoxW(nullptr, L"x", L"worker", os::MB_OK);
  });
  const os::HookHandle hook = os::SetCbtHook(record, worker.get_id());
  hooked.set_value();
  os::MessageBoxW(nullptr, L"x", L"main", os::MB_OK);
  mainShown.set_value();
  worker.join();
  os::UnhookWindowsHookEx(hook);
  EXPECT_EQ(seen, std::vector<std::wstring>{L"worker"});
}

TEST_F(DialogsTest, DialogWaitingForAClickEndsByItsButton) {
  os::testing::ScriptDialogAnswer(DialogAnswer::WaitForClick());
  std::future<int> result = std::async(std::launch::async, [] {
    return os::MessageBoxW(nullptr, L"Continue?", L"Waiting", os::MB_YESNOCANCEL);
  });
  const os::WindowHandle dialog = WaitForDialog(L"Waiting", L"Cancel");
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(os::FindWindowExW(dialog, nullptr, L"Static", L"Continue?"), nullptr);

  const os::WindowHandle no = os::FindWindowExW(dialog, nullptr, L"Button", L"No");
  ASSERT_NE(no, nullptr);
  os::PostMessageW(no, os::WM_LBUTTONUP, 0, 0);  // a release without a press is no click
  ASSERT_TRUE(os::WaitForThreadToHandlePosts(os::GetWindowThread(dialog), 5s));
  EXPECT_TRUE(os::IsWindow(dialog));
  Click(no);
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(result.get(), os::IDNO);
  EXPECT_FALSE(os::IsWindow(dialog));
}

TEST_F(DialogsTest, ClosingADialogChoosesCancelOrTheOnlyButton) {
  struct Case {
    unsigned flags;
    const wchar_t* lastButton;
    int expected;
  };
  const Case cases[] = {{os::MB_OKCANCEL, L"Cancel", os::IDCANCEL}, {os::MB_OK, L"OK", os::IDOK}};
  for (const auto& [flags, lastButton, expected] : cases) {
    os::testing::ScriptDialogAnswer(DialogAnswer::WaitForClick());
    std::future<int> result =
        std::async(std::launch::async, [flags] { return os::MessageBoxW(nullptr, L"t", L"Closing", flags); });
    const os::WindowHandle dialog = WaitForDialog(L"Closing", lastButton);
    ASSERT_NE(dialog, nullptr);
    os::PostMessageW(dialog, os::WM_CLOSE, 0, 0);
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), expected) << flags;
  }
}

TEST_F(DialogsTest, OwnerIsDisabledWhileTheDialogRunsAndGetsTheForegroundBack) {
  os::WindowCreateParams params;
  params.className = L"Owner";
  params.style = os::WS_VISIBLE;
  params.proc = [](os::WindowHandle, unsigned, os::Wparam, os::Lparam) { return os::Lresult{0}; };
  const os::WindowHandle owner = os::CreateWindowW(params);
  os::SetForegroundWindow(owner);
  bool enabledDuring = true;
  os::WindowHandle foregroundDuring = nullptr;
  os::SetCbtHook([&](int code, os::Wparam wParam, os::Lparam) {
    if (code == os::HCBT_SETFOCUS) {
      enabledDuring = os::IsWindowEnabled(owner);
      foregroundDuring = os::GetForegroundWindow();
      EXPECT_EQ(os::GetParent(os::GetParent(reinterpret_cast<os::WindowHandle>(wParam))), owner);
    }
    return os::Lresult{0};
  });
  os::MessageBoxW(owner, L"t", L"c", os::MB_OK);
  EXPECT_FALSE(enabledDuring);
  EXPECT_NE(foregroundDuring, owner);
  EXPECT_TRUE(os::IsWindowEnabled(owner));
  EXPECT_EQ(os::GetForegroundWindow(), owner);
  EXPECT_EQ(os::testing::RecordedDialogs().at(0).owner, owner);
}

TEST_F(DialogsTest, HookCanRefuseTheDialog) {
  os::SetCbtHook([](int code, os::Wparam, os::Lparam) { return os::Lresult{code == os::HCBT_CREATEWND}; });
  EXPECT_EQ(os::MessageBoxW(nullptr, L"t", L"c", os::MB_OK), 0);
  EXPECT_EQ(os::testing::RecordedDialogs().at(0).result, 0);
}

TEST_F(DialogsTest, OpenFileDialogReturnsTheScriptedPathIfItFits) {
  os::OpenFileDialog dialog;
  dialog.filters = {{L"Programs", L"*.exe"}};
  dialog.initialFolder = L"/home/u";
  dialog.flags = os::OFN_EXPLORER | os::OFN_FILEMUSTEXIST | os::OFN_PATHMUSTEXIST;
  os::testing::ScriptDialogAnswer(DialogAnswer::Path(L"/home/u/a.exe"));
  os::testing::ScriptDialogAnswer(DialogAnswer::Cancel());
  os::testing::ScriptDialogAnswer(DialogAnswer::Path(L"/" + std::wstring(259, L'x')));
  os::testing::ScriptDialogAnswer(DialogAnswer::Path(L"/" + std::wstring(258, L'x')));

  EXPECT_EQ(os::GetOpenFileNameW(dialog), L"/home/u/a.exe");
  EXPECT_EQ(os::GetOpenFileNameW(dialog), std::nullopt);
  EXPECT_EQ(os::GetOpenFileNameW(dialog), std::nullopt);  // 260 characters need 261 with the terminator
  EXPECT_EQ(os::GetOpenFileNameW(dialog)->size(), 259u);

  const auto records = os::testing::RecordedDialogs();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].kind, DialogKind::OpenFile);
  EXPECT_EQ(records[0].filters, dialog.filters);
  EXPECT_EQ(records[0].initialFolder, L"/home/u");
  EXPECT_EQ(records[0].flags, dialog.flags);
  EXPECT_EQ(records[1].result, os::IDCANCEL);
}

TEST_F(DialogsTest, FolderDialogReturnsTheScriptedFolderOrNothing) {
  os::BrowseFolderDialog dialog;
  dialog.title = L"选择文件夹";
  dialog.flags = os::BIF_NEWDIALOGSTYLE;
  os::testing::ScriptDialogAnswer(DialogAnswer::Path(L"/home/u/图片"));
  EXPECT_EQ(os::BrowseForFolderW(dialog), L"/home/u/图片");
  EXPECT_EQ(os::BrowseForFolderW(dialog), std::nullopt);  // OK with no folder chosen
  os::testing::ScriptDialogAnswer(DialogAnswer::Cancel());
  EXPECT_EQ(os::BrowseForFolderW(dialog), std::nullopt);
  const auto records = os::testing::RecordedDialogs();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, DialogKind::BrowseFolder);
  EXPECT_EQ(records[0].text, L"选择文件夹");
}

}  // namespace
