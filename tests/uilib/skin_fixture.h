// The fixture of the UI library's tests: the project's skin, packed at build
// time, and a clean slate of the library's process-wide state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/paths.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "uilib/skin_password.h"

namespace uitest {

inline std::filesystem::path SkinZipPath() { return TALVEX_TEST_SKIN_ZIP; }
inline std::filesystem::path SkinFolder() { return TALVEX_TEST_SKIN_DIR; }

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetUiLibrary(); }
  void TearDown() override { ResetUiLibrary(); }

  static void ResetUiLibrary() {
    CPaintManagerUI::Term();
    CPaintManagerUI::SetResourcePath(L"");
    CResourceManager* resources = CResourceManager::GetInstance();
    resources->ResetTextMap();
    resources->ResetResourceMap();
    resources->SetTextQueryInterface(nullptr);
    resources->SetLanguage(L"");
  }

  // The packed skin with its index, as the program loads it.
  static bool OpenSkinZip() {
    return CPaintManagerUI::SetResourceZip(os::PathToWide(SkinZipPath()).c_str(), false, kSkinPassword) &&
           CResourceManager::GetInstance()->LoadResource(L"res.xml");
  }
};

}  // namespace uitest
