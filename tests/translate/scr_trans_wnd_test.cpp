// The screen-translation window on the window system with the project's
// skin and a recording twin of the translation requests: its size from the
// texts, when it translates, its language combo, keys, clicks and the
// result sent from the engine's worker.
#include "translate/scr_trans_wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "messages/window_messages.h"
#include "os/clipboard.h"
#include "os/ini_file.h"
#include "os/input.h"
#include "os/paths.h"
#include "os/window_server.h"
#include "os/window_system.h"
#include "support/fake_maker_api.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/test_ca.h"
#include "support/temp_folder.h"
#include "uilib/combo_ui.h"
#include "uilib/edit_ui.h"
#include "uilib/paint_manager.h"
#include "translate/translation_workers.h"

namespace {

// The settings store reads custom.ini once: this program's folders and its
// engine setting come before anything asks for it.
testsupport::ScopedProgramFolders& Folders() {
  static testsupport::ScopedProgramFolders& folders = [] () -> testsupport::ScopedProgramFolders& {
    testsupport::ScopedProgramFolders& shared = testsupport::ProcessProgramFolders();
    testsupport::WriteFileBytes(shared.program() / "custom.ini", "[translate_engine]\ntranslate_engine=baidu\n");
    return shared;
  }();
  return folders;
}

// What the window asks of its engine, with the target in force at the time.
struct Request {
  std::wstring text;
  std::string target;
};

class RecordingTranslations final : public ITranslationRequests {
 public:
  bool BaiduTranslateAsyncW(TranslateEngine&, const std::wstring&) override { return false; }
  bool SpeakAsync(TranslateEngine&, const std::string&) override { return false; }
  bool TranslateOwnServerGetAsync(TranslateEngine&, const std::string&) override { return false; }
  bool TranslateOwnServerAsync(TranslateEngine& engine, const std::wstring& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back({text, CAppConfig::Instance()->GetScreenTargetLan()});
    callback_ = engine.Callback();
    return true;
  }
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  ITranslateEngineCallBack* Callback() {
    std::lock_guard<std::mutex> lock(mutex_);
    return callback_;
  }

 private:
  std::mutex mutex_;  // guards the members below
  std::vector<Request> requests_;
  ITranslateEngineCallBack* callback_ = nullptr;
};

// A window of the main window's class that keeps the codes of the
// UM_DEVICE_STATE blocks posted to it.
class MainWindowRecorder {
 public:
  MainWindowRecorder() {
    os::WindowCreateParams params;
    params.className = kMainWindowClass;
    params.proc = [this](HWND window, unsigned message, os::Wparam wParam, os::Lparam lParam) -> os::Lresult {
      if (message == UM_DEVICE_STATE) {
        const ParamBlockPtr block = TakeParamBlock(wParam);
        deviceStates.push_back(block != nullptr ? block->code : -1);
      }
      return os::DefWindowProcW(window, message, wParam, lParam);
    };
    window = os::CreateWindowW(params);
  }
  ~MainWindowRecorder() { os::DestroyWindow(window); }

  HWND window = nullptr;
  std::vector<int> deviceStates;
};

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr std::uint32_t kStyle = 0x808C0000;  // WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME

// The languages the combo offers without a model list.
constexpr const char* kLanguagesIni =
    "[translate_lans]\n"
    "EN_US=English\n"
    "ZH_CN=\\u7b80\\u4f53\\u4e2d\\u6587\n"
    "JA_JP=\\u65e5\\u672c\\u8a9e\n";

class ScrTransWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFileBytes(folders_.program() / "languages.ini", kLanguagesIni);
    config_->SetScreenTargetLan("ZH_CN");
    os::GetInProcessWindowServer().SetScreenSize(kScreenWidth, kScreenHeight);
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    window_ = new CScrTransWnd;  // deletes itself with its window
    ASSERT_NE(window_->Create(nullptr, L"scrtranswnd", kStyle, os::WS_EX_TOOLWINDOW), nullptr);
    hwnd_ = window_->GetHWND();
  }

  void TearDown() override {
    if (os::IsWindow(hwnd_)) os::DestroyWindow(hwnd_);
    os::testing::ResetWindowSystem();
    CPaintManagerUI::Term();
  }

  CRichEditUI& Edit(const wchar_t* name) {
    auto* edit = static_cast<CRichEditUI*>(window_->GetPaintManager().FindControl(name)->GetInterface(L"RichEdit"));
    EXPECT_NE(edit, nullptr);
    return *edit;
  }
  std::wstring Text(const wchar_t* name) { return Edit(name).GetText().str(); }
  CComboUI& Combo() {
    return *static_cast<CComboUI*>(window_->GetPaintManager().FindControl(L"trans_langs_combo")->GetInterface(L"Combo"));
  }
  // The user's edit of the recognised text, as the rich edit reports it.
  void UserEdits(const wchar_t* text) {
    Edit(L"search_edit").SetText(text);
    window_->GetPaintManager().SendNotify(&Edit(L"search_edit"), DUI_MSGTYPE_TEXTCHANGED);
  }
  std::vector<std::wstring> RequestedTexts() {
    std::vector<std::wstring> texts;
    for (const Request& r : translations_.Requests()) texts.push_back(r.text);
    return texts;
  }
  // The recognised text arriving, as the main window passes it on.
  void Recognised(const wchar_t* text) {
    window_->SetKind(CScrTransWnd::kKindResult);
    window_->ShowResult(nullptr, 0, 0, CDuiString(text));
  }

  testsupport::ScopedProgramFolders& folders_ = Folders();  // before the settings store
  RecordingTranslations translations_;
  testsupport::Installed<ITranslationRequests> installed_{InstallTranslationRequests, &translations_};
  CAppConfig* config_ = CAppConfig::Instance();
  CScrTransWnd* window_ = nullptr;
  HWND hwnd_ = nullptr;
};

// ---- size and place --------------------------------------------------------------

TEST_F(ScrTransWndTest, AHiddenWindowIsCentredAVisibleOneOnlyResized) {
  ASSERT_FALSE(os::IsWindowVisible(hwnd_));
  const os::Rect before = os::GetWindowRect(hwnd_);
  Recognised(L"hello");
  // Centred with the size it had, then sized from the text: one line of 16.
  const os::Rect shown = os::GetWindowRect(hwnd_);
  EXPECT_TRUE(os::IsWindowVisible(hwnd_));
  EXPECT_EQ(shown.left, (kScreenWidth - before.Width()) / 2);
  EXPECT_EQ(shown.top, (kScreenHeight - before.Height()) / 2);
  EXPECT_EQ(shown.Width(), 310);
  EXPECT_EQ(shown.Height(), 216);

  // Visible and moved by the user: a longer text keeps the place. 40 wide
  // characters wrap at 212 into 17, 17 and 6.
  os::SetWindowPos(hwnd_, nullptr, 50, 60, 0, 0, os::SWP_NOSIZE | os::SWP_NOZORDER);
  Recognised(std::wstring(40, L'字').c_str());
  const os::Rect resized = os::GetWindowRect(hwnd_);
  EXPECT_EQ(resized.left, 50);
  EXPECT_EQ(resized.top, 60);
  EXPECT_EQ(resized.Width(), 310);
  EXPECT_EQ(resized.Height(), 200 + 3 * 16);

  // Far more text than fits: the height stops at 500.
  Recognised(std::wstring(2000, L'字').c_str());
  EXPECT_EQ(os::GetWindowRect(hwnd_).Height(), 500);
}

TEST_F(ScrTransWndTest, TheSizesFollowTheDpi) {
  window_->GetPaintManager().SetDPI(144);
  // At 150 %: the font is 18 pixels (wide 18, lines 24) and the wrap width
  // 318, so 40 wide characters take 17, 17 and 6 again.
  Recognised(std::wstring(40, L'字').c_str());
  const os::Rect shown = os::GetWindowRect(hwnd_);
  EXPECT_EQ(shown.Width(), 465);
  EXPECT_EQ(shown.Height(), 300 + 3 * 24);
}

// ---- when it translates --------------------------------------------------------

TEST_F(ScrTransWndTest, WhatIsShownIsTranslatedUnlessRecognitionRunsOrFoundNothing) {
  // The overlay opens the window while the recognition runs: empty fields.
  window_->SetKind(CScrTransWnd::kKindRecognising);
  window_->ShowResult(nullptr, 0, 0, CDuiString(L""));
  EXPECT_TRUE(os::IsWindowVisible(hwnd_));
  EXPECT_EQ(Text(L"search_edit"), L"");
  EXPECT_EQ(Text(L"trans_result"), L"");
  UserEdits(L"typed while waiting");
  EXPECT_TRUE(translations_.Requests().empty());

  Recognised(L"no RECOGNITION result");
  EXPECT_EQ(Text(L"search_edit"), L"no RECOGNITION result");
  EXPECT_EQ(Text(L"trans_result"), L"");
  EXPECT_TRUE(translations_.Requests().empty());

  Recognised(L"Bonjour");
  EXPECT_EQ(Text(L"trans_result"), CScrTransWnd::kTranslationInProgress);
  ASSERT_EQ(translations_.Requests().size(), 1u);
  EXPECT_EQ(translations_.Requests()[0].text, L"Bonjour");
  EXPECT_EQ(translations_.Callback(), static_cast<ITranslateEngineCallBack*>(window_));
  EXPECT_EQ(window_->GetCallbackKind(), kCallbackKindScreenTranslation);
}

TEST_F(ScrTransWndTest, EditsTranslateAgainOnlyWhenMoreThanTheCaseChanged) {
  Recognised(L"Hello world");
  window_->OnTranslateResult("Hallo Welt");
  EXPECT_EQ(Text(L"trans_result"), L"Hallo Welt");

  UserEdits(L"HELLO WORLD");
  EXPECT_EQ(RequestedTexts(), std::vector<std::wstring>{L"Hello world"});
  UserEdits(L"Hello there");
  EXPECT_EQ(RequestedTexts(), (std::vector<std::wstring>{L"Hello world", L"Hello there"}));
  // The last source is now the edited text.
  UserEdits(L"hello THERE");
  EXPECT_EQ(RequestedTexts().size(), 2u);

  // Clearing empties the translation and asks nothing.
  UserEdits(L"");
  EXPECT_EQ(Text(L"trans_result"), L"");
  EXPECT_EQ(RequestedTexts().size(), 2u);

  // Hidden and reset, edits are no longer translated; the texts stay.
  UserEdits(L"Hello");
  ASSERT_EQ(RequestedTexts().size(), 3u);
  os::SendMessageW(hwnd_, os::WM_KEYDOWN, os::VK_ESCAPE, 0);
  EXPECT_FALSE(os::IsWindowVisible(hwnd_));
  EXPECT_EQ(window_->GetKind(), CScrTransWnd::kKindIdle);
  EXPECT_EQ(Text(L"search_edit"), L"Hello");
  UserEdits(L"Goodbye");
  EXPECT_EQ(RequestedTexts().size(), 3u);
  // A click into the window makes the text editable and edits count again.
  EXPECT_TRUE(Edit(L"search_edit").IsReadOnly());
  os::SendMessageW(hwnd_, os::WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(Edit(L"search_edit").IsReadOnly());
  UserEdits(L"Good night");
  EXPECT_EQ(RequestedTexts().back(), L"Good night");
}

// ---- the target language -----------------------------------------------------

TEST_F(ScrTransWndTest, TheComboOffersTheFileListAndSelectsTheStoredTarget) {
  CComboUI& combo = Combo();
  ASSERT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetItemAt(1)->GetName().str(), L"ZH_CN");
  // Escapes resolved; the text is looked up in the language file, which
  // lacks it, so it shows as it stands.
  EXPECT_EQ(combo.GetItemAt(1)->GetText().str(), L"简体中文");
  EXPECT_EQ(combo.GetItemAt(2)->GetText().str(), L"日本語");
  EXPECT_EQ(combo.GetCurSel(), 1);

  struct Case {
    const char* stored;
    int selected;
  };
  for (const Case c : {Case{"ja_jp", 2}, Case{"XX_YY", 0}, Case{"", 0}}) {
    config_->SetScreenTargetLan(c.stored);
    os::SendMessageW(hwnd_, UM_LANGUAGES_CHANGED, 0, 0);
    EXPECT_EQ(Combo().GetCount(), 3) << c.stored;
    EXPECT_EQ(Combo().GetCurSel(), c.selected) << c.stored;
  }
  // Filling picks silently: nothing was stored or sent.
  EXPECT_EQ(config_->GetScreenTargetLan(), "");
  EXPECT_TRUE(translations_.Requests().empty());

  // A result selects the stored target, and leaves the selection alone when
  // the list lacks it.
  config_->SetScreenTargetLan("zh_cn");
  window_->SetKind(CScrTransWnd::kKindRecognising);
  window_->ShowResult(nullptr, 0, 0, CDuiString(L""));
  EXPECT_EQ(Combo().GetCurSel(), 1);
  config_->SetScreenTargetLan("XX_YY");
  window_->ShowResult(nullptr, 0, 0, CDuiString(L""));
  EXPECT_EQ(Combo().GetCurSel(), 1);
}

TEST_F(ScrTransWndTest, TheShippedLanguageListReadsWhole) {
  std::filesystem::copy_file(TALVEX_LANGUAGES_INI, folders_.program() / "languages.ini",
                             std::filesystem::copy_options::overwrite_existing);
  os::SendMessageW(hwnd_, UM_LANGUAGES_CHANGED, 0, 0);
  CComboUI& combo = Combo();
  ASSERT_EQ(combo.GetCount(), 17);
  for (int i = 0; i < combo.GetCount(); ++i) {
    const std::wstring text = combo.GetItemAt(i)->GetText().str();
    EXPECT_FALSE(text.empty()) << i;
    EXPECT_EQ(text.find(L'?'), std::wstring::npos) << i;
  }
  EXPECT_EQ(combo.GetItemAt(1)->GetName().str(), L"ZH_TW");
  EXPECT_EQ(combo.GetItemAt(1)->GetText().str(), L"繁體中文");
  // The search window's list offers the same languages.
  const std::string path = config_->GetLanguagesIniPath();
  EXPECT_EQ(os::IniReadSection(path, "get_translate_lans", 2048), os::IniReadSection(path, "translate_lans", 2048));
}

TEST_F(ScrTransWndTest, PickingALanguageStoresItAndTranslatesOnlyAText) {
  // An empty text: only stored, and the text becomes editable.
  ASSERT_TRUE(Combo().SelectItem(2));
  EXPECT_EQ(config_->GetScreenTargetLan(), "JA_JP");
  EXPECT_TRUE(translations_.Requests().empty());
  EXPECT_FALSE(Edit(L"search_edit").IsReadOnly());

  // With a text, even while a recognition runs: sent with the new target.
  Edit(L"search_edit").SetText(L"Guten Tag");
  window_->SetKind(CScrTransWnd::kKindRecognising);
  ASSERT_TRUE(Combo().SelectItem(0));
  ASSERT_EQ(translations_.Requests().size(), 1u);
  EXPECT_EQ(translations_.Requests()[0].text, L"Guten Tag");
  EXPECT_EQ(translations_.Requests()[0].target, "EN_US");
}

// ---- keys, clicks and the worker's result -------------------------------------

TEST_F(ScrTransWndTest, SpaceAndPauseEndTheVoiceSessionAndTypedSpacesStillEdit) {
  MainWindowRecorder main;
  Recognised(L"Hi");
  os::SendMessageW(hwnd_, os::WM_LBUTTONUP, 0, 0);
  window_->GetPaintManager().SetFocus(&Edit(L"search_edit"));
  os::SendMessageW(hwnd_, os::WM_KEYDOWN, os::VK_SPACE, 0);
  os::SendMessageW(hwnd_, os::WM_CHAR, L' ', 0);
  os::SendMessageW(hwnd_, os::WM_KEYDOWN, os::VK_PAUSE, 0);
  os::SendMessageW(hwnd_, os::WM_KEYDOWN, 'A', 0);
  os::RunUntilIdle();
  EXPECT_EQ(main.deviceStates, (std::vector<int>{0, 0}));
  EXPECT_EQ(Text(L"search_edit"), L"Hi ");
  EXPECT_TRUE(os::IsWindowVisible(hwnd_));
}

TEST_F(ScrTransWndTest, TheButtonsCopyAndClose) {
  Recognised(L"原文");
  window_->OnTranslateResult("translation");
  struct Case {
    const wchar_t* button;
    std::wstring copied;
  };
  for (const Case& c : {Case{L"btn_original_copy", L"原文"}, Case{L"btn_translation_copy", L"translation"}}) {
    os::SetClipboardText(L"before");
    window_->GetPaintManager().SendNotify(window_->GetPaintManager().FindControl(c.button), DUI_MSGTYPE_CLICK);
    EXPECT_EQ(os::GetClipboardText(), c.copied);
  }
  // An empty text leaves the clipboard alone; play does nothing.
  Edit(L"trans_result").SetText(L"");
  window_->GetPaintManager().SendNotify(window_->GetPaintManager().FindControl(L"btn_translation_copy"),
                                        DUI_MSGTYPE_CLICK);
  window_->GetPaintManager().SendNotify(window_->GetPaintManager().FindControl(L"btn_translation_play"),
                                        DUI_MSGTYPE_CLICK);
  EXPECT_EQ(os::GetClipboardText(), L"translation");
  EXPECT_TRUE(os::IsWindowVisible(hwnd_));
  window_->GetPaintManager().SendNotify(window_->GetPaintManager().FindControl(L"close_btn"), DUI_MSGTYPE_CLICK);
  EXPECT_FALSE(os::IsWindowVisible(hwnd_));
  EXPECT_EQ(Text(L"search_edit"), L"原文");
}

TEST_F(ScrTransWndTest, AResultFromTheWorkerIsShownWithoutResizing) {
  Recognised(L"Guten Morgen");
  const os::Rect before = os::GetWindowRect(hwnd_);
  std::atomic<bool> delivered{false};
  std::thread worker([&] {
    translations_.Callback()->OnTranslateResult("Good morning, 早上好");
    delivered = true;
  });
  while (!delivered) os::RunUntilIdle();
  worker.join();
  EXPECT_EQ(Text(L"trans_result"), L"Good morning, 早上好");
  const os::Rect after = os::GetWindowRect(hwnd_);
  EXPECT_EQ(after.Width(), before.Width());
  EXPECT_EQ(after.Height(), before.Height());
}


// The last of the window's tests: the model keeps its list for the rest of
// the program (a server reply without one leaves it).
TEST_F(ScrTransWndTest, TheModelsListComesFirstWithNamesInTheUiLanguage) {
  // The model posts UM_LANGUAGES_CHANGED to the window (found by its class)
  // once it has the list.
  auto load = [](const std::string& list) {
    const std::string doc = R"({"status":0,"data":{"name":"m","transLanguages":)" + list + R"(,"keyInfos":[]}})";
    ASSERT_TRUE(CModelConfig::Instance()->LoadDocument(doc, "50"));
    os::RunUntilIdle();
  };
  load(R"([{"code":"DE_DE","name":"cn","nameTw":"tw","nameEn":"en","nameJp":"jp","nameVi_vn":"vi",)"
       R"("nameId_id":"id","nameKo_kr":"ko","nameTr_tr":"tr","nameRu_ru":"ru"},{"code":"FR_FR","name":"fr"}])");
  const struct Case {
    const char* uiLanguage;
    const wchar_t* shown;
  } cases[] = {
      {"ZH_CN", L"cn"}, {"ZH_TW", L"tw"}, {"EN_US", L"en"}, {"JA_JP", L"jp"}, {"VI_VN", L"vi"},
      {"ID_ID", L"id"}, {"KO_KR", L"ko"}, {"TR_TR", L"tr"}, {"RU_RU", L"cn"}, {"", L"cn"},
  };
  for (const Case& c : cases) {
    config_->SetDisplayLanguage(c.uiLanguage);
    os::SendMessageW(hwnd_, UM_LANGUAGES_CHANGED, 0, 0);
    ASSERT_EQ(Combo().GetCount(), 2) << c.uiLanguage;
    EXPECT_EQ(Combo().GetItemAt(0)->GetName().str(), L"DE_DE");
    EXPECT_EQ(Combo().GetItemAt(0)->GetText().str(), c.shown) << c.uiLanguage;
  }
  config_->SetDisplayLanguage("");
}

// With the real engine against the fake maker API over TLS: the window goes
// while its translation is still on the network, or while the worker waits
// in the send of its result. Its destruction waits for neither, and nothing
// reaches the deleted window (the sanitizer builds watch).
TEST(ScrTransWndLifeTest, ClosingTheWindowMidTranslationNeitherWaitsNorDelivers) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  testsupport::ScopedProgramFolders& folders = Folders();
  testsupport::ClearProxyEnvironment();
  testsupport::TestCa ca;
  testsupport::TrustedTestCa trust(ca, folders.program() / "ca.pem");
  testsupport::FakeMakerApi api(testsupport::FakeMakerApi::Transport::kTls, &ca);
  ASSERT_TRUE(api.Start());
  CAppConfig* config = CAppConfig::Instance();
  config->m_lives.Set("0");
  config->SetApiTestHost(api.Host());
  CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());

  const struct Case {
    const char* name;
    std::chrono::milliseconds replyDelay;  // the reply's, at the fake
    std::chrono::milliseconds closeAfter;  // after the request arrived
  } cases[] = {
      {"mid-transfer", 1500ms, 0ms},
      {"mid-delivery", 0ms, 300ms},  // the worker waits in its send: this thread pumps nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MakerApiReply reply = testsupport::MakerApiReply::Json(R"({"data":{"transText":"late"}})");
    reply.delay = c.replyDelay;
    api.Script("/api/translate", reply);
    const std::size_t before = api.Requests("/api/translate").size();
    auto* window = new CScrTransWnd;
    ASSERT_NE(window->Create(nullptr, L"scrtranswnd", kStyle, os::WS_EX_TOOLWINDOW), nullptr);
    const HWND hwnd = window->GetHWND();
    window->SetKind(CScrTransWnd::kKindResult);
    window->ShowResult(nullptr, 0, 0, CDuiString(L"Hallo"));
    ASSERT_TRUE(api.WaitForRequests("/api/translate", before + 1, 5s));
    std::this_thread::sleep_for(c.closeAfter);

    const Clock::time_point start = Clock::now();
    os::DestroyWindow(hwnd);  // the window deletes itself
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_FALSE(os::IsWindow(hwnd));
    const Clock::time_point end = Clock::now() + 10s;
    while (translation::RunningWorkers() != 0 && Clock::now() < end) {
      os::RunUntilIdle();
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(translation::RunningWorkers(), 0);
  }
  config->SetApiTestHost("");
  os::testing::ResetWindowSystem();
  CPaintManagerUI::Term();
}

}  // namespace
