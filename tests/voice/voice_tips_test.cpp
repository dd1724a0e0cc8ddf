// The voice tips on the window system with the project's skin and a manual
// clock: what they show and where, their hide timers, keys, the icon's frame
// animation, the translation session up to the device paste into a foreign
// application, calls from other threads, and who owns a tip.
#include "voice/voice_tips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/hid_transport.h"
#include "device/supported_devices.h"
#include "os/window_server.h"
#include "os/clipboard.h"
#include "os/clock.h"
#include "support/foreign_app.h"
#include "os/input.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/installed.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "uilib/container_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "voice/ani_image_ui.h"
#include "support/manual_clock.h"

// ---- a recording translation engine ---------------------------------------------

namespace {

struct TranslationLog {
  std::mutex mutex;  // guards requests and callback
  std::vector<std::string> requests;
  ITranslateEngineCallBack* callback = nullptr;  // of the last request
};

TranslationLog& Translations() {
  static TranslationLog log;
  return log;
}

std::vector<std::string> TranslationRequests() {
  std::lock_guard<std::mutex> lock(Translations().mutex);
  return Translations().requests;
}

// The translation requests every tip's engine makes, recorded.
class RecordingTranslations final : public ITranslationRequests {
 public:
  bool BaiduTranslateAsyncW(TranslateEngine&, const std::wstring&) override { return false; }
  bool SpeakAsync(TranslateEngine&, const std::string&) override { return false; }
  bool TranslateOwnServerGetAsync(TranslateEngine& engine, const std::string& utf8Text) override {
    std::lock_guard<std::mutex> lock(Translations().mutex);
    Translations().requests.push_back(utf8Text);
    Translations().callback = engine.Callback();
    return true;
  }
  bool TranslateOwnServerAsync(TranslateEngine&, const std::wstring&) override { return false; }
};

}  // namespace

namespace {

using namespace std::chrono_literals;

// As the settings store creates the tips.
constexpr std::uint32_t kTipStyle = 0x96C80000;
constexpr std::uint32_t kTipExStyle = 0x98;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

CControlUI* Control(WindowImplBase& tip, const wchar_t* name) { return tip.GetPaintManager().FindControl(name); }

std::wstring TextOf(WindowImplBase& tip, const wchar_t* name) {
  CControlUI* control = Control(tip, name);
  return control != nullptr ? control->GetText().str() : L"<missing>";
}

bool VisibleOf(WindowImplBase& tip, const wchar_t* name) {
  CControlUI* control = Control(tip, name);
  return control != nullptr && control->IsOwnVisible();
}

CAniImageUI& Icon(WindowImplBase& tip) {
  auto* icon = static_cast<CAniImageUI*>(Control(tip, L"voice_icon")->GetInterface(L"AniImage"));
  EXPECT_NE(icon, nullptr);
  return *icon;
}

class TipsTest : public ::testing::Test {
 protected:
  RecordingTranslations translations_;
  testsupport::Installed<ITranslationRequests> installedTranslations_{InstallTranslationRequests, &translations_};

  void SetUp() override {
    os::InstallClock(&clock_);
    os::GetInProcessWindowServer().SetScreenSize(kScreenWidth, kScreenHeight);
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
    config_->m_voiceMode = 0;
  }

  void TearDown() override {
    smart_.reset();
    voice_.reset();
    os::testing::ResetWindowSystem();
    CPaintManagerUI::Term();
    os::InstallClock(nullptr);
  }

  CSmartTipsWnd& Smart() {
    if (!smart_) {
      smart_ = std::make_unique<CSmartTipsWnd>();
      EXPECT_TRUE(smart_->Create(nullptr, L"Talvex_SmartTip", kTipStyle, kTipExStyle));
      smart_->Hide();
    }
    return *smart_;
  }

  CVoiceTipsWnd& Voice() {
    if (!voice_) {
      voice_ = std::make_unique<CVoiceTipsWnd>();
      EXPECT_TRUE(voice_->Create(nullptr, L"Talvex_Voice_Tip", kTipStyle, kTipExStyle));
      voice_->Hide();
    }
    return *voice_;
  }

  // Moves the clock in steps, delivering what falls due after each.
  void Advance(std::chrono::milliseconds total, std::chrono::milliseconds step = 10ms) {
    for (std::chrono::milliseconds done{0}; done < total; done += step) {
      clock_.Advance(step);
      os::RunUntilIdle();
    }
  }

  testsupport::ManualClock clock_{0};
  testsupport::ScopedProgramFolders folders_;
  CAppConfig* config_ = CAppConfig::Instance();
  std::unique_ptr<CSmartTipsWnd> smart_;
  std::unique_ptr<CVoiceTipsWnd> voice_;
};

// ---- showing -------------------------------------------------------------------

TEST_F(TipsTest, StartStatusClearsTheTextsAndPlaysTheIntroOnceWhenShown) {
  CSmartTipsWnd& tip = Smart();
  const HWND hwnd = tip.GetHWND();
  Control(tip, L"voice_text")->SetText(L"left from the last session");
  Control(tip, L"trans_text")->SetText(L"Bonjour");
  tip.SetMode(1);
  tip.ShowStatus(kTipStart);

  EXPECT_TRUE(os::IsWindowVisible(hwnd));
  EXPECT_EQ(TextOf(tip, L"voice_text"), L"");
  EXPECT_EQ(TextOf(tip, L"trans_text"), L"Translating...");
  EXPECT_TRUE(VisibleOf(tip, L"voice_tip"));
  EXPECT_FALSE(VisibleOf(tip, L"voice_text"));
  EXPECT_EQ(TextOf(tip, L"voice_tip"), L"Speak now, I am listening");  // the UI language's text

  // 13 frames at 50 ms, then the icon's own image.
  CAniImageUI& icon = Icon(tip);
  std::vector<std::wstring> frames{icon.GetCurrentImage().str()};
  for (int tick = 0; tick < 13; ++tick) {
    Advance(50ms, 50ms);
    frames.push_back(icon.GetCurrentImage().str());
  }
  EXPECT_EQ(frames.front(), L"ani/say/say_00000.png");
  EXPECT_EQ(frames[12], L"ani/say/say_00012.png");
  EXPECT_EQ(frames.back(), L"file='smart/voice.png'");
  EXPECT_FALSE(icon.IsIntroPlaying());

  // The kind went back to 0 when the tip became visible: showing it again
  // plays no intro.
  os::ShowWindow(hwnd, os::SW_HIDE);
  os::ShowWindow(hwnd, os::SW_SHOWNOACTIVATE);
  EXPECT_FALSE(icon.IsIntroPlaying());
}

TEST_F(TipsTest, ModesSetTheIconAndTheTextArea) {
  struct Case {
    int kind;
    const wchar_t* image;
    const wchar_t* intro;
  } const cases[] = {
      {1, L"file='smart/voice.png'", L"ani/say/say_00000.png"},
      {2, L"file='smart/search.png'", L"ani/search/search_00000.png"},
      {3, L"file='smart/trans.png'", L"ani/trans/trans_00000.png"},
  };
  CSmartTipsWnd& tip = Smart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    tip.SetMode(c.kind);
    EXPECT_EQ(Icon(tip).GetBkImage().str(), c.image);
    Icon(tip).PlayIntro();
    EXPECT_EQ(Icon(tip).GetCurrentImage().str(), c.intro);
    Icon(tip).StopAnimation();
  }
  // Typing and commands have no translation area: the texts take its room.
  tip.SetMode(1);
  EXPECT_FALSE(VisibleOf(tip, L"voice_trans"));
  auto* input = static_cast<CContainerUI*>(Control(tip, L"voice_input")->GetInterface(L"Container"));
  EXPECT_EQ(input->GetInset(), CDuiRect(20, 0, 20, 54));
}

TEST_F(TipsTest, RecognisedTextsShowInPlaceOfTheStatus) {
  struct Case {
    const char* name;
    std::function<void(CSmartTipsWnd&)> show;
  } const cases[] = {
      {"wide", [](CSmartTipsWnd& t) { t.ShowTextAtCaret(L"打开浏览器"); }},
      {"UTF-8", [](CSmartTipsWnd& t) { t.ShowAtCaret(WideStringToUtf8(L"打开浏览器"), false); }},
      {"system code page", [](CSmartTipsWnd& t) { t.ShowAtCaret(WideToAnsi(L"打开浏览器"), true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSmartTipsWnd& tip = Smart();
    tip.ShowStatus(kTipProcessing);
    c.show(tip);
    EXPECT_TRUE(os::IsWindowVisible(tip.GetHWND()));
    EXPECT_EQ(TextOf(tip, L"voice_text"), L"打开浏览器");
    EXPECT_TRUE(VisibleOf(tip, L"voice_text"));
    EXPECT_FALSE(VisibleOf(tip, L"voice_tip"));
    smart_.reset();
  }
  // An empty text shows nothing.
  Smart().ShowTextAtCaret(L"");
  EXPECT_FALSE(os::IsWindowVisible(Smart().GetHWND()));
}

// Both tips sit in the bottom-right corner, scaled by the DPI, topmost,
// and leave the foreground application active.
TEST_F(TipsTest, TipsSitInTheScreenCornerScaledByTheDpi) {
  struct Case {
    int dpi;
    os::Rect rect;
  } const cases[] = {
      {96, {kScreenWidth - 338, kScreenHeight - 260, kScreenWidth, kScreenHeight}},
      {144, {kScreenWidth - 507, kScreenHeight - 390, kScreenWidth, kScreenHeight}},
  };
  testsupport::ForeignTextField field;
  field.Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    CPaintManagerUI::SetAllDPI(c.dpi);
    Smart().ShowStatus(kTipStart);
    Voice().ShowStatusAtCaret(kTipProcessing);
    for (HWND hwnd : {Smart().GetHWND(), Voice().GetHWND()}) {
      EXPECT_EQ(os::GetWindowRect(hwnd), c.rect);
      EXPECT_TRUE(os::IsTopmost(hwnd));
      EXPECT_TRUE(os::IsWindowVisible(hwnd));
    }
    EXPECT_EQ(os::GetForegroundWindow(), field.Window());
    smart_.reset();
    voice_.reset();
  }
}

TEST_F(TipsTest, TheVoiceTipPlaysItsIntroForStartAndProcessingOnly) {
  struct Case {
    int code;
    bool intro;
  } const cases[] = {{kTipStart, true}, {kTipNoResult, false}, {kTipProcessing, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CVoiceTipsWnd& tip = Voice();
    tip.SetIconAnimation(c.code == kTipProcessing ? 3 : 1);
    tip.ShowStatusAtCaret(c.code);
    EXPECT_TRUE(os::IsWindowVisible(tip.GetHWND()));
    EXPECT_EQ(Icon(tip).IsIntroPlaying(), c.intro);
    voice_.reset();
  }
}

// ---- hiding ----------------------------------------------------------------------

// The same rules for both tips: a timer hide sticks until the next show
// request, and a pending hide can be cancelled.
TEST_F(TipsTest, HideTimerIsIgnoredAfterATimerHideUntilTheNextShow) {
  struct Tip {
    const char* name;
    std::function<WindowImplBase&()> tip;
    std::function<void()> show;
    std::function<void(int)> startHide;
    std::function<void()> cancelHide;
  } const tips[] = {
      {"smart", [this]() -> WindowImplBase& { return Smart(); }, [this] { Smart().ShowStatus(kTipStart); },
       [this](int ms) { Smart().StartHideTimer(ms); }, [this] { Smart().KillTip(); }},
      {"voice", [this]() -> WindowImplBase& { return Voice(); }, [this] { Voice().ShowStatusAtCaret(kTipStart); },
       [this](int ms) { Voice().StartHideTimer(ms); }, [this] { Voice().StopHideTimer(); }},
  };
  for (const Tip& t : tips) {
    SCOPED_TRACE(t.name);
    const HWND hwnd = t.tip().GetHWND();
    t.show();
    t.startHide(300);
    Advance(290ms);
    EXPECT_TRUE(os::IsWindowVisible(hwnd));
    Advance(10ms);
    EXPECT_FALSE(os::IsWindowVisible(hwnd));

    // Shown by other means than a show request: the hide request is ignored.
    os::ShowWindow(hwnd, os::SW_SHOWNOACTIVATE);
    t.startHide(500);
    Advance(1000ms);
    EXPECT_TRUE(os::IsWindowVisible(hwnd));

    // A show request makes the timer count again; a cancelled one does not hide.
    t.show();
    t.startHide(500);
    t.cancelHide();
    Advance(1000ms);
    EXPECT_TRUE(os::IsWindowVisible(hwnd));
    t.startHide(500);
    Advance(500ms);
    EXPECT_FALSE(os::IsWindowVisible(hwnd));
  }
}

TEST_F(TipsTest, KeysOnTheSmartTip) {
  struct Case {
    const char* name;
    unsigned vk;
    bool visibleAtOnce;
    bool visibleAfter500Ms;
  } const cases[] = {
      {"Escape hides at once", os::VK_ESCAPE, false, false},
      {"Space hides after 500 ms", os::VK_SPACE, true, false},
      {"Pause hides after 500 ms", os::VK_PAUSE, true, false},
      {"another key does nothing", 'A', true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSmartTipsWnd& tip = Smart();
    tip.ShowStatus(kTipStart);
    ASSERT_TRUE(os::SetForegroundWindow(tip.GetHWND()));  // the tip has the keyboard focus
    os::KeybdEvent(c.vk, 0, 0);
    os::KeybdEvent(c.vk, 0, os::KEYEVENTF_KEYUP);
    os::RunUntilIdle();
    EXPECT_EQ(os::IsWindowVisible(tip.GetHWND()), c.visibleAtOnce);
    Advance(500ms);
    EXPECT_EQ(os::IsWindowVisible(tip.GetHWND()), c.visibleAfter500Ms);
    smart_.reset();
  }
}

// ---- the icon ----------------------------------------------------------------------

TEST_F(TipsTest, TheLoopCyclesUntilStoppedAndAnIntroStopsTheLoop) {
  CVoiceTipsWnd& tip = Voice();
  CAniImageUI& icon = Icon(tip);
  tip.SetIconAnimation(3);
  tip.PlayIconLoop();
  std::vector<std::wstring> frames{icon.GetCurrentImage().str()};
  for (int tick = 0; tick < 45; ++tick) {
    Advance(30ms, 30ms);
    frames.push_back(icon.GetCurrentImage().str());
  }
  EXPECT_EQ(frames[0], L"ani/start/start_00000.png");
  EXPECT_EQ(frames[38], L"ani/start/start_00038.png");
  EXPECT_EQ(frames[39], L"ani/start/start_00000.png");
  EXPECT_EQ(frames[45], L"ani/start/start_00006.png");

  // Asking again while it plays does not restart it.
  tip.PlayIconLoop();
  EXPECT_EQ(icon.GetCurrentImage().str(), L"ani/start/start_00006.png");

  // The intro takes over from frame 0; the loop does not come back after it.
  icon.PlayIntro();
  EXPECT_FALSE(icon.IsLoopPlaying());
  EXPECT_EQ(icon.GetCurrentImage().str(), L"ani/trans/trans_00000.png");
  Advance(13 * 50ms, 50ms);
  EXPECT_FALSE(icon.IsIntroPlaying());
  EXPECT_FALSE(icon.IsLoopPlaying());

  // Reset: the voice image, and nothing moves any more.
  icon.SetBkImage(L"file='smart/trans.png'");
  tip.PlayIconLoop();
  tip.ResetIcon();
  Advance(100ms);
  EXPECT_EQ(icon.GetCurrentImage().str(), L"file='smart/voice.png'");
}

TEST_F(TipsTest, TheIconPaintsTheCurrentFrameThenItsOwnImage) {
  CSmartTipsWnd& tip = Smart();
  CPaintManagerUI& pm = tip.GetPaintManager();
  const std::uint32_t voiceColour = 0xFF0000FF;
  const std::uint32_t loopColour = 0xFFFF0000;
  for (const auto& [name, colour] : {std::pair{L"smart/voice.png", voiceColour},
                                     std::pair{L"ani/start/start_00001.png", loopColour}}) {
    std::shared_ptr<CArgbBitmap> image = CRenderEngine::CreateARGB32Bitmap(1, 1);
    image->Fill(colour);
    pm.AddImage(name, image, 1, 1, true);
  }
  tip.SetMode(1);
  tip.ShowStatus(kTipTimeout);  // a code without an intro
  auto pixelAtIcon = [&] {
    const os::Rect client = os::GetClientRect(tip.GetHWND());
    CArgbBitmap canvas(static_cast<int>(client.Width()), static_cast<int>(client.Height()));
    pm.Paint(&canvas);
    const CDuiRect pos = Icon(tip).GetPos();
    return canvas.GetPixel(static_cast<int>((pos.left + pos.right) / 2), static_cast<int>((pos.top + pos.bottom) / 2));
  };
  EXPECT_EQ(pixelAtIcon(), voiceColour);
  tip.StartIconAnimation();
  Advance(30ms, 30ms);  // frame 1
  EXPECT_EQ(pixelAtIcon(), loopColour);
  tip.StopIconAnimation();
  EXPECT_EQ(pixelAtIcon(), voiceColour);
}

// ---- translation -------------------------------------------------------------------

// One step of a translation session as the tip receives it: a result, or
// (with no text) the start status of a new session.
struct Step {
  const char* text;
  int status;
  std::wstring shown;  // "voice_text" after the step
};

struct TranslationCase {
  const char* name;
  std::vector<Step> steps;
  std::string request;  // the one translation asked for
};

// The results are fed as the main window's hub passes them (its tests pin
// these shapes). With the speech service: a partial result holds the
// sentence in progress, a sentence end holds that sentence followed by a
// space, and the session end holds the session's whole text, its completed
// sentences first. With the dictation engine every result is the whole
// merged text, and there are no sentence ends.
TEST_F(TipsTest, TranslationSessionsShowTheTextAndRequestOneTranslation) {
  const TranslationCase cases[] = {
      {"one partial, then the session end", {{"你好", 0, L"你好"}, {"你好。", 1, L"你好。"}}, "你好。"},
      {"a sentence, a partial of the next, then the whole text",
       {{"你好时间。 ", 2, L"你好时间。 "}, {"再", 0, L"你好时间。 再"}, {"你好时间。 再见。", 1, L"你好时间。 再见。"}},
       "你好时间。 再见。"},
      {"two sentences, then the whole text",
       {{"你好。 ", 2, L"你好。 "},
        {"世界", 0, L"你好。 世界"},
        {"世界。 ", 2, L"你好。 世界。 "},
        {"再见", 0, L"你好。 世界。 再见"},
        {"你好。 世界。 再见。", 1, L"你好。 世界。 再见。"}},
       "你好。 世界。 再见。"},
      {"a session end adding nothing to the completed sentence",
       {{"你好。 ", 2, L"你好。 "}, {"你好。 ", 1, L"你好。 "}},
       "你好。 "},
      {"the dictation engine's merged text",
       {{"你好", 0, L"你好"}, {"你好。世", 0, L"你好。世"}, {"你好。世界。", 1, L"你好。世界。"}},
       "你好。世界。"},
      // The last session ended without its final result: its sentence is
      // neither shown nor translated with the next one.
      {"a new session after one without a session end",
       {{"旧的。 ", 2, L"旧的。 "}, {nullptr, 0, L""}, {"新", 0, L"新"}, {"新。", 1, L"新。"}},
       "新。"},
  };
  config_->m_voiceMode = 2;
  for (const TranslationCase& c : cases) {
    SCOPED_TRACE(c.name);
    Translations().requests.clear();
    CSmartTipsWnd& tip = Smart();
    tip.SetMode(3);
    tip.ShowStatus(kTipStart);
    os::GUIThreadInfo info;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const bool last = i + 1 == c.steps.size();
      if (step.text == nullptr) {
        tip.ShowStatus(kTipStart);
      } else {
        tip.ShowVoiceResult(&info, step.text, step.status);
      }
      EXPECT_EQ(TextOf(tip, L"voice_text"), step.shown) << i;
      EXPECT_EQ(VisibleOf(tip, L"voice_trans"), last) << i;
      EXPECT_EQ(os::GetWindowRect(tip.GetHWND()).Height(), last ? 500 : 260) << i;
    }
    EXPECT_EQ(TranslationRequests(), std::vector<std::string>{c.request});
    EXPECT_EQ(os::GetWindowRect(tip.GetHWND()).bottom, kScreenHeight);
    smart_.reset();
  }
}

// The whole path of a translation: the answer arrives on the engine's
// worker thread, and 500 ms later the mouse pastes it into the foreground
// application.
class TranslationPasteTest : public TipsTest {
 protected:
  void SetUp() override {
    TipsTest::SetUp();
    config_->m_deviceFamily.store(FamilyTeLinkBluetooth);
    config_->m_hidBluetooth.store(ShareHidDevice(hid_open_path(mouse_.ProtocolPath().c_str())));
    config_->m_voiceMode = 2;
    config_->m_sessionEnded = false;
    field_.Activate();
  }
  void TearDown() override {
    config_->m_hidBluetooth.store(nullptr);
    TipsTest::TearDown();
  }

  // Answers the last request as the engine does: from a worker thread,
  // while this thread goes on pumping its messages.
  void AnswerFromWorker(const std::string& utf8) {
    ITranslateEngineCallBack* callback = nullptr;
    {
      std::lock_guard<std::mutex> lock(Translations().mutex);
      callback = Translations().callback;
    }
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->GetCallbackKind(), 1);
    std::atomic<bool> done{false};
    std::thread worker([&] {
      callback->OnTranslateResult(utf8);
      done = true;
    });
    while (!done) {
      os::RunUntilIdle();
      std::this_thread::sleep_for(1ms);
    }
    worker.join();
  }

  testsupport::SimulatedHidBus bus_;
  testsupport::SimulatedDevice& mouse_ = bus_.AddTeLinkBluetoothMouse();
  testsupport::ForeignTextField field_;
};

TEST_F(TranslationPasteTest, TheTranslationIsPastedWithTheDevicePaste500MsAfterItArrives) {
  CSmartTipsWnd& tip = Smart();
  tip.SetMode(3);
  tip.ShowStatus(kTipStart);
  os::GUIThreadInfo info;
  tip.ShowVoiceResult(&info, "你好", 0);
  tip.ShowVoiceResult(&info, "你好。", 1);
  ASSERT_EQ(TranslationRequests(), std::vector<std::string>{"你好。"});
  mouse_.ClearWrites();

  AnswerFromWorker("Hello.");
  EXPECT_EQ(TextOf(tip, L"trans_text"), L"Hello.");
  Advance(490ms);
  EXPECT_TRUE(mouse_.Frames().empty());
  EXPECT_FALSE(config_->m_sessionEnded);

  Advance(10ms);
  EXPECT_EQ(os::GetClipboardText(), std::optional<std::wstring>(L"Hello."));
  mouse_.WaitUntilTyped();
  ASSERT_TRUE(field_.WaitIdle());
  EXPECT_EQ(field_.Text(), L"Hello.");
  EXPECT_TRUE(config_->m_sessionEnded);
  const auto frames = mouse_.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][3], 0x20);  // the key-chord command
  EXPECT_EQ(frames[0][4], 0x01);  // Ctrl
  EXPECT_EQ(frames[0][5], 0x19);  // V

  // Pasted once only.
  Advance(2000ms);
  EXPECT_EQ(mouse_.Frames().size(), 1u);
}

TEST_F(TranslationPasteTest, AnAnswerDuringTheSessionIsShownButNotPasted) {
  CSmartTipsWnd& tip = Smart();
  tip.SetMode(3);
  tip.ShowStatus(kTipStart);
  os::GUIThreadInfo info;
  tip.ShowVoiceResult(&info, "你好。 ", 2);
  tip.ShowVoiceResult(&info, "你好。 ", 1);
  tip.ShowVoiceResult(&info, "再", 0);  // a next session has started
  mouse_.ClearWrites();
  AnswerFromWorker("Hello.");
  EXPECT_EQ(TextOf(tip, L"trans_text"), L"Hello.");
  Advance(1000ms);
  EXPECT_TRUE(mouse_.Frames().empty());
}

TEST_F(TranslationPasteTest, AClipboardHeldElsewherePastesNothingButEndsTheSession) {
  CSmartTipsWnd& tip = Smart();
  tip.SetMode(3);
  tip.ShowStatus(kTipStart);
  os::GUIThreadInfo info;
  tip.ShowVoiceResult(&info, "你好。", 1);
  mouse_.ClearWrites();
  AnswerFromWorker("Hello.");
  os::GetInProcessClipboard().SetHeldByOtherProgram(true);
  Advance(1500ms);
  os::GetInProcessClipboard().SetHeldByOtherProgram(false);
  EXPECT_TRUE(mouse_.Frames().empty());
  EXPECT_EQ(field_.Text(), L"");
  EXPECT_TRUE(config_->m_sessionEnded);
}

// ---- threads and ownership ---------------------------------------------------------

// Calls from other threads return at once and run later on the tip's
// thread, in the order they were made.
TEST_F(TipsTest, CallsFromOtherThreadsRunOnTheTipsThreadInOrder) {
  CSmartTipsWnd& smart = Smart();
  CVoiceTipsWnd& voice = Voice();
  std::thread session([&] {
    smart.SetMode(1);
    smart.ShowStatus(kTipStart);
    smart.StartIconAnimation();  // after the show's intro: the loop wins
    smart.StartHideTimer(500);
    voice.SetIconAnimation(3);
    voice.ShowStatusAtCaret(kTipProcessing);
    voice.PlayIconLoop();
    voice.StartHideTimer(300);
  });
  session.join();  // nothing here pumped the tips' thread meanwhile
  EXPECT_FALSE(os::IsWindowVisible(smart.GetHWND()));
  EXPECT_FALSE(os::IsWindowVisible(voice.GetHWND()));

  os::RunUntilIdle();
  EXPECT_TRUE(os::IsWindowVisible(smart.GetHWND()));
  EXPECT_TRUE(os::IsWindowVisible(voice.GetHWND()));
  EXPECT_TRUE(Icon(smart).IsLoopPlaying());
  EXPECT_TRUE(Icon(voice).IsLoopPlaying());
  EXPECT_EQ(TextOf(smart, L"voice_tip"), L"Speak now, I am listening");
  Advance(300ms);
  EXPECT_FALSE(os::IsWindowVisible(voice.GetHWND()));
  EXPECT_TRUE(os::IsWindowVisible(smart.GetHWND()));
  Advance(200ms);
  EXPECT_FALSE(os::IsWindowVisible(smart.GetHWND()));
}

TEST_F(TipsTest, CallsToATipWhoseWindowIsGoneDoNothing) {
  CSmartTipsWnd& tip = Smart();
  std::thread early([&] { tip.ShowStatus(kTipStart); });
  early.join();
  ASSERT_TRUE(os::DestroyWindow(tip.GetHWND()));  // the queued call is dropped with the window
  EXPECT_FALSE(tip.IsWindowAlive());
  std::thread late([&] {
    tip.ShowStatus(kTipStart);
    tip.StartHideTimer(100);
  });
  late.join();
  tip.ShowVoiceResult(nullptr, "你好", 1);
  os::RunUntilIdle();
  EXPECT_TRUE(TranslationRequests().empty());
}

// The owners hold the tips: each is made once, hidden, with the tips' styles,
// and a tip whose window is gone is still there to be replaced (and deleted)
// by the next request.
TEST_F(TipsTest, AGoneWindowIsReplacedByTheOwner) {
  auto* first = dynamic_cast<CSmartTipsWnd*>(GetSmartTipWnd(nullptr));
  auto* voice = dynamic_cast<CVoiceTipsWnd*>(GetVoiceTipWnd(nullptr));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(voice, nullptr);
  ASSERT_TRUE(first->IsWindowAlive());
  EXPECT_FALSE(os::IsWindowVisible(first->GetHWND()));
  EXPECT_EQ(os::GetWindowStyle(first->GetHWND()), kTipStyle & ~os::WS_VISIBLE);  // made, then hidden
  EXPECT_EQ(os::GetWindowExStyle(voice->GetHWND()), kTipExStyle);
  EXPECT_EQ(os::FindWindowW(L"SmartTipsWnd", L"Talvex_SmartTip"), first->GetHWND());
  EXPECT_EQ(os::FindWindowW(L"VoiceTipsWnd", L"Talvex_Voice_Tip"), voice->GetHWND());
  EXPECT_EQ(GetSmartTipWnd(nullptr), first);

  ASSERT_TRUE(os::DestroyWindow(first->GetHWND()));
  EXPECT_FALSE(first->IsWindowAlive());
  auto* second = dynamic_cast<CSmartTipsWnd*>(GetSmartTipWnd(nullptr));
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->IsWindowAlive());
  second->ShowStatus(kTipStart);
  EXPECT_TRUE(os::IsWindowVisible(second->GetHWND()));
}

}  // namespace
