// The MSC recogniser over the project's stand-in library, loaded from the
// program's folder: the session's roads (stop, voice end, errors) with the
// hints each gives the library, the result fetches, and the recorder on the
// in-process microphone.
#include "voice/msc_recognizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/audio_capture.h"
#include "os/clock.h"
#include "os/dynamic_library.h"
#include "support/installed.h"
#include "support/manual_clock.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "voice/msc_stub/msc_api.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using ScriptFn = void (*)(const char*, const char*, unsigned, int, int, int);
using LogFn = unsigned (*)(char*, unsigned);

// What the callbacks were given.
struct Heard {
  std::mutex mutex;  // guards everything below
  std::vector<std::pair<std::string, bool>> results;
  std::vector<int> ends;
  int begins = 0;
};
Heard g_heard;

void OnResult(const char* text, bool isLast) {
  std::lock_guard<std::mutex> lock(g_heard.mutex);
  g_heard.results.emplace_back(text, isLast);
}
void OnBegin(MscSpeechRecognizer*) {
  std::lock_guard<std::mutex> lock(g_heard.mutex);
  ++g_heard.begins;
}
void OnEnd(int reason) {
  std::lock_guard<std::mutex> lock(g_heard.mutex);
  g_heard.ends.push_back(reason);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class MscRecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(TALVEX_MSC_LIBRARY, folders_.program() / kMscLibraryFileName);
    ASSERT_TRUE(stub_.Open(folders_.program() / kMscLibraryFileName)) << stub_.Error();
    script_ = stub_.Get<ScriptFn>("MscStubScript");
    log_ = stub_.Get<LogFn>("MscStubLog");
    ASSERT_NE(script_, nullptr);
    ASSERT_NE(log_, nullptr);
    Script(nullptr, nullptr, 0, 0, 0);
    std::lock_guard<std::mutex> lock(g_heard.mutex);
    g_heard.results.clear();
    g_heard.ends.clear();
    g_heard.begins = 0;
    callbacks_ = {&OnResult, &OnBegin, &OnEnd};
  }
  void TearDown() override { MscRecognizerUninit(&recognizer_); }

  void Script(const char* partials, const char* finals, unsigned speechEndBytes, int writeErrorAt, int waitFetches,
              int beginError = 0) {
    script_(partials, finals, speechEndBytes, writeErrorAt, waitFetches, beginError);
  }
  std::vector<std::string> Log() {
    std::string text(log_(nullptr, 0) + 1, '\0');
    log_(text.data(), static_cast<unsigned>(text.size()));
    text.resize(text.size() - 1);
    return Lines(text);
  }
  std::vector<std::string> Ends() {
    std::vector<std::string> ends;
    for (const std::string& line : Log()) {
      if (line.rfind("end ", 0) == 0) ends.push_back(line.substr(4));
    }
    return ends;
  }

  testsupport::ScopedProgramFolders folders_;
  os::DynamicLibrary stub_;  // the same library the recogniser loads: its script
  ScriptFn script_ = nullptr;
  LogFn log_ = nullptr;
  MscRecognizerCallbacks callbacks_;
  MscSpeechRecognizer recognizer_;
};

const std::string kBlock(640, 'a');

TEST_F(MscRecognizerTest, AStoppedSessionSendsAnEmptyLastBlockAndFetchesUntilComplete) {
  ASSERT_EQ(MscRecognizerInit(&recognizer_, nullptr, kMscSourceCaller, callbacks_, -1), 0);
  Script("part one", "final one\nfinal two", 0, 0, 2);
  ASSERT_EQ(sr_start_listening(&recognizer_), 0);
  EXPECT_EQ(sr_start_listening(&recognizer_), -5) << "listening twice";
  EXPECT_EQ(MscRecognizerWrite(&recognizer_, kBlock.data(), 0), 0);  // empty: nothing written
  for (int i = 0; i < 3; ++i) ASSERT_EQ(MscRecognizerWrite(&recognizer_, kBlock.data(), 640), 0);

  testsupport::ManualClock clock;
  os::InstallClock(&clock);
  const std::int64_t before = clock.NowMs();
  ASSERT_EQ(sr_stop_listening(&recognizer_), 0);
  // Two fetches find nothing yet, one brings the first final, the last completes: 100 ms apart.
  EXPECT_EQ(clock.NowMs() - before, 300);
  os::InstallClock(nullptr);

  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), std::string("begin ") + kMscDefaultParameters);
  const std::vector<std::string> writes(log.begin() + 1, log.begin() + 5);
  EXPECT_EQ(writes, (std::vector<std::string>{"write 1 640", "fetch", "write 2 640", "write 2 640"}));
  EXPECT_EQ(log[5], "write 4 0");
  EXPECT_EQ(log.back(), "end normal");
  EXPECT_EQ(recognizer_.listening.load(), 0);
  std::lock_guard<std::mutex> lock(g_heard.mutex);
  EXPECT_EQ(g_heard.begins, 1);
  EXPECT_EQ(g_heard.results, (std::vector<std::pair<std::string, bool>>{
                                 {"part one", false}, {"final one", false}, {"final two", true}}));
  EXPECT_TRUE(g_heard.ends.empty());
}

TEST_F(MscRecognizerTest, EachRoadEndsTheSessionWithItsHint) {
  const struct Case {
    const char* name;
    unsigned speechEndBytes;
    int writeErrorAt;
    int writes;
    bool stop;
    int expectedWrite;  // what the last write returned
    const char* hint;
    std::vector<int> speechEnds;
  } cases[] = {
      {"voice end", 1200, 0, 2, false, 0, "VAD Normal", {0}},
      {"write error", 0, 2, 2, false, 10114, "err", {10114}},
      {"stop", 0, 0, 2, true, 0, "normal", {}},
      {"last block fails", 0, 3, 2, true, 0, "write err", {}},
  };
  ASSERT_EQ(MscRecognizerInit(&recognizer_, "sub = iat", kMscSourceCaller, callbacks_, -1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(nullptr, "text", c.speechEndBytes, c.writeErrorAt, 0);
    {
      std::lock_guard<std::mutex> lock(g_heard.mutex);
      g_heard.ends.clear();
    }
    ASSERT_EQ(sr_start_listening(&recognizer_), 0);
    int written = 0;
    for (int i = 0; i < c.writes; ++i) written = MscRecognizerWrite(&recognizer_, kBlock.data(), 640);
    EXPECT_EQ(written, c.expectedWrite);
    if (c.stop) sr_stop_listening(&recognizer_);
    EXPECT_EQ(Ends(), std::vector<std::string>{c.hint});
    EXPECT_EQ(recognizer_.listening.load(), 0);
    EXPECT_EQ(sr_stop_listening(&recognizer_), 0) << "nothing left to stop";
    std::lock_guard<std::mutex> lock(g_heard.mutex);
    EXPECT_EQ(g_heard.ends, c.speechEnds);
  }
}

TEST_F(MscRecognizerTest, TheLibraryOnlyLoadsFromTheProgramsFolder) {
  testsupport::ScopedProgramFolders elsewhere;  // a program folder without the library
  EXPECT_EQ(MscRecognizerInit(&recognizer_, nullptr, kMscSourceCaller, callbacks_, -1), -6);
  os::DynamicLibrary bare;
  EXPECT_FALSE(bare.Open(kMscLibraryFileName)) << "a bare name would search the library path";
  EXPECT_FALSE(bare.Error().empty());
  EXPECT_EQ(MscRecognizerInit(nullptr, nullptr, kMscSourceCaller, callbacks_, -1), -3);
}

TEST_F(MscRecognizerTest, TheMicrophoneIsRecordedIn200msBlocksOnTheRecordersThread) {
  os::InProcessAudioCapture capture;
  testsupport::Installed<os::IAudioCapture> guard(os::InstallAudioCapture, &capture);
  EXPECT_EQ(MscRecognizerInit(&recognizer_, nullptr, kMscSourceMicrophone, callbacks_, -1), -1) << "no device";
  capture.AddMicrophone({L"mic", L"Microphone", std::vector<char>(32000, 1), true, false, false});
  EXPECT_EQ(WaveInDeviceCount(), 1);
  ASSERT_EQ(MscRecognizerInit(&recognizer_, nullptr, kMscSourceMicrophone, callbacks_, 0), 0);
  ASSERT_EQ(capture.OpenDevices(), 1);
  Script(nullptr, "heard", 0, 0, 0);
  ASSERT_EQ(sr_start_listening(&recognizer_), 0);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        int blocks = 0;
        for (const std::string& line : Log()) blocks += line == "write 2 6400" ? 1 : 0;
        return blocks >= 2;
      },
      5s));
  ASSERT_EQ(sr_stop_listening(&recognizer_), 0);
  EXPECT_TRUE(WaveRecorderIsStopped(recognizer_.recorder));
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log[1], "write 1 6400");
  EXPECT_EQ(log[log.size() - 3], "write 4 0");
  EXPECT_EQ(log.back(), "end normal");
  MscRecognizerUninit(&recognizer_);
  EXPECT_EQ(capture.OpenDevices(), 0);
  std::lock_guard<std::mutex> lock(g_heard.mutex);
  EXPECT_EQ(g_heard.results, (std::vector<std::pair<std::string, bool>>{{"heard", true}}));
}

}  // namespace
