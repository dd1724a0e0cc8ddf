#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/custom_commands_file.h"

namespace {

CustomCommand UserCommand(std::wstring word, std::wstring target, std::wstring kind) {
  CustomCommand command;
  command.customCmd = std::move(word);
  command.customName = std::move(target);
  command.cmdType = std::move(kind);
  command.isShow = L"1";
  return command;
}

TEST(CustomCommandsFileTest, WritesTheLayoutInCodePage936WithCrLf) {
  const std::vector<CustomCommand> commands = {
      UserCommand(L"打开音乐", L"D:\\音乐", L"folder"),
      // "à" is in code page 936, "ạ" and the Korean word are not.
      UserCommand(L"한국", L"say \"xin chào ạ\"\t", L"text"),
  };
  const std::string expected =
      "[\r\n"
      "\t{\r\n"
      "\t\t\"cmdType\" : \"folder\",\r\n"
      "\t\t\"customCmd\" : \"\xB4\xF2\xBF\xAA\xD2\xF4\xC0\xD6\",\r\n"
      "\t\t\"customName\" : \"D:\\\\\xD2\xF4\xC0\xD6\",\r\n"
      "\t\t\"executePar\" : \"\",\r\n"
      "\t\t\"isShow\" : \"1\",\r\n"
      "\t\t\"isSys\" : \"\"\r\n"
      "\t},\r\n"
      "\t{\r\n"
      "\t\t\"cmdType\" : \"text\",\r\n"
      "\t\t\"customCmd\" : \"\\\\ud55c\\\\uad6d\",\r\n"
      "\t\t\"customName\" : \"say \\\"xin ch\xA8\xA4" "o \\\\u1ea1\\\"\\t\",\r\n"
      "\t\t\"executePar\" : \"\",\r\n"
      "\t\t\"isShow\" : \"1\",\r\n"
      "\t\t\"isSys\" : \"\"\r\n"
      "\t}\r\n"
      "]\r\n";
  EXPECT_EQ(CustomCommandsFileBytes(commands), expected);
}

TEST(CustomCommandsFileTest, EveryTextReadsBackAsItWasSaved) {
  const std::vector<std::wstring> texts = {
      L"",
      L"C:\\users\\update\\notes.txt",  // escapes-in-waiting that are plain text
      L"\\u4e2d is 中, kept as typed",   // 中 is in the code page: never decoded
      L"\\u1EA short, \\u at the end \\u",
      L"Tiếng Việt: mở trình duyệt",
      L"한국어 명령",
      L"emoji \U0001F600 beyond the plane",
      L"quote \" backslash \\ tab \t return \r line \n bell \x07 del \x7F",
      L"http://例子.测试/?a=1&b=%20",
  };
  std::vector<CustomCommand> commands;
  for (const std::wstring& text : texts) {
    CustomCommand command = UserCommand(text, text, L"text");
    command.isSys = text;
    command.executePar = text;
    commands.push_back(command);
  }
  const std::optional<std::vector<CustomCommand>> read = ReadCustomCommandsFile(CustomCommandsFileBytes(commands));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, commands);
}

TEST(CustomCommandsFileTest, ReadsFilesOfOtherWritersLeniently) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<CustomCommand> expected;
  };
  CustomCommand withId = UserCommand(L"w", L"t", L"file");
  withId.id = 7;
  CustomCommand numbers = UserCommand(L"12", L"true", L"");
  const std::vector<Case> cases = {
      {"comments and an id", "// mine\n[{\"id\":7,\"customCmd\":\"w\",/* x */\"customName\":\"t\",\"cmdType\":\"file\"}]",
       {withId}},
      {"isShow of another value reads as 1", R"([{"customCmd":"w","customName":"t","cmdType":"file","isShow":"0"}])",
       {UserCommand(L"w", L"t", L"file")}},
      {"elements that are not objects are skipped",
       R"([1,"x",null,[],{"customCmd":"w","customName":"t","cmdType":"file"}])", {UserCommand(L"w", L"t", L"file")}},
      {"numbers and booleans as text, arrays and objects as absent",
       R"([{"customCmd":12,"customName":true,"cmdType":[1],"isSys":{"a":1},"id":"seven"}])", {numbers}},
      {"code page 936 text with escapes it holds", "[{\"customCmd\":\"\\\\u4e2d\xD6\xD0\"}]",
       {UserCommand(L"\\u4e2d中", L"", L"")}},
      {"an upper-case escape of a missing character", R"([{"customCmd":"\\u1EA1"}])", {UserCommand(L"ạ", L"", L"")}},
      {"a lone surrogate escape stays text", R"([{"customCmd":"\\ud83d!"}])", {UserCommand(L"\\ud83d!", L"", L"")}},
      {"not an array", R"({"customCmd":"w"})", {}},
      {"an empty array", "[]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<CustomCommand>> read = ReadCustomCommandsFile(c.file);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, c.expected);
  }
}

TEST(CustomCommandsFileTest, UnparsableFilesGiveNothingAndTheParsersWords) {
  for (const std::string& file : {std::string("[{\"customCmd\":"), std::string(), std::string(5000, '[')}) {
    std::string errors;
    EXPECT_FALSE(ReadCustomCommandsFile(file, &errors));
    EXPECT_FALSE(errors.empty());
  }
}

TEST(CommonCommandReplyTest, ItemsGoToTheListTheirIsSysNames) {
  const std::string reply = R"({"data":[
      {"cmdWord":"浏览器","cmdExecute":"firefox","cmdType":"app","executePar":"--new","isSys":"1"},
      {"cmdWord":"number","cmdExecute":"x","isSys":1},
      {"cmdWord":"pending","cmdExecute":"y","isSys":"2"},
      {"cmdWord":"dropped","isSys":""},
      {"cmdWord":"dropped too"},
      {"cmdWord":"object","isSys":{"v":"1"}},
      "not an item", 5,
      {"cmdWord":["a"],"cmdExecute":"z","isSys":"1"}]})";
  const std::optional<ServerCommands> commands = ReadCommonCommandReply(reply);
  ASSERT_TRUE(commands);
  std::vector<std::wstring> common, pending;
  for (const CustomCommand& c : commands->common) common.push_back(c.customName + L"=" + c.customCmd);
  for (const CustomCommand& c : commands->pending) pending.push_back(c.customName + L"=" + c.customCmd);
  EXPECT_EQ(common, (std::vector<std::wstring>{L"浏览器=firefox", L"number=x", L"=z"}));
  EXPECT_EQ(pending, (std::vector<std::wstring>{L"pending=y"}));
  const CustomCommand& first = commands->common.front();
  EXPECT_EQ(first.cmdType, L"app");
  EXPECT_EQ(first.executePar, L"--new");
  EXPECT_EQ(first.isShow, L"");
  EXPECT_EQ(first.id, 0);
}

TEST(CommonCommandReplyTest, RepliesWithoutAListGiveNothing) {
  for (const char* reply : {"", "not json", "[1]", R"({"data":{}})", R"({"status":0})", R"({"data":"x"})"}) {
    SCOPED_TRACE(reply);
    EXPECT_FALSE(ReadCommonCommandReply(reply));
  }
  const std::optional<ServerCommands> empty = ReadCommonCommandReply(R"({"data":[]})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->common.empty() && empty->pending.empty());
}

}  // namespace
