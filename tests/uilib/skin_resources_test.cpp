// Loading the skin: the password-protected archive (from a file or from
// memory), the folder, the resource index and the language files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "skin_fixture.h"
#include "support/temp_folder.h"
#include "uilib/dialog_builder.h"
#include "uilib/label_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"

namespace {

using uitest::SkinTest;

class SkinResourcesTest : public SkinTest {};

TEST_F(SkinResourcesTest, LayoutsLoadFromThePasswordZipFileAndFromMemory) {
  const std::string bytes = testsupport::ReadFileBytes(uitest::SkinZipPath());
  ASSERT_FALSE(bytes.empty());
  for (const bool fromMemory : {false, true}) {
    SCOPED_TRACE(fromMemory ? "memory" : "file");
    ResetUiLibrary();
    const bool opened =
        fromMemory ? CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size()), kSkinPassword)
                   : CPaintManagerUI::SetResourceZip(os::PathToWide(uitest::SkinZipPath()).c_str(), false,
                                                     kSkinPassword);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
    EXPECT_EQ(CResourceManager::GetInstance()->GetXmlPath(L"XML_TEST_WINDOW").str(), L"test_window.xml");

    CPaintManagerUI pm;
    CDialogBuilder builder;
    // By resource id and by file name.
    std::unique_ptr<CControlUI> byId(builder.Create(L"XML_TEST_WINDOW", nullptr, nullptr, &pm));
    ASSERT_NE(byId, nullptr) << builder.GetLastErrorMessage().str();
    EXPECT_EQ(byId->GetName().str(), L"root");
    std::unique_ptr<CControlUI> byName(CDialogBuilder().Create(L"test_row.xml"));
    ASSERT_NE(byName, nullptr);
    EXPECT_STREQ(byName->GetClass(), L"ListContainerElementUI");
  }
}

TEST_F(SkinResourcesTest, AWrongOrMissingPasswordOpensNothing) {
  const std::wstring zip = os::PathToWide(uitest::SkinZipPath());
  for (const char* password : {"wrong password", "", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(CPaintManagerUI::SetResourceZip(zip.c_str(), false, password));
    EXPECT_FALSE(CPaintManagerUI::IsResourceZipOpen());
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(L"test_window.xml"), nullptr);
    EXPECT_FALSE(builder.GetLastErrorMessage().IsEmpty());
  }
  // A later right password still works.
  EXPECT_TRUE(CPaintManagerUI::SetResourceZip(zip.c_str(), false, kSkinPassword));
}

TEST_F(SkinResourcesTest, DamagedArchivesAreRefusedWithoutACrash) {
  const std::string good = testsupport::ReadFileBytes(uitest::SkinZipPath());
  ASSERT_GT(good.size(), 200u);
  std::string flipped = good;
  flipped[60] = static_cast<char>(flipped[60] ^ 0x5A);  // inside the first entry's data
  const std::string cases[] = {std::string(), std::string("PK\3\4 not really a zip"), good.substr(0, good.size() / 2),
                               flipped};
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size()), kSkinPassword));
    EXPECT_FALSE(CPaintManagerUI::IsResourceZipOpen());
  }
}

// A FIFO would block the reader (and start-up with it) for ever.
TEST_F(SkinResourcesTest, AFifoInPlaceOfTheArchiveOrASkinFileOpensNothing) {
  testsupport::TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "skin.zip").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folder / "res.xml").c_str(), 0600), 0);
  EXPECT_FALSE(CPaintManagerUI::SetResourceZip(os::PathToWide(folder / "skin.zip").c_str(), false, kSkinPassword));
  CPaintManagerUI::SetResourcePath(os::PathToWide(folder.path()).c_str());
  EXPECT_FALSE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
}

TEST_F(SkinResourcesTest, WithoutAnArchiveTheSkinFolderIsRead) {
  CPaintManagerUI::SetResourcePath(os::PathToWide(uitest::SkinFolder()).c_str());
  EXPECT_EQ(CPaintManagerUI::GetResourcePath().Right(1).str(), L"/");
  EXPECT_TRUE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
  std::unique_ptr<CControlUI> root(CDialogBuilder().Create(L"XML_TEST_WINDOW"));
  EXPECT_NE(root, nullptr);
  EXPECT_FALSE(CPaintManagerUI::LoadSkinFile(L"no/such/file.xml"));
}

TEST_F(SkinResourcesTest, MalformedLayoutsFailCleanly) {
  const wchar_t* cases[] = {
      L"<Window><VerticalLayout>",                       // unclosed
      L"<Window size='1,2'></Window>",                    // no control
      L"<Window><VerticalLayout name=\"a\"></Horizontal></Window>",  // mismatched
      L"<",
  };
  for (const wchar_t* xml : cases) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(xml, nullptr, nullptr, &pm), nullptr) << testing::PrintToString(std::wstring(xml));
    EXPECT_FALSE(builder.GetLastErrorMessage().IsEmpty());
  }
  // A deeply nested hostile layout neither overflows the stack nor leaks.
  std::wstring deep;
  for (int i = 0; i < 5000; ++i) deep += L"<VerticalLayout>";
  for (int i = 0; i < 5000; ++i) deep += L"</VerticalLayout>";
  std::unique_ptr<CControlUI> root(CDialogBuilder().Create(deep.c_str()));
  SUCCEED();
}

class CustomControls : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(const wchar_t* pstrClass) override {
    asked += std::wstring(pstrClass) + L";";
    return std::wstring(pstrClass) == L"DrawPanel" ? new CControlUI : nullptr;
  }
  std::wstring asked;
};

TEST_F(SkinResourcesTest, UnknownTagsGoToTheCallbackOrAreSkipped) {
  CustomControls callback;
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(
      L"<Window><VerticalLayout name='root'><DrawPanel name='pen'/><Mystery name='gone'><Button name='inner'/>"
      L"</Mystery><Button name='after'/></VerticalLayout></Window>",
      nullptr, &callback, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  EXPECT_EQ(callback.asked, L"DrawPanel;Mystery;");
  EXPECT_NE(pm.FindControl(L"pen"), nullptr);
  EXPECT_EQ(pm.FindControl(L"gone"), nullptr);
  EXPECT_EQ(pm.FindControl(L"inner"), nullptr);
  EXPECT_NE(pm.FindControl(L"after"), nullptr);
}

class SkinLanguageTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    ASSERT_TRUE(OpenSkinZip());
    CControlUI* root = CDialogBuilder().Create(L"XML_TEST_WINDOW", nullptr, nullptr, &pm_);
    ASSERT_NE(root, nullptr);
    pm_.AttachDialog(root);
    title_ = pm_.FindControl(L"title_label");
    ASSERT_NE(title_, nullptr);
  }

  CPaintManagerUI pm_;
  CControlUI* title_ = nullptr;
};

TEST_F(SkinLanguageTest, TextIdsShowTheLoadedLanguageAndFollowAReload) {
  CResourceManager* resources = CResourceManager::GetInstance();
  EXPECT_TRUE(title_->IsResourceText());
  EXPECT_EQ(title_->GetTextRaw().str(), L"id_software_tip_start_text");
  EXPECT_EQ(title_->GetText().str(), L"id_software_tip_start_text");  // no language yet: the id shows

  resources->SetLanguage(L"en");
  ASSERT_TRUE(resources->LoadLanguage(L"lan_en.xml"));
  EXPECT_EQ(title_->GetText().str(), L"Speak now, I am listening");
  EXPECT_EQ(pm_.FindControl(L"ok_btn")->GetText().str(), L"OK");

  resources->SetLanguage(L"cn_zh");
  ASSERT_TRUE(resources->LoadLanguage(L"lan_cn.xml"));
  resources->ReloadText();
  EXPECT_EQ(resources->GetLanguage().str(), L"cn_zh");
  EXPECT_EQ(title_->GetText().str(), L"\u8BF7\u8BF4\u8BDD\uFF0C\u6211\u5728\u542C");
  EXPECT_TRUE(title_->IsUpdateNeeded());
  EXPECT_EQ(resources->GetText(L"id_software_tip_device_disconnect_text").str(), L"\u8BBE\u5907\u5DF2\u65AD\u5F00");
}

TEST_F(SkinLanguageTest, AFailedLanguageLoadKeepsTheOldTexts) {
  CResourceManager* resources = CResourceManager::GetInstance();
  ASSERT_TRUE(resources->LoadLanguage(L"lan_en.xml"));
  EXPECT_FALSE(resources->LoadLanguage(L"lan_xx.xml"));
  EXPECT_FALSE(resources->LoadLanguage(L"<Language><Text id='a' value='b'>"));
  EXPECT_EQ(title_->GetText().str(), L"Speak now, I am listening");
}

class QueryTexts : public IQueryControlText {
 public:
  const wchar_t* QueryControlText(const wchar_t* id, const wchar_t*) override {
    return std::wstring(id) == L"id_only_in_code" ? L"from the window" : nullptr;
  }
};

TEST_F(SkinLanguageTest, TheQueryInterfaceAnswersWhatTheLanguageFileLacks) {
  QueryTexts query;
  CResourceManager* resources = CResourceManager::GetInstance();
  ASSERT_TRUE(resources->LoadLanguage(L"lan_en.xml"));
  resources->SetTextQueryInterface(&query);
  EXPECT_EQ(resources->GetText(L"id_only_in_code").str(), L"from the window");
  EXPECT_EQ(resources->GetText(L"id_software_common_is_ok_text").str(), L"OK");
  EXPECT_FALSE(resources->FindText(L"id_nowhere"));
  title_->SetText(L"%[id_only_in_code]");
  EXPECT_EQ(title_->GetText().str(), L"from the window");
  title_->SetResourceText(false);
  EXPECT_EQ(title_->GetText().str(), L"id_only_in_code");
}

}  // namespace
