#include "os/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/codepage.h"
#include "os/paths.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

const std::string kZhong = "\xD6\xD0";  // U+4E2D in code page 936
const std::string kWen = "\xCE\xC4";    // U+6587
// U+4E04 in code page 936: its trail byte is "A", which must not be folded.
const std::string kLeadA = "\x81" "A";

// ---- Reading over bytes --------------------------------------------------

struct FindCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  std::optional<std::string> expected;
};

void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

class IniFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(IniFind, FindsTheValueTheSystemReaderWould) {
  const FindCase& c = GetParam();
  EXPECT_EQ(os::IniFindValue(c.file, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFind,
    ::testing::Values(
        FindCase{"Plain", "[a]\r\nk=v\r\n", "a", "k", "v"},
        FindCase{"LfOnly", "[a]\nk=v\n", "a", "k", "v"},
        FindCase{"LoneCr", "[a]\rk=v\rj=w", "a", "j", "w"},
        FindCase{"Unterminated", "[a]\r\nk=v", "a", "k", "v"},
        FindCase{"SectionCaseInsensitive", "[Smartpen]\r\nk=v\r\n", "SMARTPEN", "k", "v"},
        FindCase{"KeyCaseInsensitive", "[a]\r\nMarkMode=v\r\n", "a", "markmode", "v"},
        FindCase{"BlanksTrimmed", "  [ a ]  \r\n\t k \t=  v w \t\r\n", "a", "k", "v w"},
        FindCase{"EmptyValue", "[a]\r\nk=\r\n", "a", "k", ""},
        FindCase{"FirstSectionWins", "[a]\r\nk=1\r\n[A]\r\nk=2\r\n", "a", "k", "1"},
        FindCase{"FirstKeyWins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
        FindCase{"OtherSectionNotSearched", "[a]\r\nx=1\r\n[b]\r\nk=2\r\n", "a", "k", std::nullopt},
        FindCase{"CommentIsNoKey", "[a]\r\n;k=1\r\n", "a", "k", std::nullopt},
        FindCase{"LineWithoutEqualsIsNoKey", "[a]\r\nk\r\n", "a", "k", std::nullopt},
        FindCase{"KeyBeforeAnySection", "k=1\r\n[a]\r\n", "a", "k", std::nullopt},
        FindCase{"ValueKeepsLaterEquals", "[a]\r\nk=x=y\r\n", "a", "k", "x=y"},
        FindCase{"MissingSection", "[a]\r\nk=1\r\n", "b", "k", std::nullopt},
        FindCase{"EmptyFile", "", "a", "k", std::nullopt},
        FindCase{"NulCostsOnlyItsLine", std::string("[a]\r\nk=1\r\n\0", 11), "a", "k", "1"},
        FindCase{"DamagedKeyLineGivesNoKey", "[a]\r\nk=1\0\r\nj=2\r\n"s, "a", "k", std::nullopt},
        FindCase{"KeyAfterDamagedKeyLine", "[a]\r\nk=1\0\r\nj=2\r\n"s, "a", "j", "2"},
        FindCase{"DamagedHeaderStillStartsItsSection", "[a]\r\n\0[b]\r\nk=2\r\n"s, "b", "k", "2"},
        FindCase{"KeysUnderDamagedHeaderAreNotThePreviousSections",
                 "[a]\r\n\0[b]\r\nk=2\r\n"s, "a", "k", std::nullopt},
        FindCase{"ByteOrderMarkHidesNoHeader", "\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "1"},
        FindCase{"TrailByteNotFolded", "[" + kLeadA + "]\r\nk=1\r\n", "\x81" "a", "k", std::nullopt},
        FindCase{"TrailByteMatchesItself", "[" + kLeadA + "]\r\nk=1\r\n", kLeadA, "k", "1"},
        FindCase{"BracketTrailByteInsideName", "[\x81]]\r\nk=1\r\n", "\x81]", "k", "1"},
        FindCase{"ChineseNames", "[" + kZhong + "]\r\n" + kWen + "=" + kZhong + "\r\n", kZhong, kWen,
                 kZhong}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Writing over bytes ---------------------------------------------------

struct SetCase {
  const char* name;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

class IniSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(IniSet, ChangesOnlyTheOneKey) {
  const SetCase& c = GetParam();
  EXPECT_EQ(os::IniSetValue(c.before, c.section, c.key, c.value), c.after);
}

const std::string kOddFile =
    "; a comment\r\n"
    "[unknown]\n"
    "  spaced  =  kept as is \r\n"
    "[Main]\r\n"
    "k=old\r\n"
    "x\r\n"
    "\r\n"
    "[tail]\r\n"
    "t=1";

INSTANTIATE_TEST_SUITE_P(
    Cases, IniSet,
    ::testing::Values(
        SetCase{"CreatesFile", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
        SetCase{"ReplacesValueKeepingOtherBytes", kOddFile, "main", "K", "new",
                "; a comment\r\n[unknown]\n  spaced  =  kept as is \r\n[Main]\r\nK=new\r\nx\r\n\r\n"
                "[tail]\r\nt=1"},
        SetCase{"AppendsKeyAfterLastNonBlankLine", kOddFile, "MAIN", "n", "1",
                "; a comment\r\n[unknown]\n  spaced  =  kept as is \r\n[Main]\r\nk=old\r\nx\r\nn=1\r\n\r\n"
                "[tail]\r\nt=1"},
        SetCase{"TerminatesUnterminatedLastLine", kOddFile, "tail", "u", "2",
                "; a comment\r\n[unknown]\n  spaced  =  kept as is \r\n[Main]\r\nk=old\r\nx\r\n\r\n"
                "[tail]\r\nt=1\r\nu=2\r\n"},
        SetCase{"AppendsSectionAtEnd", "[a]\nk=1\n", "b", "k", "2", "[a]\nk=1\n[b]\r\nk=2\r\n"},
        SetCase{"KeyIntoEmptySection", "[a]\r\n\r\n[b]\r\n", "a", "k", "1", "[a]\r\nk=1\r\n\r\n[b]\r\n"},
        SetCase{"OnlyFirstMatchingSection", "[a]\r\nk=1\r\n[a]\r\nk=2\r\n", "a", "k", "3",
                "[a]\r\nk=3\r\n[a]\r\nk=2\r\n"},
        SetCase{"DamagedLineIsKeptAsItIs", std::string("[a]\r\nk=1\0junk", 13), "a", "j", "2",
                "[a]\r\nk=1\0junk\r\nj=2\r\n"s},
        SetCase{"DamagedKeyIsWrittenAfresh", "[a]\r\nk\0=1\r\n"s, "a", "k", "2",
                "[a]\r\nk\0=1\r\nk=2\r\n"s},
        SetCase{"ByteOrderMarkIsKeptAndItsSectionFound", "\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "2",
                "\xEF\xBB\xBF[a]\r\nk=2\r\n"},
        SetCase{"ByteOrderMarkAloneStaysFirst", "\xEF\xBB\xBF", "a", "k", "1", "\xEF\xBB\xBF[a]\r\nk=1\r\n"},
        SetCase{"NamesAreTrimmed", "", " s ", " k ", "v", "[s]\r\nk=v\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::string section;
  std::string key;
  std::string value;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class IniRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(IniRefused, IsNotWritten) {
  const RefusedCase& c = GetParam();
  EXPECT_EQ(os::IniSetValue("[a]\r\nk=1\r\n", c.section, c.key, c.value), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRefused,
    ::testing::Values(RefusedCase{"CrInValue", "a", "k", "x\ry"},
                      RefusedCase{"LfInValue", "a", "k", "x\n[b]"},
                      RefusedCase{"NulInValue", "a", "k", std::string("x\0y", 3)},
                      RefusedCase{"LfInKey", "a", "k\nj", "v"},
                      RefusedCase{"CrInSection", "a\r", "k", "v"},
                      RefusedCase{"NulInSection", std::string("a\0", 2), "k", "v"},
                      RefusedCase{"EqualsInKey", "a", "k=j", "v"},
                      RefusedCase{"EmptyKey", "a", "", "v"},
                      RefusedCase{"BlankKey", "a", " \t", "v"},
                      RefusedCase{"CommentKey", "a", ";k", "v"},
                      RefusedCase{"HeaderKey", "a", "[k", "v"},
                      RefusedCase{"BracketInSection", "a]b", "k", "v"},
                      RefusedCase{"LoneLeadByteEndsSection", "a\x81", "k", "v"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniSectionLines, ListsLinesInOrderWithoutBlanksAndComments) {
  const std::string file = "[a]\r\n  x = 1 \r\n\r\n; note\r\nflag\r\ny=2\r\n[b]\r\nz=3\r\n";
  EXPECT_EQ(os::IniSectionLines(file, "A"), (std::vector<std::string>{"x = 1", "flag", "y=2"}));
  EXPECT_TRUE(os::IniSectionLines(file, "c").empty());
  // A damaged line is no entry of a language list.
  EXPECT_EQ(os::IniSectionLines("[a]\r\nx=1\0\r\ny=2\r\n"s, "a"),
            (std::vector<std::string>{"y=2"}));
}

// ---- Files ------------------------------------------------------------------

class IniFileTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_ / "custom.ini"; }
  std::string narrow() const { return file().string(); }
  std::wstring wide() const { return os::PathToWide(file()); }
  // The names in the folder, sorted.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempFolder folder_;
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefaults) {
  EXPECT_EQ(os::IniReadString(narrow(), "a", "k", "def", 200), "def");
  EXPECT_EQ(os::IniReadString(wide(), L"a", L"k", L"\u65E0", 256), L"\u65E0");
  EXPECT_EQ(os::IniReadInt(narrow(), "a", "k", 50), 50);
  EXPECT_EQ(os::IniReadInt(wide(), L"a", L"k", -1), -1);
  EXPECT_TRUE(os::IniReadSection(narrow(), "a", 2048).empty());
  EXPECT_FALSE(fs::exists(file()));  // reads create nothing

  WriteFileBytes(file(), "[a]\r\nother=1\r\n");
  EXPECT_EQ(os::IniReadString(narrow(), "a", "k", "def", 200), "def");
  EXPECT_EQ(os::IniReadString(narrow(), "b", "other", "def", 200), "def");
  EXPECT_EQ(os::IniReadInt(narrow(), "b", "other", 7), 7);
}

struct CutCase {
  std::string value;
  std::size_t bufferChars;
  std::string expected;
};

TEST_F(IniFileTest, NarrowReadCutsToBufferWithoutSplittingACharacter) {
  const std::vector<CutCase> cases = {
      {"abcdef", 4, "abc"},          {"abcdef", 7, "abcdef"},         {"abcdef", 1, ""},
      {"abcdef", 0, ""},             {kZhong + kWen, 4, kZhong},      {kZhong + kWen, 5, kZhong + kWen},
      {"a" + kZhong, 3, "a"},        {"a" + kZhong, 4, "a" + kZhong}, {"ab" + kLeadA, 4, "ab"},
  };
  for (const CutCase& c : cases) {
    WriteFileBytes(file(), "[a]\r\nk=" + c.value + "\r\n");
    EXPECT_EQ(os::IniReadString(narrow(), "a", "k", "", c.bufferChars), c.expected)
        << c.value << " into " << c.bufferChars;
  }
  // The default goes into the same buffer and is cut the same way.
  EXPECT_EQ(os::IniReadString(narrow(), "a", "absent", "abcdef", 3), "ab");
}

TEST_F(IniFileTest, WideReadCutsInUtf16UnitsWithoutSplittingASurrogatePair) {
  WriteFileBytes(file(), "[a]\r\nk=" + kZhong + kWen + "x\r\n");
  EXPECT_EQ(os::IniReadString(wide(), L"a", L"k", L"", 2), L"\u4E2D");
  EXPECT_EQ(os::IniReadString(wide(), L"a", L"k", L"", 4), L"\u4E2D\u6587x");
  EXPECT_EQ(os::IniReadString(wide(), L"a", L"k", L"", 0), L"");
  // Code page 936 holds no character past U+FFFF, so a pair can only come from the default.
  EXPECT_EQ(os::IniReadString(wide(), L"a", L"absent", L"a\U0001F600b", 3), L"a");
  EXPECT_EQ(os::IniReadString(wide(), L"a", L"absent", L"a\U0001F600b", 4), L"a\U0001F600");
}

TEST_F(IniFileTest, ReadsLeadingDecimalNumber) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"42", 42},        {"-3", -3},           {"+7", 7},
      {"12abc", 12},     {"abc", 0},           {"-", 0},
      {"  9  ", 9},      {"0x10", 0},          {"99999999999", INT_MAX},
      {"2147483648", INT_MAX}, {"-2147483648", INT_MIN}, {"-99999999999", INT_MIN},
  };
  for (const auto& [text, expected] : cases) {
    WriteFileBytes(file(), "[a]\r\nk=" + text + "\r\n");
    EXPECT_EQ(os::IniReadInt(narrow(), "a", "k", 555), expected) << text;
    EXPECT_EQ(os::IniReadInt(wide(), L"A", L"K", 555), expected) << text;
  }
  WriteFileBytes(file(), "[a]\r\nk=\r\n");
  EXPECT_EQ(os::IniReadInt(narrow(), "a", "k", 555), 555);  // an empty value is no number
}

TEST_F(IniFileTest, WriteCreatesFileSectionAndKeyAndReadsBack) {
  ASSERT_TRUE(os::IniWriteString(narrow(), "smartpen", "markmode", "1"));
  ASSERT_TRUE(os::IniWriteString(narrow(), "smartpen", "time", "15"));
  ASSERT_TRUE(os::IniWriteString(narrow(), "device", "sn", "abc"));
  ASSERT_TRUE(os::IniWriteString(narrow(), "SmartPen", "MarkMode", "2"));
  EXPECT_EQ(ReadFileBytes(file()), "[smartpen]\r\nMarkMode=2\r\ntime=15\r\n[device]\r\nsn=abc\r\n");
  EXPECT_EQ(os::IniReadInt(narrow(), "smartpen", "time", 0), 15);
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineByteForByte) {
  const std::string before = "; kept\n[x]\r\n  odd   spacing = 1\t\r\n[Device]\r\nsn=1\r\n\r\n[y]\ry=2";
  WriteFileBytes(file(), before);
  ASSERT_TRUE(os::IniWriteString(narrow(), "device", "sn", "2"));
  std::string after = before;
  after.replace(after.find("sn=1"), 4, "sn=2");
  EXPECT_EQ(ReadFileBytes(file()), after);
}

TEST_F(IniFileTest, RefusedWriteLeavesFileUntouched) {
  const std::string before = "[a]\r\nk=1\r\n";
  WriteFileBytes(file(), before);
  EXPECT_FALSE(os::IniWriteString(narrow(), "a", "k", "1\r\n[evil]"));
  EXPECT_FALSE(os::IniWriteString(narrow(), "a", "k", std::string("1\0", 2)));
  EXPECT_FALSE(os::IniWriteString(wide(), L"a", L"k", L"x\ny"));
  EXPECT_FALSE(os::IniWriteString(narrow(), "a]", "k", "v"));
  EXPECT_FALSE(os::IniWriteString(narrow(), "a", "k=", "v"));
  EXPECT_EQ(ReadFileBytes(file()), before);
  EXPECT_FALSE(fs::exists(narrow() + ".lock"));  // refused before anything was touched
}

TEST_F(IniFileTest, OneNulByteCostsOnlyItsLineAndTheRestSurvivesAWrite) {
  // A settings file as a crash can leave it: one byte of one line zeroed.
  const std::string damaged =
      "[display_language]\r\ndlanguage=JA_JP\r\n"
      "[startup]\r\nstartup=o\0f\r\n"
      "[user]\r\nname=kept\r\n"s;
  WriteFileBytes(file(), damaged);
  EXPECT_EQ(os::IniReadString(narrow(), "display_language", "dlanguage", "", 200), "JA_JP");
  EXPECT_EQ(os::IniReadString(wide(), L"user", L"name", L"", 200), L"kept");
  EXPECT_EQ(os::IniReadString(narrow(), "startup", "startup", "def", 200), "def");

  ASSERT_TRUE(os::IniWriteString(narrow(), "startup", "startup", "on"));
  EXPECT_EQ(os::IniReadString(narrow(), "startup", "startup", "", 200), "on");
  EXPECT_EQ(os::IniReadString(narrow(), "display_language", "dlanguage", "", 200), "JA_JP");
  EXPECT_EQ(os::IniReadString(narrow(), "user", "name", "", 200), "kept");
  EXPECT_NE(ReadFileBytes(file()).find("startup=o\0f\r\n"s), std::string::npos);
}

TEST_F(IniFileTest, ByteOrderMarkNeitherHidesTheFirstSectionNorDuplicatesIt) {
  WriteFileBytes(file(), "\xEF\xBB\xBF[language]\r\nlanguage=EN_US\r\n");
  EXPECT_EQ(os::IniReadString(narrow(), "language", "language", "", 20), "EN_US");
  ASSERT_TRUE(os::IniWriteString(narrow(), "language", "language", "ZH_CN"));
  EXPECT_EQ(ReadFileBytes(file()), "\xEF\xBB\xBF[language]\r\nlanguage=ZH_CN\r\n");
}

TEST_F(IniFileTest, NarrowAndWideAddressTheSameCp936Bytes) {
  ASSERT_TRUE(os::IniWriteString(narrow(), "display_language", "dlanguage", kZhong + kWen));
  EXPECT_EQ(os::IniReadString(wide(), L"display_language", L"dlanguage", L"", 200), L"\u4E2D\u6587");

  ASSERT_TRUE(os::IniWriteString(wide(), L"\u4E2D", L"key", L"\u6587x"));
  EXPECT_EQ(os::IniReadString(narrow(), kZhong, "key", "", 200), kWen + "x");
  EXPECT_NE(ReadFileBytes(file()).find("[" + kZhong + "]\r\nkey=" + kWen + "x\r\n"), std::string::npos);

  // A character code page 936 cannot hold is stored as "?".
  ASSERT_TRUE(os::IniWriteString(wide(), L"a", L"k", L"\uAC00"));
  EXPECT_EQ(os::IniReadString(narrow(), "a", "k", "", 200), "?");
}

TEST_F(IniFileTest, WideReadKeepsBytesThatAreNotCp936) {
  WriteFileBytes(file(), "[a]\r\nk=" + kZhong + "\xFF" "b\r\n");
  EXPECT_EQ(os::IniReadString(wide(), L"a", L"k", L"", 200), L"\u4E2D\u00FF" L"b");
}

TEST_F(IniFileTest, ChineseFolderWorksThroughNarrowAndWidePaths) {
  const fs::path chinese = folder_.path() / fs::path(os::EncodeUtf8(L"\u4E2D\u6587\u76EE\u5F55"));
  fs::create_directory(chinese);
  const std::string narrowPath = os::PathToAnsi(chinese) + "\\custom.ini";
  const std::wstring widePath = os::PathToWide(chinese) + L"\\custom.ini";

  ASSERT_TRUE(os::IniWriteString(narrowPath, "a", "n", "1"));
  ASSERT_TRUE(os::IniWriteString(widePath, L"a", L"w", L"2"));
  EXPECT_EQ(os::IniReadInt(widePath, L"a", L"n", 0), 1);
  EXPECT_EQ(os::IniReadString(narrowPath, "a", "w", "", 20), "2");
  EXPECT_EQ(ReadFileBytes(chinese / "custom.ini"), "[a]\r\nn=1\r\nw=2\r\n");
}

TEST_F(IniFileTest, MissingFolderFailsTheWrite) {
  const fs::path missing = folder_.path() / "absent" / "custom.ini";
  EXPECT_FALSE(os::IniWriteString(missing.string(), "a", "k", "v"));
  EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST_F(IniFileTest, WriteKeepsModeOfExistingFileAndGivesNewFilesTheUsualMode) {
  const mode_t oldMask = umask(022);
  ASSERT_TRUE(os::IniWriteString(narrow(), "a", "k", "1"));
  EXPECT_EQ(fs::status(file()).permissions(), static_cast<fs::perms>(0644));

  fs::permissions(file(), static_cast<fs::perms>(0600));
  ASSERT_TRUE(os::IniWriteString(narrow(), "a", "k", "2"));
  EXPECT_EQ(fs::status(file()).permissions(), static_cast<fs::perms>(0600));
  umask(oldMask);
}

TEST_F(IniFileTest, WriteInterruptedBeforeRenameLeavesOldFileWhole) {
  const std::string before = "[a]\r\nk=1\r\n; comment\r\n";
  WriteFileBytes(file(), before);
  const int status = testsupport::RunInChildProcess([this] {
    os::testing::SetIniCommitHook([] { _exit(3); });
    os::IniWriteString(narrow(), "a", "k", "2");
  });
  ASSERT_EQ(status, 3);  // the child died between the temporary file and the rename
  EXPECT_EQ(ReadFileBytes(file()), before);
  // Names that only look alike are no temporaries of this file.
  WriteFileBytes(folder_ / ".custom.ini.not-1", "x");
  WriteFileBytes(folder_ / ".custom.ini.backup1", "x");
  EXPECT_EQ(FolderNames().size(), 5u);  // the file, its lock, the two look-alikes and the leftover

  ASSERT_TRUE(os::IniWriteString(narrow(), "a", "j", "3"));  // the lock died with the child
  EXPECT_EQ(ReadFileBytes(file()), "[a]\r\nk=1\r\n; comment\r\nj=3\r\n");
  EXPECT_EQ(FolderNames(),
            (std::vector<std::string>{".custom.ini.backup1", ".custom.ini.not-1", "custom.ini", "custom.ini.lock"}));
}

TEST_F(IniFileTest, FailedRenameRemovesTemporaryFileAndReportsFailure) {
  WriteFileBytes(file(), "[a]\r\nk=1\r\n");
  // Between the temporary file and the rename, the file becomes a folder the rename cannot replace.
  os::testing::SetIniCommitHook([this] {
    fs::remove(file());
    fs::create_directory(file());
    WriteFileBytes(file() / "inside", "x");
  });
  EXPECT_FALSE(os::IniWriteString(narrow(), "a", "k", "2"));
  os::testing::SetIniCommitHook({});
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"custom.ini", "custom.ini.lock"}));
}

TEST_F(IniFileTest, ProcessesWritingDifferentKeysKeepAll) {
  constexpr int kKeysEach = 100;
  auto writer = [this](int child) {
    int failures = 0;
    for (int i = 0; i < kKeysEach; ++i) {
      const std::string key = "c" + std::to_string(child) + "_" + std::to_string(i);
      if (!os::IniWriteString(narrow(), "shared", key, std::to_string(i))) ++failures;
    }
    _exit(failures == 0 ? 0 : 1);
  };
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) writer(child);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string bytes = ReadFileBytes(file());
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kKeysEach; ++i) {
      const std::string key = "c" + std::to_string(child) + "_" + std::to_string(i);
      EXPECT_EQ(os::IniFindValue(bytes, "shared", key), std::to_string(i)) << key;
    }
  }
}

TEST_F(IniFileTest, ThreadsWritingDifferentKeysKeepAll) {
  constexpr int kThreads = 4;
  constexpr int kKeysEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kKeysEach; ++i) {
        os::IniWriteString(narrow(), "s", "t" + std::to_string(t) + "_" + std::to_string(i), "v");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const std::size_t expected = kThreads * kKeysEach;
  EXPECT_EQ(os::IniReadSection(narrow(), "s", 1u << 20).size(), expected);
}

TEST_F(IniFileTest, SectionReadCutsWhereTheSystemBufferWould) {
  // "a=1\0bb=2\0c\0\0" needs 12 characters.
  WriteFileBytes(file(), "[list]\r\na=1\r\n; skipped\r\nbb=2\r\n\r\nc\r\n[next]\r\nd=4\r\n");
  const std::vector<std::pair<std::size_t, std::vector<std::string>>> cases = {
      {2048, {"a=1", "bb=2", "c"}}, {12, {"a=1", "bb=2", "c"}}, {11, {"a=1", "bb=2"}},
      {10, {"a=1", "bb=2"}},       {9, {"a=1"}},                {5, {"a=1"}},
      {4, {}},                     {0, {}},
  };
  for (const auto& [bufferChars, expected] : cases) {
    EXPECT_EQ(os::IniReadSection(narrow(), "LIST", bufferChars), expected) << bufferChars;
  }
}

// ---- A user's copy of a shipped file ---------------------------------------

// An installed copy: the program folder is not the user's to write.
class IniUserCopyTest : public ::testing::Test {
 protected:
  IniUserCopyTest() { os::SetProgramFolderWritableForTesting(false); }
  ~IniUserCopyTest() override { os::SetProgramFolderWritableForTesting(std::nullopt); }

  fs::path shipped() const { return folders_.program() / "custom.ini"; }
  fs::path copy() const { return folders_.userConfig() / "talvex" / "custom.ini"; }
  std::string copyNarrow() const { return os::PathToAnsi(os::ProgramFileForWriting("custom.ini")); }

  testsupport::ScopedProgramFolders folders_;
};

TEST_F(IniUserCopyTest, ReadsTheShippedFileUntilTheFirstWriteSeedsTheCopyFromIt) {
  const std::string shippedBytes =
      "[channel]\r\nchannel=talvex\r\n[speech_service]\r\nsigning_key=k1\r\n[startup]\r\nstartup=off\r\n";
  WriteFileBytes(shipped(), shippedBytes);
  ASSERT_EQ(os::PathFromAnsi(copyNarrow()), copy());

  EXPECT_EQ(os::IniReadString(copyNarrow(), "channel", "channel", "", 20), "talvex");
  EXPECT_FALSE(fs::exists(copy().parent_path()));  // reads create nothing

  ASSERT_TRUE(os::IniWriteString(copyNarrow(), "startup", "startup", "on"));
  EXPECT_EQ(ReadFileBytes(copy()),
            "[channel]\r\nchannel=talvex\r\n[speech_service]\r\nsigning_key=k1\r\n[startup]\r\nstartup=on\r\n");
  EXPECT_EQ(ReadFileBytes(shipped()), shippedBytes);
  EXPECT_TRUE(fs::exists(copy().string() + ".lock"));  // the lock lives beside the copy
  EXPECT_FALSE(fs::exists(shipped().string() + ".lock"));

  // From now on the copy is the file.
  WriteFileBytes(shipped(), "[channel]\r\nchannel=other\r\n");
  EXPECT_EQ(os::IniReadString(copyNarrow(), "channel", "channel", "", 20), "talvex");
  EXPECT_EQ(os::IniReadString(copyNarrow(), "startup", "startup", "", 20), "on");
}

TEST_F(IniUserCopyTest, WithoutAShippedFileTheCopyStartsEmpty) {
  ASSERT_TRUE(os::IniWriteString(copyNarrow(), "a", "k", "1"));
  EXPECT_EQ(ReadFileBytes(copy()), "[a]\r\nk=1\r\n");
  EXPECT_FALSE(fs::exists(shipped()));
}

TEST_F(IniUserCopyTest, AShippedFileThatCannotBeReadIsNeverReplacedByAnEmptyCopy) {
  ASSERT_EQ(mkfifo(shipped().c_str(), 0644), 0);  // and reading it must not block
  EXPECT_EQ(os::IniReadString(copyNarrow(), "a", "k", "def", 20), "def");
  EXPECT_FALSE(os::IniWriteString(copyNarrow(), "a", "k", "1"));
  EXPECT_FALSE(fs::exists(copy()));
}

TEST_F(IniUserCopyTest, AWritableProgramFolderKeepsTheFileWhereItIs) {
  os::SetProgramFolderWritableForTesting(true);
  EXPECT_EQ(os::PathFromAnsi(copyNarrow()), shipped());
  ASSERT_TRUE(os::IniWriteString(copyNarrow(), "a", "k", "1"));
  EXPECT_EQ(ReadFileBytes(shipped()), "[a]\r\nk=1\r\n");
  EXPECT_FALSE(fs::exists(copy().parent_path()));
}

}  // namespace
