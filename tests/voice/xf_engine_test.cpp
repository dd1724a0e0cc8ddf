// The dictation engine: request signing (known answers, the encoders, the
// date), the frame tables, and whole recognitions against the fake
// dictation service over verified TLS (frame sequence, replies, closes,
// refused and unverified connections).
#include "voice/xf_engine.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/base64_md5.h"
#include "messages/window_messages.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/fake_dictation_service.h"
#include "support/installed.h"
#include "support/neighbour_doubles.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "voice/xf_signing.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeDictationAccount;
using testsupport::FakeDictationConnection;
using testsupport::FakeDictationFrame;
using testsupport::FakeDictationService;
using testsupport::FakeDictationStep;

constexpr auto kWait = 5s;

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return out;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) << text;
  return root;
}

// The value of one query field of a URL.
std::string QueryField(const std::string& url, const std::string& name) {
  const std::size_t at = url.find(name + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 1;
  return url.substr(start, url.find('&', start) - start);
}

// ---- signing -------------------------------------------------------------------------

TEST(XfSigningTest, HmacSha256MatchesTheRfcVector) {
  EXPECT_EQ(Hex(XfHmacSha256("what do ya want for nothing?", "Jefe")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(XfSigningTest, Base64PadsToFourCharacters) {
  EXPECT_EQ(XfBase64Encode("a"), "YQ==");
  EXPECT_EQ(XfBase64Encode("ab"), "YWI=");
  EXPECT_EQ(XfBase64Encode("abc"), "YWJj");
  EXPECT_EQ(XfBase64Encode(std::string("\xff\xfe", 2)), "//4=");
}

TEST(XfSigningTest, UrlEncodeKeepsLettersDigitsAmpersandAndEquals) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a=b&c", "a=b&c"},
      {"a/b", "a%2Fb"},
      {"a+b", "a%2Bb"},
      {"Mon, 06 Jan 2025 08:05:09 GMT", "Mon%2C%2006%20Jan%202025%2008%3A05%3A09%20GMT"},
      {"\xe4-~", "%E4%2D%7E"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XfUrlEncode(c.in), c.out) << c.in;
}

TEST(XfSigningTest, TheDateIsEnglishUtcWhateverTheLocale) {
  // A user locale with other day and month names, where the system has one.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const struct {
    std::int64_t seconds;
    const char* date;
  } cases[] = {
      {1736150709, "Mon, 06 Jan 2025 08:05:09 GMT"},  // a Monday in January
      {1709251199, "Thu, 29 Feb 2024 23:59:59 GMT"},  // a leap day
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
      {4102444800, "Fri, 01 Jan 2100 00:00:00 GMT"},
  };
  for (const auto& c : cases) EXPECT_EQ(XfHttpDate(c.seconds), c.date) << c.seconds;
  std::setlocale(LC_ALL, "C");
  unsetenv("LC_ALL");
}

TEST(XfSigningTest, SignedUrlKnownAnswer) {
  const DictationCredentials set{"5f3a9c21", "0123456789abcdef0123456789abcdef", "SecretSecretSecretSecretSecret12"};
  EXPECT_EQ(XfSignedUrl("iat-api.example.com", set, 1736150709),
            "wss://iat-api.example.com/v2/iat?authorization="
            "YXBpX2tleT0iMDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWYiLCBhbGdvcml0aG09ImhtYWMtc2hhMjU2IiwgaGVhZGVycz0i"
            "aG9zdCBkYXRlIHJlcXVlc3QtbGluZSIsIHNpZ25hdHVyZT0iRFVLc2ZtWFBEWFJ3U0cvN0JWYzVEQUNCVDBYUWNnVTF2VlVxTEtXcnhX"
            "QT0i&date=Mon%2C%2006%20Jan%202025%2008%3A05%3A09%20GMT&host=iat-api.example.com");
}

// ---- settings and the frame tables ---------------------------------------------------

class XfSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_->SetDictationHost("iat-api.example.com");
    config_->SetDictationCredentials(1, first_);
    config_->SetDictationCredentials(2, second_);
    config_->SetLanguage("ZH_CN");
    config_->m_audioRateMode = 1;
  }

  testsupport::ScopedProgramFolders folders_;  // before the settings object
  CAppConfig* config_ = CAppConfig::Instance();
  const DictationCredentials first_{"aaaa0001", "11111111111111111111111111111111", "FirstSecretFirstSecretFirstSecre"};
  const DictationCredentials second_{"bbbb0002", "22222222222222222222222222222222", "OtherSecretOtherSecretOtherSecre"};
};

TEST_F(XfSettingsTest, TheSecretIsStoredProtectedAndAPlainValueIsReadAsItStands) {
  const std::string ini = testsupport::ReadFileBytes(folders_.program() / "custom.ini");
  EXPECT_EQ(ini.find(first_.apiSecret), std::string::npos);
  EXPECT_EQ(config_->GetDictationCredentials().front().apiSecret, first_.apiSecret);
}

TEST_F(XfSettingsTest, SichuaneseAndCantoneseAlwaysSignWithTheFirstSet) {
  for (const char* language : {"ZH_SC", "ZH_GD"}) {
    config_->SetLanguage(language);
    for (int i = 0; i < 16; ++i) {
      XFEngine engine;
      const std::string url = XfBuildAuthUrl();
      const std::string authorization = *Base64Decode(QueryField(url, "authorization"));
      EXPECT_NE(authorization.find("api_key=\"" + first_.apiKey + "\""), std::string::npos) << language;
      EXPECT_EQ(ParseJson(XfFrameText(0, nullptr, 0))["common"]["app_id"].asString(), first_.appId);
    }
  }
}

TEST_F(XfSettingsTest, OtherLanguagesDrawFromEverySet) {
  bool sawSecond = false;
  for (int i = 0; i < 64 && !sawSecond; ++i) {
    XFEngine engine;
    sawSecond = ParseJson(XfFrameText(0, nullptr, 0))["common"]["app_id"].asString() == second_.appId;
  }
  EXPECT_TRUE(sawSecond);
}

TEST_F(XfSettingsTest, NoHostOrNoSetGivesNoUrl) {
  config_->SetDictationHost("");
  {
    XFEngine engine;
    EXPECT_EQ(XfBuildAuthUrl(), "");
  }
  config_->SetDictationHost("iat-api.example.com");
  config_->SetDictationCredentials(1, {});
  config_->SetDictationCredentials(2, {});
  XFEngine engine;
  EXPECT_EQ(XfBuildAuthUrl(), "");
}

TEST_F(XfSettingsTest, FirstFrameMembersFollowTheSettings) {
  using Text = std::optional<std::string>;
  const struct Case {
    const char* typeMode;
    const char* ptt;
    const char* language;
    const wchar_t* fv;
    int rateMode;
    Text dwa;
    std::optional<int> pttValue;
    const char* accent;
    const char* serviceLanguage;
    const char* format;
  } cases[] = {
      {"type1", "on", "ZH_GD", L"", 1, "wpgs", 1, "cn_cantonese", "zh_cn", "audio/L16;rate=16000"},
      {"type2", "off", "EN_US", L"", 1, " ", 0, "mandarin", "en_us", "audio/L16;rate=16000"},
      {"type3", "", "ZH_SC", L"", 1, {}, {}, "cn_lmz", "zh_cn", "audio/L16;rate=16000"},
      {"", "ON", "ZH_CN", L"10", 1, {}, {}, "mandarin", "zh_cn", "audio/L16;rate=8000"},
      {"type1", "on", "ZH_CN", L"11", 0, "wpgs", 1, "mandarin", "zh_cn", "audio/L16;rate=8000"},
      {"type1", "on", "JA_JP", L"100", 2, "wpgs", 1, "mandarin", "zh_cn", "audio/L16;rate=16000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typeMode) + "/" + c.ptt + "/" + c.language);
    config_->SetTypeMode(c.typeMode);
    config_->SetAsrPtt(c.ptt);
    config_->SetLanguage(c.language);
    config_->SetFirmwareVersion(c.fv);
    config_->m_audioRateMode = c.rateMode;
    XFEngine engine;
    const Json::Value first = ParseJson(XfFrameText(0, "\x01\x02\x03", 3));
    const Json::Value& business = first["business"];
    EXPECT_EQ(business.isMember("dwa") ? Text(business["dwa"].asString()) : Text(), c.dwa);
    EXPECT_EQ(business.isMember("ptt") ? std::optional<int>(business["ptt"].asInt()) : std::nullopt, c.pttValue);
    EXPECT_EQ(business["accent"].asString(), c.accent);
    EXPECT_EQ(business["language"].asString(), c.serviceLanguage);
    EXPECT_EQ(business["domain"].asString(), "iat");
    EXPECT_EQ(business["vad_eos"].asInt(), 200000);
    EXPECT_TRUE(first["common"]["app_id"].isString());
    EXPECT_EQ(first["data"]["audio"].asString(), "AQID");
    EXPECT_EQ(first["data"]["encoding"].asString(), "raw");
    EXPECT_EQ(first["data"]["format"].asString(), c.format);
    EXPECT_EQ(first["data"]["status"].asInt(), 0);
    // Middle and last frames carry "data" alone; "audio" only with audio.
    for (int status : {1, 2}) {
      const Json::Value frame = ParseJson(XfFrameText(status, nullptr, 0));
      EXPECT_EQ(frame.getMemberNames(), std::vector<std::string>{"data"});
      EXPECT_EQ(frame["data"].getMemberNames(), (std::vector<std::string>{"encoding", "format", "status"}));
      EXPECT_EQ(frame["data"]["format"].asString(), c.format);
      EXPECT_EQ(frame["data"]["status"].asInt(), status);
    }
  }
}

TEST_F(XfSettingsTest, FramesAreWrittenSortedWithTabsAndALineFeed) {
  config_->SetTypeMode("type1");
  config_->SetAsrPtt("on");
  config_->SetDictationCredentials(2, {});
  XFEngine engine;
  EXPECT_EQ(XfFrameText(1, "ab", 2),
            "{\n\t\"data\" : \n\t{\n\t\t\"audio\" : \"YWI=\",\n\t\t\"encoding\" : \"raw\",\n\t\t\"format\" : "
            "\"audio/L16;rate=16000\",\n\t\t\"status\" : 1\n\t}\n}\n");
}

// ---- recognitions against the fake -----------------------------------------------------

class RecordingCallback final : public ISpeechRecognizerEngineCallBack {
 public:
  struct Result {
    bool json = false;
    std::string text;
    int status = 0;  // OnResultText's status, or 1 for an isLast result object
  };

  bool OnStatus(int, bool, int) override { return true; }
  bool OnTranslateText(std::string) override { return true; }
  bool OnResultText(std::string text, int status) override { return Add({false, std::move(text), status}); }
  bool OnResultJson(std::string json, bool isLast) override { return Add({true, std::move(json), isLast ? 1 : 0}); }
  bool OnTimeLimit(int, char, int) override { return true; }

  std::vector<Result> Results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }
  bool WaitForResults(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return results_.size() >= count; });
  }

 private:
  bool Add(Result result) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(std::move(result));
    }
    changed_.notify_all();
    return true;
  }
  std::mutex mutex_;  // guards results_
  std::condition_variable changed_;
  std::vector<Result> results_;
};

class RecordingGeneralMessage final : public IGeneralMessage {
 public:
  void ShowGeneralMessage(const std::wstring& text, int elapseMs) override {
    std::lock_guard<std::mutex> lock(mutex);
    shown.push_back({text, elapseMs});
  }
  std::vector<std::pair<std::wstring, int>> Shown() {
    std::lock_guard<std::mutex> lock(mutex);
    return shown;
  }
  std::mutex mutex;  // guards shown
  std::vector<std::pair<std::wstring, int>> shown;
};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

const FakeDictationAccount kAccount{"c0ffee01", "0123456789abcdef0123456789abcdef", "SecretSecretSecretSecretSecret12"};

class XfEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_->SetDictationHost(fake_.Host());
    config_->SetDictationCredentials(1, {kAccount.appId, kAccount.apiKey, kAccount.apiSecret});
    config_->SetLanguage("ZH_CN");
    config_->SetTypeMode("type1");
    config_->SetAsrPtt("on");
    config_->m_audioRateMode = 1;
    config_->m_voiceIdle = 0;
    config_->m_sessionEnded = false;
    // The main window, as the engine finds it.
    os::WindowCreateParams params;
    params.className = L"Talvex";
    params.title = L"TalvexMain";
    params.proc = [this](os::WindowHandle, unsigned message, os::Wparam, os::Lparam) -> os::Lresult {
      if (message == UM_ENGINE_STOPPED) ++engineStopped_;
      return 0;
    };
    mainWindow_ = os::CreateWindowW(params);
  }

  void TearDown() override {
    XfSetCallback(nullptr);
    fake_.Stop();
    EXPECT_TRUE(XfWaitForThreads(0, kWait));
    os::testing::ResetWindowSystem();
  }

  bool StartFake() {
    if (!fake_.Start()) return false;
    config_->SetDictationHost(fake_.Host());
    return true;
  }

  // A recognition on a new engine, as the main window begins one.
  void Begin() {
    engine_ = std::make_unique<XFEngine>();
    engine_->Init(&callback_, false);
    engine_->Start();
  }

  void Write(const std::string& audio, bool isLast = false) {
    engine_->WriteAudio(reinterpret_cast<const std::uint8_t*>(audio.data()), static_cast<int>(audio.size()), isLast);
  }

  FakeDictationConnection WaitForLast(std::size_t connection = 0) {
    EXPECT_TRUE(fake_.WaitForLastFrame(connection, kWait));
    return fake_.Connection(connection);
  }

  // Runs the UI thread's messages and timers for a while of real time.
  void RunFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      os::RunUntilIdle();
      std::this_thread::sleep_for(5ms);
    }
    os::RunUntilIdle();
  }

  // Whether both tips were told to hide after 50 ms, as a session that
  // ended on the engine's side hides them.
  static bool TipsHidden() {
    const std::vector<std::string> calls = testsupport::RecordedTipCalls();
    const auto has = [&calls](const char* entry) {
      return std::find(calls.begin(), calls.end(), entry) != calls.end();
    };
    return has("smart hide_timer 50") && has("voice hide_timer 50");
  }

  testsupport::ScopedProgramFolders folders_;  // before the settings object
  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, folders_.program() / "ca.pem"};
  CAppConfig* config_ = CAppConfig::Instance();
  FakeDictationService fake_{ca_, kAccount};
  RecordingCallback callback_;
  RecordingGeneralMessage message_;
  testsupport::Installed<IGeneralMessage> messageGuard_{InstallGeneralMessage, &message_};
  testsupport::RecordingTipWindows tips_;
  testsupport::Installed<ITipWindows> tipsGuard_{InstallTipWindows, &tips_};
  std::unique_ptr<XFEngine> engine_;
  os::WindowHandle mainWindow_ = nullptr;
  int engineStopped_ = 0;
};

// Every frame of the connection: one first frame, then middle frames, then
// one last frame, and the audio in the order it was written.
void ExpectWellFormed(const FakeDictationConnection& connection, const std::string& audio) {
  EXPECT_TRUE(connection.sequenceFaults.empty()) << ::testing::PrintToString(connection.sequenceFaults);
  ASSERT_GE(connection.frames.size(), 2u);
  EXPECT_EQ(connection.frames.front().status, 0);
  EXPECT_EQ(connection.frames.front().appId, kAccount.appId);
  EXPECT_EQ(connection.frames.back().status, 2);
  std::string received;
  for (const FakeDictationFrame& frame : connection.frames) received += frame.audio.value_or("");
  EXPECT_EQ(received, audio);
}

TEST_F(XfEngineTest, ARecognitionStreamsSignedPacedFramesAndEndsOnTheLastResult) {
  ASSERT_TRUE(StartFake());
  fake_.SetScript({FakeDictationStep::AfterFrame(2).Reply(0, 0, testsupport::DictationResult(1, false, "今天")),
                   FakeDictationStep::OnLastFrame().Reply(0, 2, testsupport::DictationResult(2, true, "天气"))});
  Begin();
  std::string audio;
  for (int i = 0; i < 6; ++i) {
    const std::string block(640, static_cast<char>('a' + i));
    Write(block);
    audio += block;
    std::this_thread::sleep_for(20ms);
  }
  engine_->Stop();
  const FakeDictationConnection connection = WaitForLast();
  ExpectWellFormed(connection, audio);
  EXPECT_EQ(connection.origin, "https://" + fake_.Host());
  EXPECT_TRUE(fake_.Refusals().empty());
  // One frame every 40 ms at most. Single gaps on arrival jitter under load,
  // so the whole span is measured: an unpaced sender would send the frames
  // within about the 100 ms of writing, or at once when the open came late.
  const std::size_t gaps = connection.frames.size() - 1;
  EXPECT_GE(connection.frames.back().received - connection.frames.front().received, gaps * 30ms)
      << gaps << " gaps";
  ASSERT_TRUE(callback_.WaitForResults(2));
  const auto results = callback_.Results();
  EXPECT_TRUE(results[0].json);
  EXPECT_EQ(ParseJson(results[0].text)["sn"].asInt(), 1);
  EXPECT_EQ(results[0].status, 0);
  EXPECT_EQ(ParseJson(results[1].text)["ls"].asBool(), true);
  EXPECT_EQ(results[1].status, 1);
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  EXPECT_EQ(fake_.Connection(0).clientCloseCode, 1000);
  EXPECT_FALSE(fake_.Connection(0).closedByService);
  // The close after Stop leaves the session and the tips to the main window.
  RunFor(150ms);
  EXPECT_TRUE(testsupport::RecordedTipCalls().empty()) << ::testing::PrintToString(testsupport::RecordedTipCalls());
  EXPECT_EQ(config_->m_voiceIdle, 0);
  EXPECT_EQ(engineStopped_, 1);
}

TEST_F(XfEngineTest, StopAfterTheOpenQueuesALastFrameWithoutAudio) {
  ASSERT_TRUE(StartFake());
  Begin();
  ASSERT_TRUE(fake_.WaitForFrames(0, 1, kWait));
  engine_->Stop();
  const FakeDictationConnection connection = WaitForLast();
  ExpectWellFormed(connection, "");
  const FakeDictationFrame& last = connection.frames.back();
  EXPECT_FALSE(last.audio.has_value());
  EXPECT_EQ(last.encoding, "raw");
  EXPECT_EQ(last.format, "audio/L16;rate=16000");
}

TEST_F(XfEngineTest, AudioBeforeTheOpenAndAStopBeforeItGiveOneFirstAndOneLastFrame) {
  ASSERT_TRUE(StartFake());
  fake_.SetScript({FakeDictationStep::OnLastFrame().Reply(0, 2, testsupport::DictationResult(1, true, "好"))});
  Begin();
  Write("one-");
  Write("two-");
  engine_->Stop();  // the TLS handshake has not completed yet
  Write("tail", true);  // the device's final block, still before the last frame went out
  const FakeDictationConnection connection = WaitForLast();
  ExpectWellFormed(connection, "one-two-tail");
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  RunFor(100ms);
  EXPECT_EQ(fake_.Connection(0).frames.size(), connection.frames.size());  // nothing after the last
  EXPECT_TRUE(fake_.Connection(0).sequenceFaults.empty());
  // The Stop came before the open and still counts: the close leaves the
  // session and the tips to the main window.
  EXPECT_TRUE(testsupport::RecordedTipCalls().empty()) << ::testing::PrintToString(testsupport::RecordedTipCalls());
  EXPECT_EQ(config_->m_voiceIdle, 0);
}

// A recognition that begins while the previous one's connection is still
// open: the old connection's replies reach nobody, its close ends nothing,
// and every frame of the new recognition goes on the new connection.
TEST_F(XfEngineTest, ANewRecognitionLeavesThePreviousConnectionOutOfIt) {
  ASSERT_TRUE(StartFake());
  Begin();
  ASSERT_TRUE(fake_.WaitForFrames(0, 1, kWait));
  Begin();
  ASSERT_TRUE(fake_.WaitForFrames(1, 1, kWait));
  fake_.Play(0, FakeDictationStep::AfterFrame(1).Reply(0, 2, testsupport::DictationResult(1, true, "旧")));
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  fake_.Play(1, FakeDictationStep::AfterFrame(1).Reply(0, 0, testsupport::DictationResult(7, false, "新")));
  ASSERT_TRUE(callback_.WaitForResults(1));
  Write("new audio");
  engine_->Stop();
  const FakeDictationConnection connection = WaitForLast(1);
  ExpectWellFormed(connection, "new audio");
  EXPECT_EQ(fake_.Connection(0).frames.size(), 1u);
  RunFor(50ms);
  const auto results = callback_.Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(ParseJson(results[0].text)["sn"].asInt(), 7);
  EXPECT_EQ(config_->m_voiceIdle, 0);
  EXPECT_FALSE(config_->m_sessionEnded);
}

TEST_F(XfEngineTest, TheLastResultWhileTheKeyIsHeldEndsTheVoiceSession) {
  ASSERT_TRUE(StartFake());
  fake_.SetScript({FakeDictationStep::AfterFrame(1).Reply(0, 2, testsupport::DictationResult(1, true, "好"))});
  Begin();
  ASSERT_TRUE(callback_.WaitForResults(1));
  EXPECT_EQ(callback_.Results()[0].status, 1);
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  EXPECT_EQ(fake_.Connection(0).clientCloseCode, 1000);
  ASSERT_TRUE(WaitUntil([&] { return config_->m_voiceIdle == 1; }));
  EXPECT_TRUE(config_->m_sessionEnded);
  EXPECT_TRUE(TipsHidden());
}

TEST_F(XfEngineTest, TheServiceClosingEndsTheVoiceSession) {
  ASSERT_TRUE(StartFake());
  fake_.SetScript({FakeDictationStep::AfterFrame(1).Close()});
  Begin();
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  ASSERT_TRUE(WaitUntil([&] { return config_->m_voiceIdle == 1; }));
  EXPECT_TRUE(TipsHidden());
  EXPECT_TRUE(message_.Shown().empty());
}

TEST_F(XfEngineTest, ErrorRepliesEndTheRecognitionOnlyWithDataStatusTwo) {
  ASSERT_TRUE(StartFake());
  fake_.SetScript({FakeDictationStep::AfterFrame(1).Reply(10165, 1, "{\"sn\":1}"),
                   FakeDictationStep::AfterFrame(1).RawText("not json"),
                   FakeDictationStep::AfterFrame(1).Reply(0, 7, testsupport::DictationResult(1, false, "x")),
                   FakeDictationStep::OnLastFrame().Reply(10165, 2, testsupport::DictationResult(2, true, "好"))});
  Begin();
  ASSERT_TRUE(fake_.WaitForFrames(0, 1, kWait));
  RunFor(100ms);
  EXPECT_TRUE(callback_.Results().empty());
  EXPECT_FALSE(fake_.Connection(0).closed);
  engine_->Stop();
  ASSERT_TRUE(callback_.WaitForResults(1));
  const auto result = callback_.Results()[0];
  EXPECT_FALSE(result.json);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.text, "好");  // the result's words, not its JSON
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  EXPECT_EQ(fake_.Connection(0).clientCloseCode, 1000);
}

// Each way the connection can fail ends the session with the timeout tip.
TEST_F(XfEngineTest, AFailedConnectionShowsTheTimeoutTipAndEndsTheSession) {
  testsupport::TestCa stranger;
  const struct Case {
    const char* name;
    std::function<void(FakeDictationService&, CAppConfig&)> arrange;
    const char* refusal;  // the fake's reason, or null when the handshake never reached it
  } cases[] = {
      {"refused handshake", [](FakeDictationService& fake, CAppConfig&) { fake.SetRefuseAll(true); }, "refused"},
      {"wrong secret",
       [](FakeDictationService&, CAppConfig& config) {
         config.SetDictationCredentials(1, {kAccount.appId, kAccount.apiKey, "WrongSecretWrongSecretWrongSecre"});
       },
       "authorization"},
      {"certificate of another CA",
       [&stranger](FakeDictationService& fake, CAppConfig&) {
         const auto leaf = stranger.Issue("IP:127.0.0.1");
         fake.UseCertificate(leaf.certificatePem, leaf.keyPem);
       },
       nullptr},
      {"no credential set", [](FakeDictationService&, CAppConfig& config) { config.SetDictationCredentials(1, {}); },
       nullptr},
      {"nothing listening", [](FakeDictationService& fake, CAppConfig&) { fake.Stop(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_->SetDictationCredentials(1, {kAccount.appId, kAccount.apiKey, kAccount.apiSecret});
    FakeDictationService fake(ca_, kAccount);
    const bool startAfterArranging = std::string(c.name) == "certificate of another CA";
    if (!startAfterArranging) {
      ASSERT_TRUE(fake.Start());
    }
    c.arrange(fake, *config_);
    if (startAfterArranging) {
      ASSERT_TRUE(fake.Start());
    }
    config_->SetDictationHost(fake.Host());
    config_->m_voiceIdle = 0;
    engineStopped_ = 0;
    {
      std::lock_guard<std::mutex> lock(message_.mutex);
      message_.shown.clear();
    }
    Begin();
    Write("lost audio");
    ASSERT_TRUE(WaitUntil([&] { return config_->m_voiceIdle == 1; }));
    ASSERT_TRUE(XfWaitForThreads(0, kWait));
    RunFor(20ms);
    EXPECT_EQ(engineStopped_, 1);
    EXPECT_TRUE(TipsHidden());
    testsupport::ClearRecordedCalls();
    const auto shown = message_.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, config_->GetTipTextTable()[kTipTimeout]);
    EXPECT_EQ(shown[0].second, 2500);
    EXPECT_TRUE(fake.Connections().empty());
    if (c.refusal != nullptr) {
      ASSERT_FALSE(fake.Refusals().empty());
      EXPECT_EQ(fake.Refusals().back().rfind(c.refusal, 0), 0u) << fake.Refusals().back();
    }
  }
}

TEST_F(XfEngineTest, SwitchLanguageAnswersWhetherTheEngineIsInitialised) {
  XFEngine engine;
  EXPECT_FALSE(engine.SwitchLanguage(false));
  engine.Init(&callback_, false);
  EXPECT_TRUE(engine.SwitchLanguage(true));
  EXPECT_EQ(engine.GetEngineKind(), 1);
}

}  // namespace
