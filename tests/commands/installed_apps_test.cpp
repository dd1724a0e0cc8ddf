#include "commands/installed_apps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/lnk/lnk.h"
#include "os/codepage.h"
#include "os/paths.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Row {
  std::wstring name, path;
  bool operator<(const Row& other) const { return std::tie(name, path) < std::tie(other.name, other.path); }
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) { *out << os::EncodeUtf8(row.name) << " -> " << os::EncodeUtf8(row.path); }

std::vector<Row> Rows(const std::vector<InstalledApp>& apps) {
  std::vector<Row> rows;
  for (const InstalledApp& app : apps) {
    EXPECT_EQ(app.second[0], u'\0');
    rows.push_back({os::FromUtf16(app.name), os::FromUtf16(app.path)});
  }
  return rows;
}

std::vector<Row> Sorted(std::vector<Row> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

class InstalledAppsTest : public ::testing::Test {
 protected:
  InstalledAppsTest() {
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    fs::create_directories(bin_);
    ::setenv("PATH", bin_.c_str(), 1);
    fs::create_directories(menu_);
  }
  ~InstalledAppsTest() override { ::setenv("PATH", oldPath_.c_str(), 1); }

  // A shortcut to the target; with envTarget, also the environment-variable
  // block that keeps the target as stored.
  void Shortcut(const std::string& relative, const std::string& target, const std::string& envTarget = "") {
    const fs::path file = menu_ / relative;
    fs::create_directories(file.parent_path());
    lnk::LinkData record;
    record.targetPath = target;
    ASSERT_TRUE(lnk::WriteLinkFile(file.string(), record)) << relative;
    if (envTarget.empty()) return;
    std::string bytes = testsupport::ReadFileBytes(file);
    bytes.resize(bytes.size() - 4);
    std::string block(0x314, '\0');
    block[0] = 0x14;
    block[1] = 0x03;
    block[4] = 0x01;
    block[7] = static_cast<char>(0xA0);
    std::copy(envTarget.begin(), envTarget.end(), block.begin() + 8);
    for (std::size_t i = 0; i < envTarget.size(); ++i) block[268 + 2 * i] = envTarget[i];
    testsupport::WriteFileBytes(file, bytes + block + std::string(4, '\0'));
  }

  void Entry(const fs::path& folder, const std::string& relative, const std::string& text) {
    const fs::path file = folder / "applications" / relative;
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, text);
  }

  void Program(const std::string& name) {
    testsupport::WriteFileBytes(bin_ / name, "#!/bin/sh\n");
    ::chmod((bin_ / name).c_str(), 0755);
  }

  testsupport::ScopedProgramFolders folders_;
  testsupport::TempFolder other_;
  fs::path bin_ = other_ / "bin";
  fs::path menu_ = folders_.machineData() / "Microsoft" / "Windows" / "Start Menu" / "Programs";
  std::string oldPath_;
};

TEST_F(InstalledAppsTest, ShortcutsWithTheirFiltersAndAliases) {
  Shortcut("Microsoft Excel.lnk", "C:\\Office\\EXCEL.EXE");
  Shortcut("Accessories/WordPad.lnk", "C:\\Windows\\System32\\write.exe", "%windir%\\system32\\write.exe");
  Shortcut("Other/WordPad.lnk", "C:\\Apps\\WordPad\\wordpad.exe");
  Shortcut("Uninstall Foo.lnk", "C:\\Foo\\unins000.exe");
  Shortcut("\xD0\xB6\xD4\xD8.lnk", "C:\\Foo\\remove.exe");  // 卸载 in code page 936
  Shortcut("_Hidden.lnk", "C:\\Foo\\hidden.exe");
  Shortcut("Readme.lnk", "C:\\Foo\\readme.txt");
  Shortcut("Tools/A/Tool.lnk", "C:\\A\\tool.exe");
  Shortcut("Tools/B/Tool.lnk", "C:\\B\\tool.exe");
  Shortcut("Env.lnk", "C:\\Stored\\x.txt", "C:\\Env\\app.exe");  // the block's target wins
  Shortcut("Tools/Emoji.lnk", "C:\\Emoji\\app.exe");
  fs::rename(menu_ / "Tools" / "Emoji.lnk", menu_ / "Tools" / "Emoji \xF0\x9F\x98\x80.lnk");  // no code page 936 name
  testsupport::WriteFileBytes(menu_ / "Broken.lnk", "not a link");
  testsupport::WriteFileBytes(menu_ / "notes.exe", "not a shortcut");

  const std::vector<Row> rows = Rows(ScanStartMenuShortcuts());
  const std::vector<Row> expected = {
      {L"Microsoft Excel", L"C:\\Office\\EXCEL.EXE"}, {L"表格", L"C:\\Office\\EXCEL.EXE"},
      {L"WordPad", L"C:\\Apps\\WordPad\\wordpad.exe"}, {L"文档", L"C:\\Apps\\WordPad\\wordpad.exe"},
      {L"word", L"C:\\Apps\\WordPad\\wordpad.exe"},    {L"office", L"C:\\Apps\\WordPad\\wordpad.exe"},
      {L"Tool", L"C:\\A\\tool.exe"},                   {L"Tool", L"C:\\B\\tool.exe"},
      {L"Env", L"C:\\Env\\app.exe"},             {L"Emoji 😀", L"C:\\Emoji\\app.exe"},
  };
  EXPECT_EQ(Sorted(rows), Sorted(expected));
  // The aliases follow their shortcut, in order.
  const auto wordPad = std::find(rows.begin(), rows.end(), Row{L"WordPad", L"C:\\Apps\\WordPad\\wordpad.exe"});
  ASSERT_LE(wordPad + 4, rows.end());
  EXPECT_EQ(wordPad[1].name, L"文档");
  EXPECT_EQ(wordPad[2].name, L"word");
  EXPECT_EQ(wordPad[3].name, L"office");
  const auto excel = std::find(rows.begin(), rows.end(), Row{L"Microsoft Excel", L"C:\\Office\\EXCEL.EXE"});
  ASSERT_LE(excel + 2, rows.end());
  EXPECT_EQ(excel[1].name, L"表格");
}

TEST_F(InstalledAppsTest, ALongTargetIsCutToTheBufferAndALoopEnds) {
  // Still a program after the cut: ".exe" lies in the first 259 characters.
  const std::string longTarget = "C:\\Apps.exe\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + ".exe";
  Shortcut("Long.lnk", longTarget);
  fs::create_directories(menu_ / "Loop");
  fs::create_directory_symlink("..", menu_ / "Loop" / "again");
  const std::vector<Row> rows = Rows(ScanStartMenuShortcuts());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path.size(), 259u);
  EXPECT_EQ(rows[0].path, os::DecodeUtf8(longTarget.substr(0, 259)));
  char16_t buffer[260];
  EXPECT_EQ(ResolveShortcut(nullptr, L"/no/such.lnk", buffer), kResolveFailed);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(InstalledAppsTest, DesktopEntriesThatStartAProgram) {
  Program("calc");
  Program("writer");
  Program("shown");
  const fs::path user = folders_.userData();
  const fs::path machine = folders_.machineData();
  struct Case {
    fs::path folder;
    std::string file, text;
  };
  const std::vector<Case> entries = {
      {user, "calc.desktop", "[Desktop Entry]\nType=Application\nName=Calculator\nExec=calc %U\n"},
      {machine, "calc.desktop", "[Desktop Entry]\nType=Application\nName=Hidden By User\nExec=calc\n"},
      {machine, "writer.desktop", "[Desktop Entry]\nType=Application\nName=Word Writer\nExec=\"writer\" --new\n"},
      {machine, "kde/shown.desktop", "[Desktop Entry]\nType=Application\nName=Shown\nExec=shown\n"},
      {machine, "hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nExec=calc\nHidden=true\n"},
      {machine, "nodisplay.desktop", "[Desktop Entry]\nType=Application\nName=N\nExec=calc\nNoDisplay=true\n"},
      {machine, "term.desktop", "[Desktop Entry]\nType=Application\nName=T\nExec=calc\nTerminal=true\n"},
      {machine, "link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://example.com\n"},
      {machine, "missing.desktop", "[Desktop Entry]\nType=Application\nName=M\nExec=not-installed\n"},
      {machine, "unnamed.desktop", "[Desktop Entry]\nType=Application\nExec=calc\n"},
      {machine, "uninst.desktop", "[Desktop Entry]\nType=Application\nName=Uninstall Calc\nExec=calc\n"},
      {machine, "open.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=\"calc\n"},
      {machine, "notes.txt", "[Desktop Entry]\nType=Application\nName=Notes\nExec=calc\n"},
  };
  for (const Case& c : entries) Entry(c.folder, c.file, c.text);
  const auto path = [](const fs::path& folder, const std::string& file) {
    return os::PathToWide(folder / "applications" / file);
  };
  const std::vector<Row> expected = {
      {L"Calculator", path(user, "calc.desktop")},
      {L"Shown", path(machine, "kde/shown.desktop")},
      {L"Word Writer", path(machine, "writer.desktop")},
      {L"文档", path(machine, "writer.desktop")},
      {L"word", path(machine, "writer.desktop")},
      {L"office", path(machine, "writer.desktop")},
  };
  EXPECT_EQ(Sorted(Rows(ScanDesktopEntries())), Sorted(expected));
  EXPECT_EQ(Sorted(Rows(ScanInstalledApps())), Sorted(expected));
}

TEST(InstalledAppTextsTest, CaseInsensitiveEquality) {
  EXPECT_TRUE(EqualsNoCase(L"Word", L"wORD"));
  EXPECT_FALSE(EqualsNoCase(L"Word", L"Words"));
  EXPECT_EQ(AnsiToWideC("\xCE\xC4\xB5\xB5"), L"文档");
}

}  // namespace
