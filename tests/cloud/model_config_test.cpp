#include "cloud/model_config.h"

#include <gtest/gtest.h>

#include <string>

#include "config/app_config.h"
#include "os/ini_file.h"
#include "support/temp_folder.h"

namespace {

std::string Doc(const std::string& keyInfos) { return R"({"data":{"keyInfos":[)" + keyInfos + "]}}"; }

std::string Key(const std::string& key, const std::string& operations) {
  return R"({"key":")" + key + R"(","childs":[)" + operations + "]}";
}

std::string Op(const std::string& kind, const std::string& commands) {
  return R"({"operation":")" + kind + R"(","childs":[)" + commands + "]}";
}

std::string Cmd(const std::string& cmd, int first, const std::string& attr0 = "") {
  return R"({"cmd":")" + cmd + R"(","first":)" + std::to_string(first) + R"(,"attr0":")" + attr0 + "\"}";
}

class ModelConfigTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) { ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(text, "50")); }
  std::wstring Assigned(const wchar_t* key, const wchar_t* kind) {
    const std::optional<KeyCommand> command = CModelConfig::Instance()->GetAssignedCommand(key, kind);
    return command ? command->cmd + L"=" + command->attr0 : L"<none>";
  }

  testsupport::ScopedProgramFolders folders_;
};

TEST_F(ModelConfigTest, StartsEmpty) {
  CModelConfig* model = CModelConfig::Instance();
  EXPECT_EQ(model, CModelConfig::Instance());
  EXPECT_EQ(model->GetProduct(), ProductInfo());
  EXPECT_FALSE(model->HasKeys());
  EXPECT_TRUE(model->GetLanguages().empty());
  EXPECT_TRUE(model->GetCommandBindings().empty());
  EXPECT_EQ(model->GetImagePath(), L"");
  EXPECT_EQ(Assigned(L"voice_key", L"sk"), L"<none>");
}

TEST_F(ModelConfigTest, AssignedCommandIsTheFirstMarkedOneInDocumentOrder) {
  Load(Doc(Key("voice_key", Op("sk", Cmd("Action_VS", 0) + "," + Cmd("Action_VI", 1, "a") + "," +
                                         Cmd("Action_VT", 1, "b")) +
                                "," + Op("lk", Cmd("Action_GPT", 2)) + "," + Op("dk", Cmd("Action_NO", 0))) +
           "," + Key("voice_key", Op("lk", Cmd("DEL_OPT", 1))) + "," +
           Key("search_key", Op("sk", Cmd("Action_ST", 1)))));

  EXPECT_EQ(Assigned(L"voice_key", L"sk"), L"Action_VI=a");
  // Only first == 1 assigns; the search goes on into a later key of the same name.
  EXPECT_EQ(Assigned(L"voice_key", L"lk"), L"DEL_OPT=");
  EXPECT_EQ(Assigned(L"voice_key", L"dk"), L"<none>");
  EXPECT_EQ(Assigned(L"search_key", L"sk"), L"Action_ST=");
  // Exact, case-sensitive names.
  EXPECT_EQ(Assigned(L"Voice_key", L"sk"), L"<none>");
  EXPECT_EQ(Assigned(L"voice_key", L"SK"), L"<none>");
  EXPECT_EQ(Assigned(L"translate_key", L"sk"), L"<none>");
}

TEST_F(ModelConfigTest, DocumentWithoutKeysLeavesTheModelWithoutKeys) {
  Load(R"({"data":{"name":"no keys","keyInfos":[]}})");
  EXPECT_FALSE(CModelConfig::Instance()->HasKeys());
  EXPECT_EQ(CModelConfig::Instance()->GetProduct().name, L"");
}

TEST_F(ModelConfigTest, GetCommandParamWalksTheTree) {
  Load(Doc(Key("AI_key",
               Op("sk", Cmd("Action_OW", 0, "https://a.example/") + "," +
                            Cmd("Action_OW", 1, "https://b.example/") + "," + Cmd("Action_FT", 1, "hi")))));
  CModelConfig* model = CModelConfig::Instance();
  std::wstring param = L"untouched";
  EXPECT_TRUE(model->GetCommandParam(L"AI_key|sk", L"Action_OW", param));
  EXPECT_EQ(param, L"https://a.example/");  // the first command of that name, assigned or not
  EXPECT_TRUE(model->GetCommandParam(L"AI_key|sk", L"Action_FT", param));
  EXPECT_EQ(param, L"hi");

  param = L"untouched";
  for (const wchar_t* path : {L"AI_key", L"AI_key|lk", L"ai_key|sk", L"", L"|"}) {
    EXPECT_FALSE(model->GetCommandParam(path, L"Action_OW", param)) << path;
  }
  EXPECT_FALSE(model->GetCommandParam(L"AI_key|sk", L"action_ow", param));
  EXPECT_EQ(param, L"untouched");
}

class CommandConfigTest : public ModelConfigTest {
 protected:
  void SetUp() override { CAppConfig::Instance()->SetSn(L"SN42"); }
  std::filesystem::path MouseIni() const { return folders_.program() / "Mouse" / "SN42mouse.ini"; }
};

TEST_F(CommandConfigTest, LowerCasePathIsAnsweredFromTheBindings) {
  Load(Doc(Key("voice_key", Op("sk", Cmd("go_home", 1, "param")))));
  std::wstring command = L"x", value = L"y";
  EXPECT_TRUE(CModelConfig::Instance()->GetCommandConfig(L"Voice_Key|SK|GO_HOME", command, value));
  EXPECT_EQ(command, L"go_home");
  EXPECT_EQ(value, L"param");
}

TEST_F(CommandConfigTest, BindingWithCapitalsIsAnsweredFromTheKeyChoiceFile) {
  Load(Doc(Key("voice_key", Op("sk", Cmd("Action_OF", 1, "/opt/doc.txt")))));
  ASSERT_EQ(CModelConfig::Instance()->GetCommandBindings().count(L"voice_key|sk|Action_OF"), 1u);

  std::wstring command = L"x", value = L"y";
  EXPECT_FALSE(CModelConfig::Instance()->GetCommandConfig(L"voice_key|sk|Action_OF", command, value));
  EXPECT_EQ(command, L"");
  EXPECT_EQ(value, L"");
  EXPECT_TRUE(std::filesystem::is_directory(folders_.program() / "Mouse"));

  // Section names match without regard to case.
  ASSERT_TRUE(os::IniWriteString(MouseIni().string(), "Voice_Key|SK|Action_OF", "cmdType", "Action_OF"));
  ASSERT_TRUE(os::IniWriteString(MouseIni().string(), "Voice_Key|SK|Action_OF", "cmdValue", "/home/u/a.txt"));
  EXPECT_FALSE(CModelConfig::Instance()->GetCommandConfig(L"voice_key|sk|Action_OF", command, value));
  EXPECT_EQ(command, L"Action_OF");
  EXPECT_EQ(value, L"/home/u/a.txt");
}

TEST_F(CommandConfigTest, SerialThatIsNotAPlainNameReadsNoFile) {
  // "Mouse/../evilmouse.ini" would be this file.
  const std::filesystem::path outside = folders_.program() / "evilmouse.ini";
  ASSERT_TRUE(os::IniWriteString(outside.string(), "voice_key|sk", "cmdType", "Action_OF"));
  CAppConfig::Instance()->SetSn(L"../evil");
  std::wstring command = L"x", value = L"y";
  EXPECT_FALSE(CModelConfig::Instance()->GetCommandConfig(L"voice_key|sk", command, value));
  EXPECT_EQ(command, L"");
  EXPECT_EQ(value, L"");
}

TEST_F(ModelConfigTest, NeighbourChangesOfTheLists) {
  Load(R"({"data":{"languages":[{"code":"ZH_CN"}],"keyInfos":[{"key":"voice_key"}]}})");
  CModelConfig* model = CModelConfig::Instance();
  ASSERT_TRUE(model->HasKeys());
  model->ClearKeysAndLanguages();
  EXPECT_FALSE(model->HasKeys());
  EXPECT_TRUE(model->GetLanguages().empty());

  model->CopyRecognitionLanguagesToLanguages();  // nothing fetched yet: an empty copy
  EXPECT_TRUE(model->GetLanguages().empty());
}

TEST(PlainFileNameTest, RejectsEverythingThatLeavesTheFolder) {
  for (const wchar_t* good : {L"key.json", L"ABC123key.json", L"50defaultkey.json", L"sn.with.dots"}) {
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  }
  for (const wchar_t* bad :
       {L"", L"..", L"../key.json", L"a/b", L"a\\b", L"x..key.json", L"a\x01key.json", L"a\nb", L"a\x7f"}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
}

}  // namespace
