#include "commands/registry_apps.h"

#include <gtest/gtest.h>

#include "os/registry.h"

namespace {

using os::RegistryHive;

const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class RegistryAppsTest : public ::testing::Test {
 protected:
  ~RegistryAppsTest() override { os::RegistryClear(); }
  void Uninstall(RegistryHive hive, const std::wstring& root, const std::wstring& name, const std::wstring& display,
                 const std::wstring& command, const std::wstring& icon = L"") {
    const std::wstring key = root + L"\\" + name;
    if (!display.empty()) os::RegistrySetString(hive, key, L"DisplayName", display);
    if (!command.empty()) os::RegistrySetString(hive, key, L"UninstallString", command);
    if (!icon.empty()) os::RegistrySetString(hive, key, L"DisplayIcon", icon);
  }
};

TEST_F(RegistryAppsTest, AppPathsOfBothViewsSortedWithoutRepeats) {
  const std::wstring paths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
  const std::wstring paths32 = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths";
  os::RegistrySetString(RegistryHive::kLocalMachine, paths + L"\\Zed.EXE", L"", L"C:\\Zed\\Zed.exe");
  os::RegistrySetString(RegistryHive::kLocalMachine, paths + L"\\a.exe", L"", L"C:\\A\\a.exe");
  os::RegistrySetString(RegistryHive::kLocalMachine, paths32 + L"\\A.exe", L"", L"c:\\a\\A.EXE");
  os::RegistrySetString(RegistryHive::kLocalMachine, paths + L"\\empty.exe", L"", L"");
  os::RegistrySetString(RegistryHive::kLocalMachine, paths + L"\\" + std::wstring(256, L'n'), L"", L"C:\\n.exe");
  ASSERT_TRUE(Is64BitWindows());  // the test machines are 64-bit: both views are read
  const std::vector<AppPathEntry> expected = {{L"a.exe", L"c:\\a\\a.exe"}, {L"zed.exe", L"c:\\zed\\zed.exe"}};
  EXPECT_EQ(ReadAppPaths(), expected);
  EXPECT_TRUE(ReadAppPathsKey(L"SOFTWARE\\Missing").empty());
}

TEST_F(RegistryAppsTest, UninstallEntriesWithTheirFoldersAndIcons) {
  const auto machine = RegistryHive::kLocalMachine;
  Uninstall(machine, kUninstall, L"b", L"Beta", L"\"C:\\Program Files\\Beta\\unins000.exe\"",
            L"\"C:\\Program Files\\Beta\\Beta.exe\",0");
  Uninstall(machine, kUninstall, L"msi", L"Msi App", L"MsiExec.exe /X{123}");
  Uninstall(machine, kUninstall, L"cache", L"Cached", L"C:\\ProgramData\\Package Cache\\x\\setup.exe");
  Uninstall(machine, kUninstall, L"oem", L"OEM Application Profile", L"C:\\x.exe");
  Uninstall(machine, kUninstall, L"sys", L"System Part", L"C:\\sys\\u.exe");
  os::RegistrySetDword(machine, kUninstall + L"\\sys", L"SystemComponent", 1);
  Uninstall(machine, kUninstall, L"noname", L"", L"C:\\x\\u.exe");
  Uninstall(machine, kUninstall, L"icon", L"Alpha", L"u.exe", L"C:\\Alpha\\uninst.exe");
  Uninstall(RegistryHive::kCurrentUser, kUninstall, L"b", L"Beta", L"\"C:\\Program Files\\Beta\\unins000.exe\"");
  const std::vector<UninstallEntry> expected = {
      {L"Alpha", L"u.exe", L"", L""},
      {L"Beta", L"\"C:\\Program Files\\Beta\\unins000.exe\"", L"c:\\program files\\beta",
       L"c:\\program files\\beta\\beta.exe"},
  };
  EXPECT_EQ(ReadUninstallEntries(), expected);
  EXPECT_EQ(ReadUserUninstallEntries().size(), 1u);
}

}  // namespace
