// Speech output: the address it asks the text-to-speech service for, and the
// plays over the media stand-in against the fake endpoint.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "os/media_player.h"
#include "support/fake_maker_api.h"
#include "support/fake_speech_output.h"
#include "support/installed.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "translate/translate_engine.h"
#include "translate/translation_requests.h"
#include "translate/translation_workers.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using Clock = std::chrono::steady_clock;

TEST(SpeechOutputUrlTest, TheTargetsShortCodeAndTheEncodedText) {
  testsupport::ProcessProgramFolders();
  CAppConfig* config = CAppConfig::Instance();
  const struct {
    const char* target;
    const char* text;
    const char* url;
  } cases[] = {
      {"EN_US", "hello world", "https://tts/translate_tts?ie=UTF-8&q=hello+world&tl=en&ttsspeed=0.5&total=1&idx=0&client=tw-ob"},
      {"ZH_TW", "\xE4\xBD\xA0", "https://tts/translate_tts?ie=UTF-8&q=%E4%BD%A0&tl=zh-TW&ttsspeed=0.5&total=1&idx=0&client=tw-ob"},
      {"XX_YY", "a-b_c.d~e&f", "https://tts/translate_tts?ie=UTF-8&q=a-b_c.d~e%26f&tl=&ttsspeed=0.5&total=1&idx=0&client=tw-ob"},
  };
  for (const auto& c : cases) {
    config->SetGetwordTarget(c.target);
    EXPECT_EQ(translation::SpeechOutputUrl("https://tts", c.text), c.url) << c.target;
  }
  EXPECT_EQ(translation::SpeechOutputUrl("", "hello"), "");
}

// An output that keeps every stream's bytes and how it ended.
class RecordingOutput final : public os::IAudioOutput {
 public:
  struct Stream {
    std::string bytes;
    bool closed = false;
    bool complete = false;
  };
  std::uint64_t Open() override {
    std::lock_guard lock(mutex_);
    streams_.emplace_back();
    ++open_;
    maxOpen_ = std::max(maxOpen_, open_);
    return streams_.size() - 1;
  }
  void Write(std::uint64_t stream, const char* data, std::size_t size) override {
    std::lock_guard lock(mutex_);
    streams_[stream].bytes.append(data, size);
  }
  void Close(std::uint64_t stream, bool complete) override {
    std::lock_guard lock(mutex_);
    streams_[stream].closed = true;
    streams_[stream].complete = complete;
    --open_;
  }
  std::vector<Stream> Streams() {
    std::lock_guard lock(mutex_);
    return streams_;
  }
  int MaxOpen() {
    std::lock_guard lock(mutex_);
    return maxOpen_;
  }

 private:
  std::mutex mutex_;  // guards everything below
  std::vector<Stream> streams_;
  int open_ = 0;
  int maxOpen_ = 0;
};

class Owner final : public ITranslateEngineCallBack {
 public:
  bool OnTranslateResult(std::string utf8Text) override {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(utf8Text));
    return true;
  }
  int GetCallbackKind() override { return kCallbackKindSearch; }
  std::vector<std::string> Results() {
    std::lock_guard lock(mutex_);
    return results_;
  }

 private:
  std::mutex mutex_;  // guards results_
  std::vector<std::string> results_;
};

bool WaitForWorkers(std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  while (translation::RunningWorkers() != 0) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class SpeechOutputTest : public ::testing::Test {
 protected:
  SpeechOutputTest() {
    testsupport::ClearProxyEnvironment();
    testsupport::ProcessProgramFolders();
    EXPECT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->SetWebService(CAppConfig::WebService::kSpeechOutputHost, api_.Host());
    config->SetGetwordTarget("EN_US");
    config->m_lives.Set("0");
    config->SetApiTestHost(api_.Host());
  }
  ~SpeechOutputTest() override {
    EXPECT_TRUE(WaitForWorkers(10s));
    os::SetMediaStallLimitForTesting(0ms);
  }

  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, testsupport::ProcessProgramFolders().program() / "tts-ca.pem"};
  FakeMakerApi api_{FakeMakerApi::Transport::kTls, &ca_};
  RecordingOutput output_;
  testsupport::Installed<os::IAudioOutput> outputGuard_{os::InstallAudioOutput, &output_};
  TranslateEngine engine_;
};

TEST_F(SpeechOutputTest, APlayStreamsTheAudioOfTheAskedText) {
  api_.Script(testsupport::kSpeechOutputPath, testsupport::SpeechAudio());
  EXPECT_TRUE(engine_.SpeakAsync("good morning"));
  ASSERT_TRUE(WaitForWorkers(10s));
  const auto requests = api_.Requests(testsupport::kSpeechOutputPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Field("q"), "good morning");
  EXPECT_EQ(requests[0].Field("tl"), "en");
  const auto streams = output_.Streams();
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].bytes, testsupport::ShortAudio());
  EXPECT_TRUE(streams[0].complete);
}

TEST_F(SpeechOutputTest, TwoPlaysOverlap) {
  // Each stream pauses halfway, so the second starts while the first sounds.
  api_.Script(testsupport::kSpeechOutputPath, testsupport::SpeechAudio(400ms));
  EXPECT_TRUE(engine_.SpeakAsync("twice"));
  EXPECT_TRUE(engine_.SpeakAsync("twice"));
  ASSERT_TRUE(WaitForWorkers(10s));
  EXPECT_EQ(output_.MaxOpen(), 2);
  const auto streams = output_.Streams();
  ASSERT_EQ(streams.size(), 2u);
  for (const auto& stream : streams) {
    EXPECT_EQ(stream.bytes, testsupport::ShortAudio());
    EXPECT_TRUE(stream.complete);
  }
}

TEST_F(SpeechOutputTest, APlayLeavesTheRunningTranslationAlone) {
  Owner owner;
  engine_.SetCallback(&owner);
  MakerApiReply slow = MakerApiReply::Json(R"({"data":{"transText":"bonjour"}})");
  slow.delay = 300ms;
  api_.Script("/api/translate", slow);
  api_.Script(testsupport::kSpeechOutputPath, testsupport::SpeechAudio());
  EXPECT_TRUE(engine_.TranslateOwnServerAsync(L"hello"));
  EXPECT_TRUE(engine_.SpeakAsync("hello"));
  ASSERT_TRUE(WaitForWorkers(10s));
  EXPECT_EQ(owner.Results(), (std::vector<std::string>{"bonjour "}));
  EXPECT_EQ(output_.Streams().size(), 1u);
}

TEST_F(SpeechOutputTest, AStalledStreamEndsItsPlay) {
  os::SetMediaStallLimitForTesting(300ms);
  api_.Script(testsupport::kSpeechOutputPath, testsupport::SpeechAudio(60s));
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(engine_.SpeakAsync("stuck"));
  ASSERT_TRUE(WaitForWorkers(8s));
  EXPECT_LT(Clock::now() - start, 8s);
  const auto streams = output_.Streams();
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_TRUE(streams[0].closed);
  EXPECT_FALSE(streams[0].complete);
  EXPECT_EQ(streams[0].bytes.size(), testsupport::ShortAudio().size() / 2);
  api_.Stop();
}

TEST_F(SpeechOutputTest, ARefusalOrNoHostPlaysNothing) {
  api_.Script(testsupport::kSpeechOutputPath, testsupport::SpeechRefusal());
  EXPECT_TRUE(engine_.SpeakAsync("refused"));
  ASSERT_TRUE(WaitForWorkers(10s));
  EXPECT_EQ(api_.Requests(testsupport::kSpeechOutputPath).size(), 1u);
  EXPECT_TRUE(output_.Streams().empty());

  CAppConfig::Instance()->SetWebService(CAppConfig::WebService::kSpeechOutputHost, "");
  EXPECT_TRUE(engine_.SpeakAsync("nowhere"));
  EXPECT_EQ(translation::RunningWorkers(), 0);
  EXPECT_EQ(api_.Requests(testsupport::kSpeechOutputPath).size(), 1u);
}

}  // namespace
