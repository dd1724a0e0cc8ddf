// The settings window of the tests: built from the project's skin folder,
// with the program's folders (custom.ini, languages.ini) in a temporary one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "ui/set_wnd.h"
#include "ui/settings_hot_keys.h"
#include "ui/settings_shell.h"
#include "uilib/combo_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace uitest {

// The global hot keys the settings window asks for, in order ("+name" to
// register, "-name" to unregister).
class RecordingHotKeys final : public ISettingsHotKeys {
 public:
  void RegisterHotKey(const CDuiString& name) override { calls.push_back(L"+" + name.str()); }
  void UnregisterHotKey(const CDuiString& name) override { calls.push_back(L"-" + name.str()); }
  std::vector<std::wstring> calls;
};

// The window manager's side of the settings pages: the calls, by name, in
// order ("SendChatText", "NavigateChatTab", ...), what each chat call
// passed ("<text>:max" or "<text>:normal") and the arguments of some.
class RecordingSettingsShell final : public ISettingsShell {
 public:
  void SendChatText(const std::wstring& text, bool maximize) override {
    calls.push_back("SendChatText");
    chats.push_back(text + (maximize ? L":max" : L":normal"));
  }
  void NavigateChatTab(bool force) override {
    calls.push_back("NavigateChatTab");
    chatForces.push_back(force);
  }
  void ResetPresentationModes() override { calls.push_back("ResetPresentationModes"); }
  void RestartPenCountdown() override { calls.push_back("RestartPenCountdown"); }
  void StopPenCountdown() override { calls.push_back("StopPenCountdown"); }
  void SetSearchPlayState(const std::string& language) override {
    calls.push_back("SetSearchPlayState");
    playStates.push_back(language);
  }
  CDuiString GetDialogText() override { return CDuiString(); }
  std::vector<std::string> calls;
  std::vector<std::wstring> chats;
  std::vector<bool> chatForces;         // of NavigateChatTab
  std::vector<std::string> playStates;  // of SetSearchPlayState
};

// A window of the main window's class (or another) that counts what is
// posted to it.
class MainWindowRecorder {
 public:
  explicit MainWindowRecorder(const wchar_t* className = kMainWindowClass) {
    os::WindowCreateParams params;
    params.className = className;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      messages.push_back(message);
      // The blocks posted to the main window are its to free.
      if (message == UM_RECOGNITION_LANGUAGE_CHANGED || message == UM_WORD_CAPTURE_SWITCH ||
          message == UM_SCREEN_TRANS_SWITCH) {
        codes.push_back(wParam != 0 ? TakeParamBlock(wParam)->code : -1);
      }
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~MainWindowRecorder() { os::DestroyWindow(window); }
  int Count(unsigned message) const { return static_cast<int>(std::count(messages.begin(), messages.end(), message)); }

  HWND window = nullptr;
  std::vector<unsigned> messages;
  std::vector<int> codes;  // of the blocks, in order
};


// The first bytes of each frame the device received, in order: the part of
// a command frame before its zero padding.
inline std::vector<std::vector<std::uint8_t>> FramePrefixes(const testsupport::SimulatedDevice& device,
                                                           std::size_t length) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::vector<std::uint8_t> frame : device.Frames()) {
    frame.resize(std::min(frame.size(), length));
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The styles the shell creates the window with.
inline constexpr DWORD kSettingsStyle = 0x86CC0000;
inline constexpr DWORD kSettingsExStyle = 0x00000100;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str()); }
  void TearDown() override {
    os::testing::ResetWindowSystem();
    CPaintManagerUI::SetResourcePath(L"");
    CResourceManager::GetInstance()->ResetTextMap();
  }

  // As the shell creates it: the object lives as long as its window. Null
  // when the window could not be built.
  template <typename Window = CSetWnd>
  static Window* CreateSettings() {
    auto* settings = new Window();
    if (settings->Create(nullptr, L"NorbrookMouse", kSettingsStyle, kSettingsExStyle) == nullptr) return nullptr;
    return settings;
  }

  // languages.ini beside the program (narrow lines as the file holds them).
  void WriteLanguagesIni(const std::string& text) const {
    testsupport::WriteFileBytes(folders_.program() / "languages.ini", text);
  }

  static CComboUI* Combo(CSetWnd& settings, const wchar_t* name) {
    CControlUI* control = settings.GetPaintManager().FindControl(name);
    return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
  }

  // "name=text" per entry, the selected one marked with "*".
  static std::vector<std::wstring> Shown(CComboUI* combo) {
    std::vector<std::wstring> entries;
    if (combo == nullptr) return {L"<no combo>"};
    for (int i = 0; i < combo->GetCount(); ++i) {
      const CControlUI* item = combo->GetItemAt(i);
      entries.push_back((i == combo->GetCurSel() ? L"*" : L"") + item->GetName().str() + L"=" + item->GetText().str());
    }
    return entries;
  }

  testsupport::ScopedProgramFolders folders_;
};

}  // namespace uitest
