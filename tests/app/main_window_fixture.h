// The fixture of the main window's tests: private program folders, a skin
// folder holding the project's layouts and one marker language file per UI
// language, and the main window created as the program creates it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/main_wnd.h"
#include "app/program_seams.h"
#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/temp_folder.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace apptest {

// The text every marker language file holds: its own file name.
inline constexpr const wchar_t* kLanguageMarkerId = L"language_file_marker";

inline const std::vector<std::string>& UiLanguageFiles() {
  static const std::vector<std::string> files = {"lan_jp.xml", "lan_en.xml", "lan_cht.xml",
                                                 "lan_cn.xml", "lan_vi.xml", "lan_ru.xml",
                                                 "lan_ko.xml", "lan_id.xml", "lan_tr.xml"};
  return files;
}

class MainWindowTest : public ::testing::Test {
 protected:
  // The program's slots, as its entry installs them before anything else.
  struct ProgramSeams {
    ProgramSeams() { InstallProgramSeams(); }
  } programSeams_;

  void SetUp() override {
    for (const char* layout : {"res.xml", "main.xml", "set.xml", "menu.xml", "traymenu.xml"}) {
      std::filesystem::copy_file(std::filesystem::path(TALVEX_TEST_SKIN_DIR) / layout, skin_ / layout);
    }
    for (const std::string& file : UiLanguageFiles()) {
      const std::string marker = "<Text id=\"language_file_marker\" value=\"" + file + "\"/>";
      testsupport::WriteFileBytes(skin_ / file, "<Language>" + marker + "</Language>");
    }
    CPaintManagerUI::SetResourcePath(os::PathToWide(skin_.path()).c_str());
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
  }

  void TearDown() override {
    CloseMainWindow();
    os::testing::ResetWindowSystem();
  }

  // custom.ini before the settings object first reads it.
  void WriteSettings(const std::string& ini) {
    testsupport::WriteFileBytes(folders_.program() / "custom.ini", ini);
  }

  // As the program's entry creates it: hidden, never shown.
  HWND CreateMainWindow() {
    main_ = new CMainWnd();
    const HWND hwnd = main_->Create(nullptr, kMainWindowClass, 0x10CF0000, 0, 0, 0, 800, 572);
    main_->ShowWindow(false, true);
    return hwnd;
  }

  void CloseMainWindow() {
    if (main_ == nullptr) return;
    if (os::IsWindow(main_->GetHWND())) os::DestroyWindow(main_->GetHWND());
    delete main_;
    main_ = nullptr;
  }

  static int CountWindowsOfClass(const wchar_t* className) {
    int count = 0;
    for (HWND window : os::EnumerateWindows()) count += os::GetClassNameW(window) == className ? 1 : 0;
    return count;
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TempFolder skin_;
  CMainWnd* main_ = nullptr;
};

// A stand-in settings window, created after the real one so that lookups
// by class find it: it records what reaches it and frees the blocks.
class SettingsRecorder {
 public:
  SettingsRecorder() {
    os::WindowCreateParams params;
    params.className = kSettingsWindowClass;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_SET_SELECT_TAB) tabs.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
      if (message == UM_WORD_CAPTURE_SWITCH || message == UM_SCREEN_TRANS_SWITCH) {
        const ParamBlockPtr block = TakeParamBlock(wParam);
        blocks.emplace_back(message, block != nullptr ? block->code : -1);
      }
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~SettingsRecorder() { os::DestroyWindow(window); }

  HWND window = nullptr;
  std::vector<std::wstring> tabs;
  std::vector<std::pair<unsigned, int>> blocks;
};

}  // namespace apptest
