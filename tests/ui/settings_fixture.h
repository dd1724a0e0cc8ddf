// The settings window of the tests: built from the project's skin folder,
// with the program's folders (custom.ini, languages.ini) in a temporary one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/paths.h"
#include "os/window_system.h"
#include "support/temp_folder.h"
#include "ui/set_wnd.h"
#include "uilib/combo_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace uitest {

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
