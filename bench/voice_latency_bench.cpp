// The latency from the speech service's final reply reaching the client to
// the recognised text being in the foreground application's text field, in
// the running program with the real clock.
//
// The program runs its own start-up (wWinMain, on the main thread, which
// becomes the UI thread) in private program, configuration and runtime
// folders, with the fake speech service as its test host. A family-2
// receiver is plugged in once the main window runs, and a foreign text field
// is in the foreground. Each utterance is the road of a real one: the voice
// key held, a frame of audio streamed, a partial reply "word" typed, the key
// let go and the end of the audio reported; then the service sends the
// sentence's final reply "world", whose text means one Backspace and three
// new characters ("ld "), and once they are in, the session's last reply.
//
// The clock starts where the client's message handler hands the final reply
// on: a forwarding callback in front of the main window's takes the time and
// passes the reply through. It stops when the field holds the final text
// (polled every few microseconds). The time from the fake's send is printed
// too; the difference is the loopback and the client's parsing.
//
//   talvex_voice_latency_bench [--utterances=N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_wnd.h"
#include "app/program.h"
#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/supported_devices.h"
#include "support/foreign_app.h"
#include "os/input.h"
#include "os/window_system.h"
#include "support/fake_speech_service.h"
#include "support/program_run.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "voice/speech_engine.h"
#include "voice/speech_service.h"
#include "percentiles.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::FakeSpeechService;
using testsupport::FakeSpeechStep;

// One frame's worth of ADPCM: the receiver hands the service 800 bytes.
constexpr std::size_t kFrameBytes = 800;
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStepTimeout = std::chrono::seconds(5);
constexpr auto kFieldPollPeriod = std::chrono::microseconds(20);
// After the key configuration has loaded: the last tick of the device-ready
// timer (1 s apart).
constexpr auto kSettlePause = std::chrono::milliseconds(1500);
// Utterances spoken again because their final reply went past the timing.
constexpr int kMaxUntimed = 10;
// The rest of the utterance after its partial text: the program has done
// with the partial (it pauses after each character it types) before the
// final reply comes, as it has when someone speaks.
constexpr auto kAfterPartialPause = std::chrono::milliseconds(100);

const std::wstring kPartialText = L"word";
const std::string kFinalText = "world";
// What the field holds after the final reply: the client ends a sentence
// with a blank.
const std::wstring kFieldAfterFinal = L"world ";

struct Options {
  int utterances = 200;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--utterances=", 0) == 0) {
      options.utterances = std::max(1, std::atoi(arg.c_str() + 13));
    } else {
      std::fprintf(stderr, "talvex_voice_latency_bench: unknown option %s\n", arg.c_str());
      std::exit(2);
    }
  }
  return options;
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Stands in front of the main window's callback: notes when a sentence's
// final reply arrives and passes everything through unchanged.
class TimingCallback : public ISpeechRecognizerEngineCallBack {
 public:
  explicit TimingCallback(ISpeechRecognizerEngineCallBack* next) : next_(next) {}

  bool OnStatus(int tipCode, bool startHideTimer, int elapseMs) override {
    return next_->OnStatus(tipCode, startHideTimer, elapseMs);
  }
  bool OnTranslateText(std::string utf8Text) override { return next_->OnTranslateText(std::move(utf8Text)); }
  bool OnResultText(std::string utf8Text, int status) override {
    if (status == 2) finalArrived_ = Clock::now().time_since_epoch().count();
    return next_->OnResultText(std::move(utf8Text), status);
  }
  bool OnResultJson(std::string resultJson, bool isLast) override {
    return next_->OnResultJson(std::move(resultJson), isLast);
  }
  bool OnTimeLimit(int reserved, char code, int reserved2) override {
    return next_->OnTimeLimit(reserved, code, reserved2);
  }

  void Reset() { finalArrived_ = 0; }
  std::optional<Clock::time_point> FinalArrived() const {
    const Clock::rep ticks = finalArrived_;
    if (ticks == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(ticks));
  }

 private:
  ISpeechRecognizerEngineCallBack* next_;
  std::atomic<Clock::rep> finalArrived_{0};
};

CMainWnd* MainWindowObject() {
  return dynamic_cast<CMainWnd*>(static_cast<CWindowWnd*>(os::GetWindowUserData(FindMainWindow())));
}

bool DeviceReady() {
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  return config->m_deviceFamily.load() == FamilyReceiver && config->m_deviceConnected.load() &&
         model->HasKeys() && !model->GetLanguages().empty();
}

struct Sample {
  // False when the program routed the reply past the timing callback (it
  // puts its own back whenever it finds the device ready again): no times.
  bool timed = true;
  double fromClient = 0;   // final reply at the client -> text in the field
  double fromService = 0;  // the fake's send -> text in the field
  double firstChange = 0;  // final reply at the client -> the field's first change (the Backspace)
};

class Utterances {
 public:
  Utterances(testsupport::SimulatedDevice& receiver, FakeSpeechService& service, testsupport::ForeignTextField& field,
             TimingCallback& timing)
      : receiver_(receiver), service_(service), field_(field), timing_(timing) {}

  // One utterance; nullopt (with the step that failed on stderr) when the
  // program did not follow.
  std::optional<Sample> Run() {
    const std::size_t connection = service_.ConnectionCount();
    field_.SetText(L"");
    timing_.Reset();
    WsAsrSetCallback(&timing_);

    receiver_.PressKey(testsupport::kVoiceKeyHeldCode);
    if (!Expect(testsupport::WaitUntil(WsAsrIsConnected, kStepTimeout), "the client did not connect")) return std::nullopt;
    receiver_.StreamAudio(std::vector<std::uint8_t>(kFrameBytes, 0x17));
    if (!Expect(testsupport::WaitUntil([&] { return field_.Text() == kPartialText; }, kStepTimeout),
                "the partial text was not typed"))
      return std::nullopt;
    std::this_thread::sleep_for(kAfterPartialPause);
    receiver_.PressKey(testsupport::kVoiceKeyLetGoCode);
    receiver_.EndAudio();
    if (!Expect(service_.WaitForEndFrame(connection, kStepTimeout), "the last frame did not come"))
      return std::nullopt;

    WsAsrSetCallback(&timing_);
    const Clock::time_point sent = Clock::now();
    service_.Play(connection, FakeSpeechStep().Reply(200, "FIN", kFinalText));
    std::optional<Clock::time_point> changed;
    const bool typed = testsupport::WaitUntil(
        [&] {
          const std::wstring text = field_.Text();
          if (!changed && text != kPartialText) changed = Clock::now();
          return text == kFieldAfterFinal;
        },
        kStepTimeout, kFieldPollPeriod);
    const Clock::time_point inField = Clock::now();
    const std::optional<Clock::time_point> arrived = timing_.FinalArrived();
    if (!Expect(typed, "the final text was not typed")) return std::nullopt;

    // The last reply only now: the main window types the session's text as
    // it stands when it takes a result, and a last reply right behind the
    // final one would have emptied that text first, leaving nothing to time.
    service_.Play(connection, FakeSpeechStep().Reply(200, "LAST", ""));
    const bool ended = testsupport::WaitUntil(
        [&] {
          return service_.Connection(connection).closed && CAppConfig::Instance()->m_voiceIdle.load() == 1;
        },
        kStepTimeout);
    if (!Expect(ended, "the session did not end") ||
        !Expect(WsAsrWaitForConnectionThreads(0, kStepTimeout),
                "the connection did not end"))
      return std::nullopt;
    if (!arrived) return Sample{false};
    return Sample{true, Milliseconds(inField - *arrived), Milliseconds(inField - sent),
                  Milliseconds(*changed - *arrived)};
  }

 private:
  static bool Expect(bool holds, const char* failure) {
    if (!holds) std::fprintf(stderr, "talvex_voice_latency_bench: %s\n", failure);
    return holds;
  }

  testsupport::SimulatedDevice& receiver_;
  FakeSpeechService& service_;
  testsupport::ForeignTextField& field_;
  TimingCallback& timing_;
};

int Run(const Options& options, testsupport::SimulatedHidBus& bus, FakeSpeechService& service) {
  if (!testsupport::WaitUntil([] { return FindMainWindow() != nullptr; }, kStartTimeout)) {
    std::fprintf(stderr, "talvex_voice_latency_bench: the main window did not come up\n");
    return 1;
  }
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();
  os::PostMessageW(FindMainWindow(), os::WM_DEVICECHANGE, 0, 0);
  if (!testsupport::WaitUntil(DeviceReady, kStartTimeout)) {
    std::fprintf(stderr,
                 "talvex_voice_latency_bench: the receiver was not identified, or its keys did not load\n");
    return 1;
  }
  // The device-ready timer's last tick, which reports the device ready once more.
  std::this_thread::sleep_for(kSettlePause);
  CMainWnd* mainWindow = MainWindowObject();
  if (mainWindow == nullptr) {
    std::fprintf(stderr, "talvex_voice_latency_bench: the main window object was not found\n");
    return 1;
  }
  testsupport::ForeignTextField field(testsupport::ForeignTextField::Threading::OwnThread, L"Notes");
  field.Activate();
  TimingCallback timing(mainWindow);
  Utterances utterances(receiver, service, field, timing);

  std::vector<double> fromClient;
  std::vector<double> fromService;
  std::vector<double> firstChange;
  int untimed = 0;
  for (int i = 0; i < options.utterances;) {
    const std::optional<Sample> sample = utterances.Run();
    if (!sample) {
      std::fprintf(stderr, "talvex_voice_latency_bench: utterance %d failed\n", i + 1);
      WsAsrSetCallback(mainWindow);
      return 1;
    }
    if (!sample->timed) {
      if (++untimed > kMaxUntimed) {
        std::fprintf(stderr, "talvex_voice_latency_bench: the final replies kept passing the timing\n");
        WsAsrSetCallback(mainWindow);
        return 1;
      }
      continue;  // spoken again
    }
    ++i;
    fromClient.push_back(sample->fromClient);
    fromService.push_back(sample->fromService);
    firstChange.push_back(sample->firstChange);
  }
  WsAsrSetCallback(mainWindow);

  std::printf("talvex voice typing, family-2 receiver 3151:50AB, speech service on 127.0.0.1\n");
  std::printf(
      "  final reply at the client -> text in the foreign field (1 Backspace, 3 characters), %d "
      "utterances:\n",
      options.utterances);
  PrintPercentiles(fromClient);
  std::printf("  the same from the service's send:\n");
  PrintPercentiles(fromService);
  std::printf("  final reply at the client -> the field's first change (the Backspace):\n");
  PrintPercentiles(firstChange);
  if (untimed > 0)
    std::printf("  (%d utterances spoken again: the program had reset the callback)\n", untimed);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const testsupport::PrivateProgramFolders folders(TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR);
  testsupport::SimulatedHidBus bus;

  FakeSpeechService service;
  service.SetScript({FakeSpeechStep::AfterFrame(1).Reply(200, "MID", "word")});
  if (!service.Start()) {
    std::fprintf(stderr, "talvex_voice_latency_bench: the fake speech service could not listen\n");
    return 1;
  }
  CAppConfig::Instance()->SetSpeechTestHost(service.Host());

  // The program keeps the process's main thread, as it does when it runs
  // alone (its crash handler gives that thread a signal stack of its own).
  int result = 1;
  std::thread driver([&] {
    result = Run(options, bus, service);
    RequestShutdown();
  });
  char programName[] = "talvex";
  char* programArgv[] = {programName, nullptr};
  const int programExit = wWinMain(1, programArgv);
  driver.join();

  WsAsrSetCallback(nullptr);
  if (WsAsrIsConnected()) WsAsrDisconnect();
  WsAsrWaitForConnectionThreads(0, kStartTimeout);
  service.Stop();
  if (programExit != 0) {
    std::fprintf(stderr, "talvex_voice_latency_bench: the program ended with %d\n", programExit);
  }
  return result != 0 ? result : programExit;
}
