// The speech-service client: the frame members and the frame status over the
// pure builder, the host choice, and the client against the fake service on
// 127.0.0.1 (replies, closing, failed connections, overlapping starts).
#include "voice/speech_service.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "os/clock.h"
#include "os/paths.h"
#include "os/window_system.h"
#include "support/fake_speech_service.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "uilib/paint_manager.h"
#include "voice/speech_engine.h"
#include "voice/speech_protocol.h"
#include "voice/voice_tips.h"
#include "support/manual_clock.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeSpeechConnection;
using testsupport::FakeSpeechFrame;
using testsupport::FakeSpeechService;
using testsupport::FakeSpeechStep;

constexpr auto kWait = 5s;

// ---- the pure builder ------------------------------------------------------------

SpeechFrameSettings BaseSettings() {
  SpeechFrameSettings settings;
  settings.apiKey = "app-key";
  settings.deviceNo = "AA-BB-CC-DD-EE-FF";
  settings.serialNo = "SN-1";
  settings.recognitionEngine = "talvex";
  settings.deviceFamily = 2;
  settings.language = "ZH_CN";
  return settings;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
  return root;
}

std::optional<std::string> Member(const Json::Value& frame, const char* name) {
  if (!frame.isMember(name)) return std::nullopt;
  return frame[name].asString();
}

TEST(SpeechFrameTest, WrittenByTheDefaultWriterWithALineFeed) {
  SpeechFrameSettings settings = BaseSettings();
  settings.typeMode = "type1";
  settings.asrPtt = "off";
  const std::string frame =
      BuildSpeechFrame(settings, "0f8e6d4c-2b1a-4f3e-9d8c-7b6a5f4e3d2c", SpeechFramePositionFor(0),
                       std::string_view("\x00\x01\xff", 3), true);
  EXPECT_EQ(frame,
            "{\n"
            "\t\"apiKey\" : \"app-key\",\n"
            "\t\"clientId\" : \"0f8e6d4c-2b1a-4f3e-9d8c-7b6a5f4e3d2c\",\n"
            "\t\"content\" : \"AAH/\",\n"
            "\t\"deviceNo\" : \"AA-BB-CC-DD-EE-FF\",\n"
            "\t\"dwa\" : \"wpgs\",\n"
            "\t\"end\" : false,\n"
            "\t\"format\" : \"adpcm\",\n"
            "\t\"language\" : \"ZH_CN\",\n"
            "\t\"ptt\" : \"0\",\n"
            "\t\"rate\" : \"8k\",\n"
            "\t\"serialNo\" : \"SN-1\",\n"
            "\t\"start\" : true\n"
            "}\n");
}

TEST(SpeechFrameTest, OptionalMembersFollowTheSettings) {
  using Optional = std::optional<std::string>;
  const struct Case {
    const char* name;
    std::function<void(SpeechFrameSettings&)> change;
    bool rate8k;
    Optional dwa, format, ptt, rate;
  } cases[] = {
      {"type1", [](auto& s) { s.typeMode = "type1"; }, false, "wpgs", "adpcm", {}, {}},
      {"type2", [](auto& s) { s.typeMode = "type2"; }, false, " ", "adpcm", {}, {}},
      {"other type mode", [](auto& s) { s.typeMode = "type3"; }, false, {}, "adpcm", {}, {}},
      {"ptt on", [](auto& s) { s.asrPtt = "on"; }, false, {}, "adpcm", "1", {}},
      {"ptt off", [](auto& s) { s.asrPtt = "off"; }, false, {}, "adpcm", "0", {}},
      {"ptt other", [](auto& s) { s.asrPtt = "ON"; }, false, {}, "adpcm", {}, {}},
      {"PC microphone", [](auto& s) { s.recognitionEngine = "talvex_local_mic"; }, false, {}, {}, {}, {}},
      {"family 5", [](auto& s) { s.deviceFamily = 5; }, false, {}, "adpcm", {}, {}},
      {"family 6", [](auto& s) { s.deviceFamily = 6; }, false, {}, {}, {}, {}},
      {"family 10", [](auto& s) { s.deviceFamily = 10; }, false, {}, {}, {}, {}},
      {"family 11", [](auto& s) { s.deviceFamily = 11; }, false, {}, {}, {}, {}},
      {"family 12", [](auto& s) { s.deviceFamily = 12; }, false, {}, "adpcm", {}, {}},
      {"8 kHz", [](auto&) {}, true, {}, "adpcm", {}, "8k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechFrameSettings settings = BaseSettings();
    c.change(settings);
    const Json::Value frame =
        ParseJson(BuildSpeechFrame(settings, "id", SpeechFramePositionFor(1), std::string_view(), c.rate8k));
    EXPECT_EQ(Member(frame, "dwa"), c.dwa);
    EXPECT_EQ(Member(frame, "format"), c.format);
    EXPECT_EQ(Member(frame, "ptt"), c.ptt);
    EXPECT_EQ(Member(frame, "rate"), c.rate);
    // The members every frame has, empty texts included.
    for (const char* name :
         {"apiKey", "clientId", "content", "deviceNo", "end", "language", "serialNo", "start"}) {
      EXPECT_TRUE(frame.isMember(name)) << name;
    }
    EXPECT_EQ(frame["content"].asString(), "");
  }
}

TEST(SpeechFrameTest, FrameStatusGivesThePositionAndTheNextStatus) {
  const struct Case {
    int status;
    bool start, end, newClientId;
    int next;
  } cases[] = {
      {0, true, false, true, 1},
      {1, false, false, false, 1},
      {3, false, false, false, 1},
      {2, false, true, false, 2},  // every further frame is a last frame too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const SpeechFramePosition position = SpeechFramePositionFor(c.status);
    EXPECT_EQ(position.start, c.start);
    EXPECT_EQ(position.end, c.end);
    EXPECT_EQ(position.newClientId, c.newClientId);
    EXPECT_EQ(position.nextStatus, c.next);
    const Json::Value frame = ParseJson(BuildSpeechFrame(BaseSettings(), "id", position, "x", false));
    EXPECT_EQ(frame["start"].asBool(), c.start);
    EXPECT_EQ(frame["end"].asBool(), c.end);
  }
}

TEST(SpeechReplyTest, HostileOrOddRepliesReadSafely) {
  const std::string deep(100000, '[');
  EXPECT_EQ(ParseSpeechReply(deep), std::nullopt);
  EXPECT_EQ(ParseSpeechReply("not json"), std::nullopt);
  EXPECT_EQ(ParseSpeechReply("[200]"), std::nullopt);
  const std::optional<SpeechReply> wrongTypes =
      ParseSpeechReply(R"({"status":"200","data":{"type":1,"text":[]}})");
  ASSERT_TRUE(wrongTypes.has_value());
  EXPECT_EQ(wrongTypes->status, 0);
  EXPECT_EQ(wrongTypes->type, "");
  const std::optional<SpeechReply> good =
      ParseSpeechReply(R"({"status":200,"data":{"type":"FIN","text":"\u4f60\u597d","clientId":"x"}})");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(good->type, "FIN");
  EXPECT_EQ(good->text, "\xe4\xbd\xa0\xe5\xa5\xbd");
}

TEST(SpeechServiceUrlTest, HostByLivesAndPathByRegion) {
  const struct Case {
    const char* lives;
    const char* liveHost;
    const char* testHost;
    const wchar_t* region;
    std::optional<std::string> url;
    bool tls;
  } cases[] = {
      {"1", "live.example:8080", "test.example", L"out", "ws://live.example:8080/ws?region=out", false},
      {"1", "live.example", "test.example", L"in", "ws://live.example/ws?region=in", false},
      {"0", "live.example", "test.example", L"out", "ws://test.example/ws?region=out", false},
      {"", "live.example", "test.example", L"", "ws://test.example/ws?region=in", false},
      {"11", "live.example", "test.example", L"OUT", "ws://test.example/ws?region=in", false},
      {"1", "wss://live.example", "", L"out", "wss://live.example/ws?region=out", true},
      {"0", "", "ws://test.example:81", L"in", "ws://test.example:81/ws?region=in", false},
      {"1", "", "test.example", L"in", std::nullopt, false},
      {"0", "live.example", "", L"in", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lives) + " " + c.liveHost + " " + c.testHost);
    const std::optional<SpeechServiceUrl> url =
        ChooseSpeechServiceUrl(c.lives, c.liveHost, c.testHost, c.region);
    ASSERT_EQ(url.has_value(), c.url.has_value());
    if (!url) continue;
    EXPECT_EQ(url->url, *c.url);
    EXPECT_EQ(url->tls, c.tls);
  }
}

// ---- the client against the fake service ------------------------------------------

struct Result {
  std::string text;
  int status = 0;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& result, std::ostream* out) {
  *out << "{\"" << result.text << "\", " << result.status << "}";
}

class RecordingCallback : public ISpeechRecognizerEngineCallBack {
 public:
  bool OnStatus(int, bool, int) override { return true; }
  bool OnTranslateText(std::string) override { return true; }
  bool OnResultText(std::string utf8Text, int status) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back({std::move(utf8Text), status});
    }
    changed_.notify_all();
    return true;
  }
  bool OnResultJson(std::string, bool) override { return true; }
  bool OnTimeLimit(int, char, int) override { return true; }

  std::vector<Result> Results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }
  bool WaitForResults(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return results_.size() >= count; });
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.clear();
  }

 private:
  std::mutex mutex_;  // guards results_
  std::condition_variable changed_;
  std::vector<Result> results_;
};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// 36 characters, lower-case hexadecimal digits 8-4-4-4-12, version 4, variant 1.
bool IsVersion4Uuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

void SendFrame(const std::string& audio, bool rate8k = false) {
  WsAsrSendFrame(audio.data(), static_cast<int>(audio.size()), rate8k);
}

class SpeechServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::InstallClock(&clock_);
    ASSERT_TRUE(fake_.Start());
    config_->SetSpeechTestHost(fake_.Host());
    config_->SetLanguage("ZH_CN");
    config_->SetSn(L"SN-1");
    config_->SetTypeMode("type1");
    config_->SetAsrPtt("on");
    config_->SetRecognitionEngine("talvex");
    config_->m_serverAppKey.Set("app-key");
    config_->m_macAddress.Set(L"AA-BB-CC-DD-EE-FF");
    config_->m_deviceFamily = 2;
    config_->m_voiceIdle = 0;
    config_->m_sessionEnded = false;
    // The UI thread makes the tips before any connection thread asks.
    CPaintManagerUI::SetResourcePath(os::PathToWide(TALVEX_TEST_SKIN_DIR).c_str());
    tip_ = dynamic_cast<CSmartTipsWnd*>(GetSmartTipWnd(nullptr));
    WsAsrSetCallback(&callback_);
  }

  void TearDown() override {
    WsAsrSetCallback(nullptr);
    WsAsrDisconnect();
    EXPECT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
    fake_.Stop();
    os::testing::ResetWindowSystem();
    CPaintManagerUI::Term();
    os::InstallClock(nullptr);
  }

  // A new utterance on a new connection to fake_, as a voice key press
  // starts it; returns once both ends have seen the opening.
  void Open() {
    WsAsrSetFrameStatus(0);
    WsAsrConnectAsync();
    ASSERT_TRUE(WaitUntil(WsAsrIsConnected));
    ASSERT_TRUE(fake_.WaitForConnections(++fakeConnections_, kWait));
  }

  // Closes the connection and waits until its thread has ended.
  void Close() {
    WsAsrDisconnect();
    ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
  }

  FakeSpeechConnection WaitForFrames(std::size_t connection, std::size_t count) {
    EXPECT_TRUE(fake_.WaitForFrames(connection, count, kWait));
    return fake_.Connection(connection);
  }

  bool TipVisible() { return os::IsWindowVisible(tip_->GetHWND()); }
  void ShowTip() {
    tip_->ShowStatus(kTipStart);
    os::RunUntilIdle();
    ASSERT_TRUE(TipVisible());
  }
  void AdvanceClock(std::chrono::milliseconds step) {
    os::RunUntilIdle();
    clock_.Advance(step);
    os::RunUntilIdle();
  }

  testsupport::ScopedProgramFolders folders_;  // before the settings object
  testsupport::ManualClock clock_;
  CAppConfig* config_ = CAppConfig::Instance();
  FakeSpeechService fake_;
  RecordingCallback callback_;
  CSmartTipsWnd* tip_ = nullptr;
  std::size_t fakeConnections_ = 0;  // opened by Open()
};

TEST_F(SpeechServiceTest, AudioBeforeTheOpeningIsLostAndTheFirstFrameAfterItStartsAnUtterance) {
  WsAsrSetFrameStatus(0);
  SendFrame("lost before the start");
  fake_.Freeze();  // the handshake waits, so the connection is still opening
  WsAsrConnectAsync();
  SendFrame("lost while opening");
  fake_.Thaw();
  ASSERT_TRUE(WaitUntil(WsAsrIsConnected));
  config_->SetLanguage("EN_US");  // the language of the connection stays
  SendFrame("hello");
  SendFrame("xy", true);
  WsAsrSetFrameStatus(0);  // the next utterance on the same connection
  SendFrame("again");

  const FakeSpeechConnection connection = WaitForFrames(0, 3);
  EXPECT_EQ(connection.resource, "/ws?region=in");  // no model loaded
  ASSERT_EQ(connection.frames.size(), 3u);
  const FakeSpeechFrame& first = connection.frames[0];
  EXPECT_TRUE(first.parsed);
  EXPECT_EQ(first.content, "hello");
  EXPECT_TRUE(first.contentCanonical);
  EXPECT_TRUE(first.start);
  EXPECT_FALSE(first.end);
  EXPECT_TRUE(IsVersion4Uuid(first.clientId)) << first.clientId;
  EXPECT_EQ(first.apiKey, "app-key");
  EXPECT_EQ(first.deviceNo, "AA-BB-CC-DD-EE-FF");
  EXPECT_EQ(first.serialNo, "SN-1");
  EXPECT_EQ(first.language, "ZH_CN");
  EXPECT_EQ(first.dwa, "wpgs");
  EXPECT_EQ(first.ptt, "1");
  EXPECT_EQ(first.format, "adpcm");
  EXPECT_EQ(first.rate, std::nullopt);

  const FakeSpeechFrame& middle = connection.frames[1];
  EXPECT_FALSE(middle.start);
  EXPECT_FALSE(middle.end);
  EXPECT_EQ(middle.clientId, first.clientId);
  EXPECT_EQ(middle.language, "ZH_CN");
  EXPECT_EQ(middle.rate, "8k");

  const FakeSpeechFrame& next = connection.frames[2];
  EXPECT_TRUE(next.start);
  EXPECT_NE(next.clientId, first.clientId);
}

TEST_F(SpeechServiceTest, RepliesReachTheCallbackAsTheirTableSays) {
  using Step = FakeSpeechStep;
  const Step now;  // played at once
  const struct Case {
    const char* name;
    std::vector<Step> replies;
    std::vector<Result> results;
    bool clientCloses;
  } cases[] = {
      {"MID", {now.Reply(200, "MID", "ni")}, {{"ni", 0}}, false},
      {"FIN", {now.Reply(200, "FIN", "ni hao")}, {{"ni hao ", 2}}, false},
      {"LAST", {now.Reply(200, "LAST", "ni hao.")}, {{"ni hao.", 1}}, true},
      {"error LAST", {now.Reply(-1, "LAST", "unused")}, {{"", 1}}, true},
      {"ignored",
       {now.Reply(200, "PARTIAL", "a"), now.RawText("not json"), now.RawText("[200]"),
        now.RawText(std::string(5000, '{')), now.Reply(-1, "MID", "b"), now.Reply(500, "LAST", "c"),
        now.Reply(200, "MID", "after the ignored ones")},
       {{"after the ignored ones", 0}},
       false},
  };
  std::size_t connection = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    callback_.Clear();
    config_->m_sessionEnded = false;
    Open();
    for (const Step& step : c.replies) fake_.Play(connection, step);
    ASSERT_TRUE(callback_.WaitForResults(c.results.size()));
    if (c.clientCloses) {
      ASSERT_TRUE(fake_.WaitForClosed(connection, kWait));
      const FakeSpeechConnection log = fake_.Connection(connection);
      EXPECT_EQ(log.clientCloseCode, 1000);
      EXPECT_FALSE(log.closedByService);
      ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
      EXPECT_FALSE(WsAsrIsConnected());
      EXPECT_TRUE(config_->m_sessionEnded);
    } else {
      EXPECT_TRUE(WsAsrIsConnected());
      Close();
    }
    EXPECT_EQ(callback_.Results(), c.results);
    ++connection;
  }
}

TEST_F(SpeechServiceTest, ASentenceEndMakesTheNextFrameAMiddleFrame) {
  Open();
  // Status 0 would make a first frame; the sentence end turns it into a middle frame.
  fake_.Play(0, FakeSpeechStep().Reply(200, "FIN", "done"));
  ASSERT_TRUE(callback_.WaitForResults(1));
  SendFrame("more");
  const FakeSpeechConnection connection = WaitForFrames(0, 1);
  EXPECT_FALSE(connection.frames[0].start);
  EXPECT_FALSE(connection.frames[0].end);
}

TEST_F(SpeechServiceTest, TheLastFrameAndTheLastResultCloseTheConnection) {
  fake_.SetScript({FakeSpeechStep::AfterFrame(1).Reply(200, "MID", "ni"),
                   FakeSpeechStep::OnEndFrame().Reply(200, "LAST", "ni hao")});
  Open();
  SendFrame(std::string(800, '\x11'));
  WsAsrSetFrameStatus(2);
  SendFrame("rest");
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
  const FakeSpeechConnection connection = fake_.Connection(0);
  ASSERT_EQ(connection.frames.size(), 2u);
  EXPECT_EQ(connection.frames[0].content.size(), 800u);
  EXPECT_TRUE(connection.frames[1].end);
  EXPECT_EQ(connection.frames[1].content, "rest");
  EXPECT_EQ(connection.clientCloseCode, 1000);
  EXPECT_EQ(callback_.Results(), (std::vector<Result>{{"ni", 0}, {"ni hao", 1}}));
  EXPECT_EQ(config_->m_voiceIdle, 1);
  EXPECT_TRUE(config_->m_sessionEnded);
}

TEST_F(SpeechServiceTest, EveryCloseEndsTheSessionAndOnlyTheServicesHidesTheSmartTip) {
  std::size_t connection = 0;
  for (const bool serviceCloses : {true, false}) {
    SCOPED_TRACE(serviceCloses ? "service closes first" : "client closes");
    config_->m_voiceIdle = 0;
    config_->m_sessionEnded = false;
    ShowTip();
    fake_.SetCloseFirst(serviceCloses);
    WsAsrSetFrameStatus(0);
    WsAsrConnectAsync();
    if (!serviceCloses) {
      ASSERT_TRUE(WaitUntil(WsAsrIsConnected));
      WsAsrDisconnect();
    }
    ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
    EXPECT_FALSE(WsAsrIsConnected());
    EXPECT_EQ(config_->m_voiceIdle, 1);
    EXPECT_TRUE(config_->m_sessionEnded);
    ASSERT_TRUE(fake_.WaitForClosed(connection, kWait));
    EXPECT_EQ(fake_.Connection(connection++).closedByService, serviceCloses);
    AdvanceClock(99ms);
    EXPECT_TRUE(TipVisible());
    AdvanceClock(1ms);
    EXPECT_EQ(TipVisible(), !serviceCloses);
    EXPECT_TRUE(callback_.Results().empty());
  }
}

// A service that never sends the last result: ten seconds after the last
// frame (counted again from each reply) the session ends as the service's
// close would end it, so the next key press opens a new connection instead
// of being spent closing this one.
TEST_F(SpeechServiceTest, AServiceSilentAfterTheLastFrameEndsTheSessionAfterTenSeconds) {
  Open();
  ShowTip();
  SendFrame("hello");
  WsAsrSetFrameStatus(2);
  SendFrame("rest");
  WaitForFrames(0, 2);
  AdvanceClock(8000ms);
  fake_.Play(0, FakeSpeechStep().Reply(200, "MID", "ni"));  // still working on it
  ASSERT_TRUE(callback_.WaitForResults(1));
  AdvanceClock(9999ms);
  std::this_thread::sleep_for(200ms);  // an ended wait would have closed it by now
  EXPECT_TRUE(WsAsrIsConnected());
  EXPECT_EQ(config_->m_voiceIdle, 0);
  EXPECT_FALSE(config_->m_sessionEnded);

  AdvanceClock(1ms);
  ASSERT_TRUE(WaitUntil([] { return !WsAsrIsConnected(); }));
  EXPECT_EQ(config_->m_voiceIdle, 1);
  EXPECT_TRUE(config_->m_sessionEnded);
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  EXPECT_EQ(fake_.Connection(0).clientCloseCode, 1000);
  AdvanceClock(99ms);
  EXPECT_TRUE(TipVisible());
  AdvanceClock(1ms);
  EXPECT_FALSE(TipVisible());
  EXPECT_EQ(callback_.Results(), (std::vector<Result>{{"ni", 0}}));

  config_->m_voiceIdle = 0;  // the next press
  Open();
  EXPECT_EQ(fake_.ConnectionCount(), 2u);
}

TEST_F(SpeechServiceTest, AFailedConnectionEndsTheSessionQuietlyAndTheNextStartWorks) {
  FakeSpeechService closedPort;
  ASSERT_TRUE(closedPort.Refuse());
  const struct Case {
    const char* name;
    std::string host;
  } cases[] = {
      {"refused", closedPort.Host()},
      {"no host configured", ""},
      {"malformed host", "ws://[::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_->SetSpeechTestHost(c.host);
    config_->m_voiceIdle = 0;
    config_->m_sessionEnded = false;
    WsAsrSetFrameStatus(0);
    WsAsrConnectAsync();
    ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
    EXPECT_FALSE(WsAsrIsConnected());
    EXPECT_TRUE(config_->m_sessionEnded);
    EXPECT_EQ(config_->m_voiceIdle, 0);  // the key release sets it
    AdvanceClock(1000ms);
    EXPECT_FALSE(TipVisible());
    EXPECT_TRUE(callback_.Results().empty());
  }
  EXPECT_EQ(fake_.ConnectionCount(), 0u);
  config_->SetSpeechTestHost(fake_.Host());
  Open();
  EXPECT_EQ(fake_.ConnectionCount(), 1u);
}

TEST_F(SpeechServiceTest, TheLiveHostServesOnlyWhenLivesIsOne) {
  FakeSpeechService closedPort;
  ASSERT_TRUE(closedPort.Refuse());
  for (const char* lives : {"1", "0"}) {
    SCOPED_TRACE(lives);
    const bool live = std::string(lives) == "1";
    config_->m_lives.Set(lives);
    config_->SetSpeechLiveHost(live ? fake_.Host() : closedPort.Host());
    config_->SetSpeechTestHost(live ? closedPort.Host() : fake_.Host());
    Open();
    Close();
  }
  EXPECT_EQ(fake_.ConnectionCount(), 2u);
}

TEST_F(SpeechServiceTest, QuickStartsWhileOpeningMakeOneConnection) {
  fake_.Freeze();
  WsAsrSetFrameStatus(0);
  WsAsrConnectAsync();
  WsAsrConnectAsync();
  WsAsrConnectAsync();
  EXPECT_EQ(WsAsrConnectionThreadCount(), 1);
  fake_.Thaw();
  ASSERT_TRUE(WaitUntil(WsAsrIsConnected));
  WsAsrConnectAsync();  // open: nothing either
  SendFrame("one");
  WaitForFrames(0, 1);
  EXPECT_EQ(WsAsrConnectionThreadCount(), 1);
  EXPECT_EQ(fake_.ConnectionCount(), 1u);
}

TEST_F(SpeechServiceTest, AStartWhileTheOldConnectionClosesKeepsTheNewSession) {
  FakeSpeechService next;
  ASSERT_TRUE(next.Start());
  Open();
  fake_.Freeze();  // the old connection's close handshake stays open
  WsAsrDisconnect();
  config_->SetSpeechTestHost(next.Host());
  config_->m_voiceIdle = 0;  // the new session's key press
  config_->m_sessionEnded = false;
  WsAsrSetFrameStatus(0);
  WsAsrConnectAsync();
  ASSERT_TRUE(next.WaitForConnections(1, kWait));
  ASSERT_TRUE(WaitUntil(WsAsrIsConnected));

  fake_.Thaw();  // now the old connection closes
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  ASSERT_TRUE(WsAsrWaitForConnectionThreads(1, kWait));
  EXPECT_EQ(fake_.Connection(0).clientCloseCode, 1000);
  EXPECT_TRUE(WsAsrIsConnected());
  EXPECT_FALSE(config_->m_sessionEnded);
  EXPECT_EQ(config_->m_voiceIdle, 0);
  SendFrame("new");
  ASSERT_TRUE(next.WaitForFrames(0, 1, kWait));
  EXPECT_TRUE(next.Connection(0).frames[0].start);
  EXPECT_EQ(fake_.Connection(0).frames.size(), 0u);
  Close();
  next.Stop();
}

TEST_F(SpeechServiceTest, FramesFromSeveralThreadsArriveWholeInOneUtterance) {
  constexpr int kThreads = 4;
  constexpr int kFramesEach = 25;
  Open();
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([t] {
      for (int i = 0; i < kFramesEach; ++i) SendFrame(std::string(100 + t, static_cast<char>('a' + t)));
    });
  }
  for (std::thread& sender : senders) sender.join();
  const FakeSpeechConnection connection = WaitForFrames(0, kThreads * kFramesEach);
  ASSERT_EQ(connection.frames.size(), static_cast<std::size_t>(kThreads * kFramesEach));
  std::set<std::string> clientIds;
  int starts = 0;
  for (const FakeSpeechFrame& frame : connection.frames) {
    EXPECT_TRUE(frame.parsed);
    EXPECT_TRUE(frame.contentCanonical);
    EXPECT_EQ(frame.content, std::string(frame.content.size(), frame.content.front()));
    starts += frame.start ? 1 : 0;
    clientIds.insert(frame.clientId);
  }
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(connection.frames.front().start);
  EXPECT_EQ(clientIds.size(), 1u);
}

// ---- TLS: the peer is verified ---------------------------------------------------

// A TLS peer on 127.0.0.1: it records whether its first client completed
// the TLS handshake, then hangs up.
class TlsProbe {
 public:
  explicit TlsProbe(const testsupport::TestCertificate& certificate) {
    context_.use_certificate_chain(boost::asio::buffer(certificate.certificatePem));
    context_.use_private_key(boost::asio::buffer(certificate.keyPem), boost::asio::ssl::context::pem);
    const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // Made after the certificate is in the context: a stream copies it then.
    stream_ = std::make_unique<Stream>(io_, context_);
    acceptor_.async_accept(stream_->lowest_layer(), [this](const boost::system::error_code& ec) {
      if (ec) return;
      stream_->async_handshake(boost::asio::ssl::stream_base::server,
                               [this](const boost::system::error_code& handshake) {
                                 result_.set_value(!handshake);
                                 stream_->lowest_layer().close();
                               });
    });
    thread_ = std::thread([this] { io_.run_for(2 * kWait); });
  }
  ~TlsProbe() {
    io_.stop();
    thread_.join();
  }

  std::string Host() const { return "wss://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  // True when the client completed the handshake; nullopt when none came.
  std::optional<bool> HandshakeCompleted() {
    std::future<bool> future = result_.get_future();
    if (future.wait_for(kWait) != std::future_status::ready) return std::nullopt;
    return future.get();
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ssl::context context_{boost::asio::ssl::context::tls_server};
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  using Stream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;
  std::unique_ptr<Stream> stream_;
  std::promise<bool> result_;
  std::thread thread_;
};

TEST_F(SpeechServiceTest, ATlsHostIsTrustedOnlyWithAKnownCertificateForItsName) {
  testsupport::TestCa ca;
  testsupport::TestCa stranger;
  const struct Case {
    const char* name;
    testsupport::TestCertificate leaf;
    bool completes;
  } cases[] = {
      {"unknown certificate", stranger.Issue("IP:127.0.0.1"), false},
      {"known certificate for another name", ca.Issue("DNS:speech.example"), false},
      {"known certificate for the host", ca.Issue("IP:127.0.0.1"), true},
  };
  // The system's default CA paths take the file named here.
  testsupport::TrustedTestCa trust(ca, folders_.program() / "ca.pem");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsProbe probe(c.leaf);
    config_->SetSpeechTestHost(probe.Host());
    config_->m_sessionEnded = false;
    WsAsrSetFrameStatus(0);
    WsAsrConnectAsync();
    EXPECT_EQ(probe.HandshakeCompleted(), c.completes);
    // The probe speaks no WebSocket: every case ends as a failed connection.
    ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
    EXPECT_TRUE(config_->m_sessionEnded);
  }
}

}  // namespace
