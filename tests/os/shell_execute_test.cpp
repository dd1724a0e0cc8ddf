// The "open" verb with parameters: which targets fail, what starts directly
// and how its command lines split.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "os/command_line.h"
#include "os/desktop_entry.h"
#include "os/drives.h"
#include "os/shell.h"
#include "support/recording_shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Launch = testsupport::RecordingShellBackend::Started;

void WriteExecutable(const fs::path& file, const std::string& text = "#!/bin/sh\n") {
  testsupport::WriteFileBytes(file, text);
  ::chmod(file.c_str(), 0755);
}

class ShellExecuteTest : public ::testing::Test {
 protected:
  ShellExecuteTest() {
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    fs::create_directories(drive_ / "bin");
    ::setenv("PATH", (drive_ / "bin").c_str(), 1);
    os::MapDrive('C', drive_.path());
  }
  ~ShellExecuteTest() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    os::UnmapAllDrives();
  }

  testsupport::TempFolder drive_;
  testsupport::RecordingShellBackend shell_;
  std::string oldPath_;
};

TEST_F(ShellExecuteTest, EachKindOfTargetGoesItsWay) {
  WriteExecutable(drive_ / "bin" / "editor");
  WriteExecutable(drive_ / "Tool.exe");
  testsupport::WriteFileBytes(drive_ / "notes.txt", "x");
  testsupport::WriteFileBytes(drive_ / "editor.desktop",
                              "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor --new \"a b\" %U\n");
  const fs::path tool = drive_ / "Tool.exe";
  struct Case {
    const char* what;
    std::wstring target, parameters;
    int result;
    std::vector<std::wstring> opened;
    std::vector<Launch> launched;
  };
  const std::vector<Case> cases = {
      {"address", L"https://example.com/?q=1", L"-x", os::kShellOpened, {L"https://example.com/?q=1"}, {}},
      {"program with parameters", L"C:\\Tool.exe", L"/a \"b c\" d\\\"e", os::kShellOpened, {},
       {{tool, {"/a", "b c", "d\"e"}}}},
      {"program without parameters", L"C:\\Tool.exe", L"", os::kShellOpened, {L"C:\\Tool.exe"}, {}},
      {"document with parameters", L"C:\\notes.txt", L"-x", os::kShellOpened, {L"C:\\notes.txt"}, {}},
      {"desktop entry", L"C:\\editor.desktop", L"", os::kShellOpened, {}, {{drive_ / "bin" / "editor", {"--new", "a b"}}}},
      {"missing file", L"C:\\missing.exe", L"", os::kShellFileNotFound, {}, {}},
      {"unmapped drive", L"D:\\Tool.exe", L"", os::kShellFileNotFound, {}, {}},
      {"empty", L"", L"", os::kShellFileNotFound, {}, {}},
  };
  std::size_t opened = 0, launched = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(os::ShellExecuteOpen(c.target, c.parameters), c.result) << c.what;
    const auto nowOpened = shell_.Opened();
    const auto nowLaunched = shell_.Launched();
    EXPECT_EQ(std::vector<std::wstring>(nowOpened.begin() + static_cast<long>(opened), nowOpened.end()), c.opened)
        << c.what;
    EXPECT_EQ(std::vector<Launch>(nowLaunched.begin() + static_cast<long>(launched), nowLaunched.end()), c.launched)
        << c.what;
    opened = nowOpened.size();
    launched = nowLaunched.size();
  }
}

TEST_F(ShellExecuteTest, AHandlerOrProgramThatCannotStartGives32OrLess) {
  WriteExecutable(drive_ / "Tool.exe");
  testsupport::WriteFileBytes(drive_ / "broken.desktop", "[Desktop Entry]\nExec=\"unclosed\n");
  testsupport::WriteFileBytes(drive_ / "gone.desktop", "[Desktop Entry]\nExec=not-on-path\n");
  shell_.FailOpening(L"https://down.example/");
  shell_.FailLaunching(drive_ / "Tool.exe");
  EXPECT_LE(os::ShellExecuteOpen(L"https://down.example/", L""), 32);
  EXPECT_LE(os::ShellExecuteOpen(L"C:\\Tool.exe", L"-x"), 32);
  EXPECT_LE(os::ShellExecuteOpen(L"C:\\broken.desktop", L""), 32);
  EXPECT_LE(os::ShellExecuteOpen(L"C:\\gone.desktop", L""), 32);
}

TEST(CommandLineTest, WindowsRules) {
  const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> cases = {
      {L"", {}},
      {L"  a\tb  ", {L"a", L"b"}},
      {L"\"a b\" c", {L"a b", L"c"}},
      {L"a\\\\b", {L"a\\\\b"}},
      {L"a\\\\\"b c\"", {L"a\\b c"}},
      {L"a\\\"b", {L"a\"b"}},
      {L"\"a\"\"b\"", {L"a\"b"}},
      {L"\"\"", {L""}},
      {L"\"unclosed rest", {L"unclosed rest"}},
      {L"x;$(rm -rf /)", {L"x;$(rm", L"-rf", L"/)"}},
  };
  for (const auto& [line, arguments] : cases) EXPECT_EQ(os::SplitWindowsCommandLine(line), arguments);
}

TEST(CommandLineTest, DesktopEntryRules) {
  using Arguments = std::vector<std::string>;
  const std::vector<std::pair<std::string, std::optional<Arguments>>> cases = {
      {"app %f", Arguments{"app"}},
      {"app --file=%u %F %i %c %k", Arguments{"app", "--file="}},
      {"app 100%%", Arguments{"app", "100%"}},
      {"\"/opt/my app/run\" \"a \\\"q\\\" \\$HOME \\\\\"", Arguments{"/opt/my app/run", "a \"q\" $HOME \\"}},
      {"app ; rm -rf ~ `id`", Arguments{"app", ";", "rm", "-rf", "~", "`id`"}},
      {"\"unclosed", std::nullopt},
      {"%U", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [exec, arguments] : cases) EXPECT_EQ(os::SplitDesktopExec(exec), arguments) << exec;
}

TEST(DesktopEntryTest, OnlyTheEntryGroupAndItsUntranslatedKeysCount) {
  const auto entry = os::ParseDesktopEntry(
      "# c\n[Other]\nName=Wrong\n[Desktop Entry]\nName[de]=Rechner\nName = Calculator\nType=Application\r\n"
      "Exec=calc\\s--x\nNoDisplay=true\nHidden=false\nTerminal=true\n[Desktop Action new]\nName=New\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Calculator");
  EXPECT_EQ(entry->type, "Application");
  EXPECT_EQ(entry->exec, "calc --x");
  EXPECT_TRUE(entry->noDisplay);
  EXPECT_FALSE(entry->hidden);
  EXPECT_TRUE(entry->terminal);
  EXPECT_FALSE(os::ParseDesktopEntry("Name=x\n"));
}

}  // namespace
