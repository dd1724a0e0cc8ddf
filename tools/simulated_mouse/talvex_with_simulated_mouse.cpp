// The program against a simulated voice mouse and a local speech service: a
// family-2 receiver with its mouse is "plugged in" (the presence scan and
// the HID transport both see it), a fake speech service listens on
// 127.0.0.1, and a foreign application's text field is in the foreground.
// The program runs as usual; once the device is ready the tool holds the
// mouse's voice key, streams an utterance of encoded audio and lets go, and
// prints the field's text each time the program types into it or revises
// it. A status line shows what the program has learned of the device.
// Ctrl+C stops it through the normal shut-down.
//
//   talvex_with_simulated_mouse [--say-every=SECONDS] [--upgrade | --chat] [program options...]
//
// --say-every repeats the utterance (into an emptied field) that many
// seconds after the previous one ended; without it the tool speaks once.
// --upgrade runs the firmware demo instead: the maker API (over TLS, its
// test CA trusted) offers an image, the program downloads it once the device
// is ready, and the tool starts the upgrade of the mouse and then of the
// receiver as the settings window's buttons do, printing each progress
// value as the window shows it.
// --chat gives the voice key the AI chat (the device's own key file, for the
// run): the spoken text goes to the chat window, whose page prints each
// call of its functions with the text it got: the fake chat site's page on
// 127.0.0.1 in headless Chromium (its test CA trusted in a home folder of
// the run's own) when Chromium is installed, else the fake chat page on the
// in-process browser engine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "browser/cef.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/supported_devices.h"
#include "os/paths.h"
#include "os/single_instance.h"
#include "support/fake_chat_page.h"
#include "support/fake_chat_site.h"
#include "support/fake_maker_api.h"
#include "support/foreign_app.h"
#include "support/fake_speech_service.h"
#include "support/ima_adpcm_encoder.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "support/test_chromium.h"
#include "voice/speech_service.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::FakeSpeechStep;

// The receiver hands the service 800 bytes of ADPCM at a time: 100 ms at
// 16 kHz. The utterance is twelve of them, streamed in real time.
constexpr int kSampleRate = 16000;
constexpr std::size_t kFrameBytes = 800;
constexpr int kUtteranceFrames = 12;
constexpr auto kFramePeriod = std::chrono::milliseconds(100);
constexpr auto kStatusPeriod = std::chrono::seconds(3);
constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kSessionTimeout = std::chrono::seconds(10);
// Long enough for the watcher to print the emptied field.
constexpr auto kEmptiedFieldPause = std::chrono::milliseconds(20);
// After the key configuration has loaded, the rest of the ready handling.
constexpr auto kReadySettlePause = std::chrono::milliseconds(300);

struct ToolOptions {
  int sayEverySeconds = 0;  // 0: once
  bool upgrade = false;
  bool chat = false;
};

// Takes the tool's own options out of argv; the rest go to the program.
ToolOptions TakeToolOptions(int& argc, char** argv) {
  ToolOptions options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--say-every=", 12) == 0) {
      options.sayEverySeconds = std::max(0, std::atoi(argv[i] + 12));
    } else if (std::strcmp(argv[i], "--chat") == 0) {
      options.chat = true;
    } else if (std::strcmp(argv[i], "--upgrade") == 0) {
      options.upgrade = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return options;
}

// Whole lines, whichever thread prints them.
std::mutex g_printMutex;  // guards stdout

void PrintLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_printMutex);
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Ends the tool's own threads when the program has ended.
class StopSignal {
 public:
  void Raise() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  bool Raised() {
    std::lock_guard<std::mutex> lock(mutex_);
    return raised_;
  }
  // Wakes the notice waiter (and only it).
  void Notify() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++notices_;
    }
    changed_.notify_all();
  }
  // Waits for a notice later than seen (true) or the signal (false).
  bool WaitForNotice(std::uint64_t& seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return raised_ || notices_ != seen; });
    seen = notices_;
    return !raised_;
  }
  // Sleeps for the period; false when the signal came first.
  bool SleepFor(Clock::duration period) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, period, [this] { return raised_; });
  }
  // Polls done until it holds (true), the timeout passes or the signal comes.
  bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
      if (Clock::now() > deadline || !SleepFor(std::chrono::milliseconds(5))) return false;
    }
    return true;
  }

 private:
  std::mutex mutex_;  // guards raised_, notices_
  std::condition_variable changed_;
  bool raised_ = false;
  std::uint64_t notices_ = 0;
};

// The service's replies to each utterance: partial texts that grow and
// revise a word, then the sentence's end and the session's last result (a
// question, for the chat, which sends it).
std::vector<FakeSpeechStep> SentenceScript(bool chat) {
  return {
      FakeSpeechStep::AfterFrame(3).Reply(200, "MID", "hello"),
      FakeSpeechStep::AfterFrame(6).Reply(200, "MID", "hello word"),
      FakeSpeechStep::AfterFrame(9).Reply(200, "MID", "hello world"),
      FakeSpeechStep::OnEndFrame().Reply(200, "FIN", "hello world"),
      FakeSpeechStep::OnEndFrame().Reply(200, "LAST", chat ? "what's the \\ \"weather\"?" : ""),
  };
}

// What the mouse's microphone sends: a voice-like tone with its overtones,
// swelling four times a second, as the receiver's ADPCM codes.
std::vector<std::uint8_t> EncodedUtterance() {
  const std::size_t samples = kUtteranceFrames * kFrameBytes * 2;  // two codes a byte
  std::vector<std::int16_t> pcm(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double swell = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * 4 * t);
    const double tone = std::sin(2 * std::numbers::pi * 180 * t) +
                        0.5 * std::sin(2 * std::numbers::pi * 360 * t) +
                        0.25 * std::sin(2 * std::numbers::pi * 540 * t);
    pcm[i] = static_cast<std::int16_t>(6000 * swell * tone);
  }
  testsupport::ImaEncoderState state;
  return testsupport::EncodeImaCodes(state, pcm);
}

// The mouse is identified and its key configuration, which tells what the
// voice key does, has loaded (a reader that opens the device empties it).
bool DeviceReady() {
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  return config->m_deviceFamily.load() == FamilyReceiver && config->m_deviceConnected.load() &&
         model->HasKeys() && !model->GetLanguages().empty();
}

void PrintStatusEvery(StopSignal& stop, const testsupport::SimulatedDevice& receiver) {
  while (stop.SleepFor(kStatusPeriod)) {
    CAppConfig* config = CAppConfig::Instance();
    PrintLine(FormatString(
        "talvex: device family %d, connected %d, serial \"%s\", mouse type \"%s\", heartbeats %d",
        config->m_deviceFamily.load(), config->m_deviceConnected.load() ? 1 : 0,
        WideStringToUtf8(config->GetSn()).c_str(), config->GetMouseType().c_str(),
        receiver.HeartbeatCount()));
  }
}

// The field tells the watcher of each change of its text, so the watcher
// sleeps until there is something to print.
void PrintFieldChanges(StopSignal& stop, testsupport::ForeignTextField& field) {
  field.SetChangeListener([&stop] { stop.Notify(); });
  std::uint64_t seen = 0;
  std::wstring shown = field.Text();
  while (stop.WaitForNotice(seen)) {
    const std::wstring text = field.Text();
    if (text == shown) continue;
    shown = text;
    PrintLine("field: \"" + WideStringToUtf8(text) + "\"");
  }
  field.SetChangeListener({});
}

// One utterance: hold the voice key, speak, let go, and wait for the
// service's last result to end the session. False when the program did not
// get that far.
bool SayOnce(StopSignal& stop, testsupport::SimulatedDevice& receiver,
             testsupport::FakeSpeechService& service, const std::vector<std::uint8_t>& audio) {
  const std::size_t connection = service.ConnectionCount();
  PrintLine("demo: holding the voice key");
  receiver.PressKey(testsupport::kVoiceKeyHeldCode);
  // Audio before the connection is open would be dropped, as the mouse's
  // first words would be.
  if (!stop.WaitUntil(WsAsrIsConnected, kConnectTimeout)) {
    if (!stop.Raised()) PrintLine("demo: the program did not connect to the speech service");
    receiver.PressKey(testsupport::kVoiceKeyLetGoCode);
    return false;
  }
  PrintLine(FormatString("demo: speaking (%zu bytes of ADPCM audio, %.1f s)", audio.size(),
                         std::chrono::duration<double>(kUtteranceFrames * kFramePeriod).count()));
  for (std::size_t offset = 0; offset < audio.size(); offset += kFrameBytes) {
    receiver.StreamAudio(
        std::vector<std::uint8_t>(audio.begin() + offset, audio.begin() + offset + kFrameBytes));
    if (!stop.SleepFor(kFramePeriod)) return false;
  }
  PrintLine("demo: letting go of the voice key");
  receiver.PressKey(testsupport::kVoiceKeyLetGoCode);
  receiver.EndAudio();
  const bool ended = stop.WaitUntil(
      [&] {
        return service.Connection(connection).closed && CAppConfig::Instance()->m_voiceIdle.load() == 1;
      },
      kSessionTimeout);
  if (!ended && !stop.Raised()) PrintLine("demo: the session did not end");
  return ended;
}

void PrintCall(const testsupport::PageCall& call) {
  std::string line = "page: " + call.function + "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    line += (i == 0 ? "\"" : ", \"") + WideStringToUtf8(call.arguments[i]) + "\"";
  }
  PrintLine(line + ")");
}

// The fake chat site's calls, printed as its page reports them.
void PrintSiteCalls(StopSignal& stop, const testsupport::FakeChatSite& site) {
  std::size_t printed = 0;
  do {
    const auto calls = site.Calls();
    for (; printed < calls.size(); ++printed) PrintCall(calls[printed]);
  } while (stop.SleepFor(std::chrono::milliseconds(50)));
}

// The chat page's calls, printed as they come (on the engine's render thread).
void PrintChatPageCalls() {
  static testsupport::DuktapePage page;
  static std::size_t printed = 0;
  cef_testing::SetScriptRunner([](CefRefPtr<CefFrame> frame, const std::string& script) {
    if (!frame->IsMain()) return;
    page.Run(script);
    const auto calls = page.Calls();
    for (; printed < calls.size(); ++printed) PrintCall(calls[printed]);
  });
}

// The device's key file for the run: its default keys with every voice
// typing assignment turned into the AI chat, loaded at once. What the file
// held before is put back when the tool ends.
class ChatKeyFile {
 public:
  void Install() {
    CAppConfig* config = CAppConfig::Instance();
    path_ = ModelFolder() / os::PathFromWide(config->GetSn() + L"key.json");
    std::error_code error;
    hadFile_ = std::filesystem::exists(path_, error);
    if (hadFile_) previous_ = testsupport::ReadFileBytes(path_);
    std::string model = testsupport::ReadFileBytes(ModelFolder() / (config->GetMouseType() + "defaultkey.json"));
    for (std::size_t at = model.find("\"Action_VI\""); at != std::string::npos; at = model.find("\"Action_VI\"", at)) {
      model.replace(at, 11, "\"Action_GPT\"");
    }
    testsupport::WriteFileBytes(path_, model);
    CModelConfig::Instance()->Load(config->GetMouseType(), "", true);
  }
  ~ChatKeyFile() {
    if (path_.empty()) return;
    std::error_code error;
    if (hadFile_) {
      testsupport::WriteFileBytes(path_, previous_);
    } else {
      std::filesystem::remove(path_, error);
    }
  }

 private:
  std::filesystem::path path_;
  bool hadFile_ = false;
  std::string previous_;
};

void RunDemo(StopSignal& stop, const ToolOptions& options, testsupport::SimulatedDevice& receiver,
             testsupport::FakeSpeechService& service, testsupport::ForeignTextField& field) {
  const bool ready = stop.WaitUntil(DeviceReady, std::chrono::hours(24));
  if (!ready || !stop.SleepFor(kReadySettlePause)) return;
  ChatKeyFile chatKeys;
  if (options.chat) {
    chatKeys.Install();
    PrintLine("demo: the voice key now talks to the AI chat");
  }
  PrintLine("demo: the device is ready");
  const std::vector<std::uint8_t> audio = EncodedUtterance();
  for (;;) {
    if (!SayOnce(stop, receiver, service, audio) && stop.Raised()) return;
    const std::string held = WideStringToUtf8(field.Text());
    if (options.chat) {
      PrintLine("demo: the chat page got the text; Ctrl+C stops the program");
      return;
    }
    if (options.sayEverySeconds == 0) {
      PrintLine("demo: the field holds \"" + held + "\"; Ctrl+C stops the program");
      return;
    }
    PrintLine(FormatString("demo: the field holds \"%s\"; again in %d s (Ctrl+C stops the program)",
                           held.c_str(), options.sayEverySeconds));
    if (!stop.SleepFor(std::chrono::seconds(options.sayEverySeconds))) return;
    field.SetText(L"");
    // The emptied field is printed before the key goes down.
    if (!stop.SleepFor(kEmptiedFieldPause)) return;
  }
}

// ---- the firmware demo --------------------------------------------------------------

constexpr auto kDownloadTimeout = std::chrono::seconds(30);
constexpr auto kUpgradeTimeout = std::chrono::seconds(60);
constexpr std::size_t kDemoImageBytes = 1000;
constexpr const char* kDemoImagePath = "/firmware/demo.dat";

// The image the fake API offers: a 12-character header, then one byte a line.
std::string DemoImageFile() {
  std::string text = "TVXFW1 V0001\r\n";
  for (std::size_t i = 0; i < kDemoImageBytes; ++i) text += FormatString("%02X\r\n", static_cast<unsigned>((i * 37 + 11) & 0xFF));
  return text;
}

// One upgrade: waits for the downloaded image, starts the upgrade as the
// settings window's button does and prints the progress until the device
// has the image and the file is gone.
bool UpgradeOnce(StopSignal& stop, testsupport::SimulatedDevice& receiver, bool mouse) {
  const char* name = mouse ? "mouse" : "receiver";
  const std::filesystem::path image = os::ProgramFileForWriting(mouse ? "Talvex_Mouse_FM.dat" : "Talvex_Dongle_FM.dat");
  if (!stop.WaitUntil([&] { return std::filesystem::exists(image); }, kDownloadTimeout)) {
    if (!stop.Raised()) PrintLine(FormatString("demo: no %s image was downloaded", name));
    return false;
  }
  std::error_code error;
  PrintLine(FormatString("demo: the %s image is downloaded (%ju bytes); starting the %s upgrade", name,
                         static_cast<std::uintmax_t>(std::filesystem::file_size(image, error)), name));
  CAppConfig* config = CAppConfig::Instance();
  config->m_otaProgressText.Set("");
  receiver.ScriptMouseOta({});
  receiver.ScriptReceiverOta({});
  if ((mouse ? config->StartMouseOta() : config->StartReceiverOta()) <= 0) {
    PrintLine("demo: the start frame could not be written");
    return false;
  }
  std::string shown;
  auto finished = [&] {
    const std::string progress = config->m_otaProgressText.Get();
    if (progress != shown && !progress.empty()) {
      shown = progress;
      PrintLine("update  " + progress + "%");
    }
    const testsupport::SimulatedOtaResult result = mouse ? receiver.MouseOta() : receiver.ReceiverOta();
    return result.ended && !std::filesystem::exists(image);
  };
  if (!stop.WaitUntil(finished, kUpgradeTimeout)) {
    if (!stop.Raised()) PrintLine(FormatString("demo: the %s upgrade did not end", name));
    return false;
  }
  const testsupport::SimulatedOtaResult result = mouse ? receiver.MouseOta() : receiver.ReceiverOta();
  PrintLine(FormatString("demo: the %s received %zu bytes in %zu blocks; end frame %s; image file deleted", name,
                         result.image.size(), result.blockIndices.size(),
                         result.EndMatchesImage() ? "matches" : "DOES NOT match"));
  return true;
}

void RunUpgradeDemo(StopSignal& stop, testsupport::SimulatedDevice& receiver) {
  if (!stop.WaitUntil(DeviceReady, std::chrono::hours(24))) return;
  PrintLine("demo: the device is ready; the program asks the maker API for firmware");
  if (!UpgradeOnce(stop, receiver, true)) return;
  if (!UpgradeOnce(stop, receiver, false)) return;
  PrintLine("demo: both upgrades are done; Ctrl+C stops the program");
}

// Every "<product code>defaultkey.json" beside the program becomes the
// fake's model-info document of that product.
void ServeShippedModels(testsupport::FakeMakerApi& api) {
  constexpr std::string_view kSuffix = "defaultkey.json";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ModelFolder(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) continue;
    api.ServeModelInfo(name.substr(0, name.size() - kSuffix.size()), testsupport::ReadFileBytes(entry.path()));
  }
}

// Lets the program's last connection end before the service goes.
void EndSpeechConnections() {
  WsAsrSetCallback(nullptr);
  if (WsAsrIsConnected()) WsAsrDisconnect();
  WsAsrWaitForConnectionThreads(0, std::chrono::seconds(2));
}

// True when a copy of the program (this tool or the program itself) holds
// the channel: the program here would only hand over to it and end, so the
// tool says so and ends before it changes any setting.
bool AnotherCopyRuns() {
  const std::string channel = CAppConfig::Instance()->GetChannel();
  os::SingleInstanceLock probe(channel);
  return probe.AlreadyExists();  // released here, for the program to take
}

}  // namespace

int main(int argc, char** argv) {
  ShutDownOnEndingSignals();
  const ToolOptions options = TakeToolOptions(argc, argv);
  if (AnotherCopyRuns()) {
    std::fputs(
        "talvex: another copy of the program is running (this tool or the program itself); "
        "end it first\n",
        stderr);
    return 1;
  }

  // Lives until the process ends; the presence scan and the HID transport
  // both see what is plugged into it.
  static testsupport::SimulatedHidBus bus;
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();

  testsupport::FakeSpeechService service;
  service.SetScript(SentenceScript(options.chat));
  if (!service.Start()) {
    std::fputs("talvex: the local speech service could not listen on 127.0.0.1\n", stderr);
    return 1;
  }
  // The maker's API answers the model fetch with the shipped key files. It
  // speaks TLS with the test CA trusted, since the firmware request and the
  // image download take nothing but verified HTTPS.
  static testsupport::TestCa ca;
  static testsupport::TempFolder caFolder;
  static testsupport::TrustedTestCa trust(ca, caFolder / "ca.pem");
  testsupport::FakeMakerApi api(testsupport::FakeMakerApi::Transport::kTls, &ca);
  ServeShippedModels(api);
  if (options.upgrade) {
    api.ServeFile(kDemoImagePath, DemoImageFile(), "application/octet-stream");
  }
  if (!api.Start()) {
    std::fputs("talvex: the local maker API could not listen on 127.0.0.1\n", stderr);
    return 1;
  }
  if (options.upgrade) {
    api.Script("/api/upgrade", testsupport::MakerApiReply::Json(R"({"status":0,"data":{"downloadUrl":")" +
                                                                api.Url(kDemoImagePath) + R"("}})"));
  }
  // The program reads the hosts at each request; the user's own values come
  // back when the tool ends.
  CAppConfig* config = CAppConfig::Instance();
  const std::string userTestHost = config->GetSpeechTestHost();
  config->SetSpeechTestHost(service.Host());
  const std::string userApiTestHost = config->GetApiTestHost();
  const std::string userApiLiveHost = config->GetApiLiveHost();
  config->SetApiTestHost(api.Host());
  config->SetApiLiveHost(api.Host());
  using W = CAppConfig::WebService;
  const std::string userChatHost = config->GetWebService(W::kChatHost);
  const std::string userChatDomain = config->GetWebService(W::kChatDomain);
  static testsupport::TempFolder chromiumHome;
  const std::optional<CefChromiumOptions> chromium =
      options.chat ? testsupport::TestChromium(ca, chromiumHome.path()) : std::nullopt;
  static testsupport::FakeChatSite site(ca);
  if (chromium && site.Start()) {
    config->SetWebService(W::kChatHost, site.Origin().substr(std::string("https://").size()));
    config->SetWebService(W::kChatDomain, "127.0.0.1");
    CefUseChromium(chromium);
    PrintLine("talvex: the chat pages come from a local chat site at " + site.Origin() + " in headless Chromium");
  } else if (options.chat) {
    config->SetWebService(W::kChatHost, "chat.example.com");
    config->SetWebService(W::kChatDomain, "example.com");
    PrintChatPageCalls();
  }

  testsupport::ForeignTextField field(testsupport::ForeignTextField::Threading::OwnThread, L"Notes");
  field.Activate();

  PrintLine("talvex: running against a simulated receiver 3151:50AB and a local speech service at " +
            service.Host() + " and a local maker API at " + api.Host() + "; Ctrl+C stops it");
  PrintLine(
      "talvex: a text field of another application is in the foreground; the voice key is pressed once "
      "the device is ready");
  StopSignal stop;
  std::thread status(PrintStatusEvery, std::ref(stop), std::cref(receiver));
  std::thread watcher(PrintFieldChanges, std::ref(stop), std::ref(field));
  std::thread siteCalls;
  if (chromium) siteCalls = std::thread(PrintSiteCalls, std::ref(stop), std::cref(site));
  std::thread demo = options.upgrade
                         ? std::thread(RunUpgradeDemo, std::ref(stop), std::ref(receiver))
                         : std::thread(RunDemo, std::ref(stop), std::cref(options), std::ref(receiver),
                                       std::ref(service), std::ref(field));

  const int exitCode = wWinMain(argc, argv);

  stop.Raise();
  demo.join();
  watcher.join();
  if (siteCalls.joinable()) siteCalls.join();
  status.join();
  site.Stop();
  EndSpeechConnections();
  config->SetSpeechTestHost(userTestHost);
  config->SetApiTestHost(userApiTestHost);
  config->SetApiLiveHost(userApiLiveHost);
  config->SetWebService(W::kChatHost, userChatHost);
  config->SetWebService(W::kChatDomain, userChatDomain);
  service.Stop();
  api.Stop();
  return exitCode;
}
