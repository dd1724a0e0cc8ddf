// The voice-typing road end to end, in the real program: its entry runs on
// the process's main thread in private folders, with every library as built,
// while the test drives it from another thread. A simulated device appears
// and is identified, the user holds its voice key and speaks, the program
// streams the audio to the fake speech service, and what the service
// recognises is typed and revised in the foreign application that has the
// focus.
//
// The real clock runs throughout: the readers, the connection thread and the
// fake are real threads, so every step waits for its effect with a deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/connection_state.h"
#include "app/window_manager.h"
#include "browser/cef.h"
#include "app/main_wnd.h"
#include "app/program.h"
#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "support/foreign_app.h"
#include "os/audio_capture.h"
#include "os/input.h"
#include "os/single_instance.h"
#include "os/window_system.h"
#include "os/x11_clipboard.h"
#include "os/x11_input_synthesis.h"
#include "os/x11_window_server.h"
#include "program_road.h"
#include "support/fake_chat_page.h"
#include "support/fake_chat_site.h"
#include "support/fake_speech_service.h"
#include "support/installed.h"
#include "support/ima_adpcm_encoder.h"
#include "support/program_run.h"
#include "support/simulated_devices.h"
#include "support/temp_folder.h"
#include "support/test_chromium.h"
#include "support/x11_test_client.h"
#include "voice/speech_service.h"
#include "voice/ws_engine.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::FakeSpeechConnection;
using testsupport::FakeSpeechFrame;
using testsupport::FakeSpeechStep;
using testsupport::SimulatedDevice;

constexpr auto kWait = 10s;

// The command the device-ready handling sends first (the program is in front).
constexpr std::uint8_t kForegroundCommand = 0x67;
// The key chord the mouse types for the program.
constexpr std::uint8_t kKeyChordCommand = 0x20;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWait) {
  return testsupport::WaitUntil(done, limit, 5ms);
}

// One device family on the road.
struct RoadCase {
  const char* name;
  SimulatedDevice& (*add)(testsupport::SimulatedHidBus& bus);
  bool usb;  // a USB receiver: the program hears of it by the device-change notice
  int family;
  std::string mouseType;    // its key configuration is "Mouse/<type>defaultkey.json"
  int firmwareByte;         // TeLink: 0x22 sends plain blocks, 0x23 scrambled ones
  std::size_t reportBytes;  // audio bytes per report: headerless codes (family 2) or one IMA block
  bool adpcmToService;      // family 2 passes its ADPCM on as it came ("format": "adpcm")
  bool scrambled;
  // Reports per full frame: 800 ADPCM bytes (family 2), 1400 samples or more (TeLink).
  int reportsPerFrame;
  bool endOfAudioReport;  // family 2 reports the end of its audio; TeLink ends with the key
  bool mousePastesLast;   // the session end's paste is typed by the mouse (TeLink)
};

SimulatedDevice& AddFamily2Receiver(testsupport::SimulatedHidBus& bus) { return bus.AddFamily2Receiver(); }
SimulatedDevice& AddTeLinkReceiver(testsupport::SimulatedHidBus& bus) { return bus.AddTeLinkReceiver(); }
SimulatedDevice& AddBluetoothMouse(testsupport::SimulatedHidBus& bus) {
  return bus.AddTeLinkBluetoothMouse();
}

const RoadCase kRoadCases[] = {
    {"Family2Receiver", AddFamily2Receiver, true, 2, "50", 0, 50, true, false, 16, true, false},
    // 32-byte blocks of 56 samples: 25 make a frame.
    {"TeLinkReceiver", AddTeLinkReceiver, true, 10, "5", 0x22, 32, false, false, 25, false, true},
    // 100-byte scrambled blocks of 192 samples: 8 make a frame. Type 5: the
    // mouse types "113" and "251" choose the PC microphone instead.
    {"TeLinkBluetoothMouse", AddBluetoothMouse, false, 11, "5", 0x23, 100, false, true, 8, false, true},
};

void PrintTo(const RoadCase& road, std::ostream* out) { *out << road.name; }

int SamplesPerReport(const RoadCase& road) {
  const int bytes = static_cast<int>(road.reportBytes);
  return road.adpcmToService ? 2 * bytes : 2 * (bytes - 4);
}

// Bytes of audio one report puts into the frames: ADPCM as it came, or the
// decoded 16-bit samples.
std::size_t ServiceBytesPerReport(const RoadCase& road) {
  return road.adpcmToService ? road.reportBytes : 2 * static_cast<std::size_t>(SamplesPerReport(road));
}

// Something to say: two tones.
std::int16_t Voice(int n) {
  return static_cast<std::int16_t>(7000 * std::sin(n * 0.045) + 2500 * std::sin(n * 0.31));
}

// What the device streams and what the service must receive of it.
struct RoadAudio {
  std::vector<std::uint8_t> device;  // the reports' audio, one report after the other
  std::string service;               // the frames' audio, concatenated
};

RoadAudio EncodeAudio(const RoadCase& road, int reports) {
  RoadAudio audio;
  testsupport::ImaEncoderState state;
  const int perReport = SamplesPerReport(road);
  for (int r = 0; r < reports; ++r) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(perReport));
    for (int i = 0; i < perReport; ++i) pcm[static_cast<std::size_t>(i)] = Voice(r * perReport + i);
    if (road.adpcmToService) {
      const std::vector<std::uint8_t> codes = testsupport::EncodeImaCodes(state, pcm);
      audio.device.insert(audio.device.end(), codes.begin(), codes.end());
      audio.service.append(codes.begin(), codes.end());
      continue;
    }
    // The encoder's reconstruction is what the program's decoding must give.
    testsupport::ImaEncoderState decoder = state;
    std::vector<std::uint8_t> block = testsupport::EncodeImaBlock(state, pcm);
    if (road.scrambled) testsupport::ScrambleImaBlock(block);
    audio.device.insert(audio.device.end(), block.begin(), block.end());
    for (const std::int16_t sample : pcm) {
      testsupport::ima_detail::EncodeSample(decoder, sample);
      const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(decoder.predictor));
      audio.service.push_back(static_cast<char>(bits & 0xFF));
      audio.service.push_back(static_cast<char>(bits >> 8));
    }
  }
  return audio;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Whether the device was sent the command, in either frame style, since it
// appeared or its writes were last cleared.
bool WasSent(const SimulatedDevice& device, std::uint8_t command) {
  for (const std::vector<std::uint8_t>& frame : device.Frames()) {
    if (frame.size() > 4 && frame[0] == 0x0D && frame[1] == 0xA5 && frame[4] == command) return true;
    if (frame.size() > 3 && frame[0] == 0x0C && frame[1] == 'M' && frame[3] == command) return true;
  }
  return false;
}

// Counts the Backspace presses that reach the desktop, from a low-level
// keyboard hook on a thread of its own.
class BackspaceCounter {
 public:
  BackspaceCounter() {
    std::promise<std::thread::id> started;
    thread_ = std::thread([this, &started] {
      const os::HookHandle hook =
          os::SetLowLevelKeyboardHook([this](int code, os::Wparam message, os::Lparam lParam) {
            const auto* record = reinterpret_cast<const os::KeyboardHookRecord*>(lParam);
            if (code == os::HC_ACTION && message == os::WM_KEYDOWN && record->vkCode == os::VK_BACK)
              ++presses_;
            return os::Lresult{0};
          });
      started.set_value(std::this_thread::get_id());
      os::RunMessageLoop();
      os::UnhookWindowsHookEx(hook);
    });
    threadId_ = started.get_future().get();
  }
  ~BackspaceCounter() {
    os::PostThreadTask(threadId_, [] { os::PostQuitMessage(0); });
    thread_.join();
  }
  BackspaceCounter(const BackspaceCounter&) = delete;
  BackspaceCounter& operator=(const BackspaceCounter&) = delete;

  int Presses() const { return presses_; }

 private:
  std::atomic<int> presses_{0};
  std::thread thread_;
  std::thread::id threadId_;
};

class VoiceRoadTest : public ::testing::TestWithParam<RoadCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Start());
    testsupport::WriteFileBytes(folders_.program() / "custom.ini",
                                "[firstStartup]\r\nisFirst=1\r\n"
                                "[language]\r\nlanguage=ZH_CN\r\n"
                                "[display_language]\r\ndlanguage=ZH_CN\r\n"
                                "[speech_service]\r\ntest_host=" +
                                    fake_.Host() + "\r\n");
    road::Bus();  // before the start-up's presence scan, which would see the machine's devices
    CMainWnd::SetDeviceMonitorEnabled(false);  // the test gives the device-change notice
  }

  void TearDown() override {
    WsAsrSetCallback(nullptr);
    os::testing::SetRuntimeFolderForTesting({});
  }

  // Runs the program's entry on this thread, the process's main thread as in
  // the program, while scenario runs on another; the program ends after it
  // through its normal shut-down, with nothing of the session left running.
  void RunProgram(const std::function<void()>& scenario) {
    road::RunProgram(scenario, [] {
      WsAsrDisconnect();  // what a failed scenario left open
      EXPECT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
    });
  }

  // The device appears; returns once it is identified, its key
  // configuration has loaded and the device-ready handling has run (the
  // speech service's results reach the main window from then on).
  SimulatedDevice& PlugIn(const RoadCase& road) {
    // Configured while away, so a reader probing meanwhile never meets its
    // default state.
    SimulatedDevice& device = road.add(road::Bus());
    device.Vanish();
    device.Configure([&](testsupport::SimulatedDeviceState& s) {
      s.mouseType = std::stoi(road.mouseType);
      if (road.firmwareByte != 0) s.firmwareByte = road.firmwareByte;
      s.audioFormat = 1 << 2;  // TeLink: 16 kHz audio
    });
    device.ComeBack();
    if (road.usb) {
      // The device-change notice brings the receiver in, unless the
      // start-up's own scan (its thread may run late) has already seen it.
      const auto receiverOpen = [] { return CAppConfig::Instance()->m_hidReceiver.IsOpen(); };
      EXPECT_TRUE(WaitUntil([&] { return receiverOpen() || !IsReceiverReaderRunning(); }));
      if (!receiverOpen()) os::PostMessageW(FindMainWindow(), os::WM_DEVICECHANGE, 0, 0);
    }
    // Family 2 and the Bluetooth mouse are reported ready once before their
    // configuration loads, and again after it; the TeLink receiver only after.
    // Until the device's type is read the default type's configuration is
    // loaded, so the wait is for the device's own.
    const std::wstring type = AnsiToWide(road.mouseType);
    EXPECT_TRUE(WaitUntil(
        [&] {
          CModelConfig* model = CModelConfig::Instance();
          return model->HasKeys() && model->GetProduct().type == type && WasSent(device, kForegroundCommand);
        },
        30s))
        << "no key configuration of the device's type, or no device-ready handling (type \""
        << WideStringToUtf8(CModelConfig::Instance()->GetProduct().type) << "\")";
    EXPECT_TRUE(os::WaitForThreadToHandlePosts(os::GetWindowThread(FindMainWindow()), kWait));
    device.ClearWrites();
    return device;
  }

  // Plays a reply of the service and waits until the field shows text.
  void Reply(testsupport::ForeignTextField& field, const std::string& type, const std::string& text,
             const std::wstring& fieldText) {
    fake_.Play(0, FakeSpeechStep().Reply(200, type, text));
    EXPECT_TRUE(WaitUntil([&] { return field.Text() == fieldText; }))
        << "after " << type << " \"" << text << "\" the field holds \"" << WideStringToUtf8(field.Text())
        << "\"";
  }

  static bool VoiceIdle() { return CAppConfig::Instance()->m_voiceIdle.load() == 1; }

  // The scenario, on the driver thread: the device appears, the voice key is
  // held while the user speaks, the service answers.
  void HoldTheVoiceKeyAndSpeak(const RoadCase& road);

  const testsupport::PrivateProgramFolders folders_{TALVEX_SKIN_ZIP, TALVEX_DEFAULT_KEY_DIR};
  testsupport::FakeSpeechService fake_;
};

TEST_P(VoiceRoadTest, AHeldVoiceKeyIsStreamedRecognisedAndTypedWithItsRevisions) {
  RunProgram([this] { HoldTheVoiceKeyAndSpeak(GetParam()); });
}

void VoiceRoadTest::HoldTheVoiceKeyAndSpeak(const RoadCase& road) {
  SimulatedDevice& device = PlugIn(road);
  CAppConfig* config = CAppConfig::Instance();
  CModelConfig* model = CModelConfig::Instance();
  ASSERT_EQ(config->m_deviceFamily.load(), road.family);
  EXPECT_EQ(config->GetMouseType(), road.mouseType);
  EXPECT_EQ(model->GetProduct().type, AnsiToWide(road.mouseType)) << "the shipped default file";
  EXPECT_EQ(model->GetKeyAction(L"voice_key", L"lk"), L"Action_VI");  // held: voice typing
  ASSERT_EQ(config->GetAsrBackendKind(), kAsrBackendDeviceStream) << "device audio, not the PC microphone";

  testsupport::ForeignTextField field;
  field.Activate();
  BackspaceCounter backspaces;
  const std::size_t fullFrames = 3;
  const std::size_t restReports = static_cast<std::size_t>(road.reportsPerFrame) / 3;
  const std::size_t reports = fullFrames * static_cast<std::size_t>(road.reportsPerFrame) + restReports;
  const RoadAudio audio = EncodeAudio(road, static_cast<int>(reports));
  const std::size_t firstPart = 2 * static_cast<std::size_t>(road.reportsPerFrame) * road.reportBytes;

  // Key down: the connection opens and the session starts.
  device.PressKey(testsupport::kVoiceKeyHeldCode);
  ASSERT_TRUE(WaitUntil(WsAsrIsConnected)) << "no connection to the speech service";
  ASSERT_TRUE(WaitUntil([] { return !VoiceIdle(); })) << "no session";

  // Speaking; the service answers while the key is held.
  device.StreamAudio(Slice(audio.device, 0, firstPart));
  ASSERT_TRUE(fake_.WaitForFrames(0, 2, kWait));
  Reply(field, "MID", "你好世界", L"你好世界");
  EXPECT_EQ(backspaces.Presses(), 0);
  Reply(field, "MID", "你好时间", L"你好时间");
  EXPECT_EQ(backspaces.Presses(), 2) << "only the changed tail is deleted";

  // The rest, then key up: the last frame carries what is left.
  device.StreamAudio(Slice(audio.device, firstPart, audio.device.size() - firstPart));
  device.PressKey(testsupport::kVoiceKeyLetGoCode);
  if (road.endOfAudioReport) device.EndAudio();
  ASSERT_TRUE(fake_.WaitForEndFrame(0, kWait)) << "no last frame";
  ASSERT_TRUE(WaitUntil(VoiceIdle)) << "the key release was not handled";

  // The sentence end comes with a blank after it; the last result is typed
  // after the sentence (on the TeLink families the mouse types its paste).
  Reply(field, "FIN", "你好时间。", L"你好时间。 ");
  Reply(field, "LAST", "再见。", L"你好时间。 再见。");
  EXPECT_EQ(backspaces.Presses(), 2);
  EXPECT_EQ(WasSent(device, kKeyChordCommand), road.mousePastesLast);
  ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
  ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
  ASSERT_TRUE(field.WaitIdle());
  EXPECT_EQ(WideStringToUtf8(field.Text()), "你好时间。 再见。");
  EXPECT_TRUE(config->m_sessionEnded.load());
  EXPECT_FALSE(WsAsrIsConnected());

  // One connection for the utterance, closed by the program after the last result.
  ASSERT_EQ(fake_.ConnectionCount(), 1u);
  const FakeSpeechConnection connection = fake_.Connection(0);
  EXPECT_EQ(connection.resource, "/ws?region=in");
  EXPECT_FALSE(connection.closedByService);
  EXPECT_EQ(connection.clientCloseCode, 1000);

  // The first frame starts the utterance, the last one ends it, and between
  // them the audio arrives whole and in order.
  const std::vector<FakeSpeechFrame>& frames = connection.frames;
  ASSERT_EQ(frames.size(), fullFrames + 1);
  const std::string clientId = frames[0].clientId;
  EXPECT_EQ(clientId.size(), 36u);
  const std::optional<std::string> format =
      road.adpcmToService ? std::optional<std::string>("adpcm") : std::nullopt;
  const std::size_t frameBytes = static_cast<std::size_t>(road.reportsPerFrame) * ServiceBytesPerReport(road);
  std::string received;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const FakeSpeechFrame& frame = frames[i];
    const bool last = i + 1 == frames.size();
    EXPECT_TRUE(frame.parsed);
    EXPECT_EQ(frame.start, i == 0);
    EXPECT_EQ(frame.end, last);
    EXPECT_EQ(frame.clientId, clientId);
    EXPECT_EQ(frame.format, format);
    EXPECT_EQ(frame.rate, std::nullopt);
    EXPECT_EQ(frame.language, "ZH_CN");
    EXPECT_EQ(frame.serialNo, WideToAnsi(config->GetSn()));
    EXPECT_EQ(frame.content.size(), last ? restReports * ServiceBytesPerReport(road) : frameBytes);
    received += frame.content;
  }
  EXPECT_TRUE(received == audio.service)
      << "the audio arrived changed (" << received.size() << " of " << audio.service.size() << " bytes)";
}

// On an X11 desktop (an Xvfb of the test's own): the same road types and
// revises the text in the focused X11 client through XTest, and the paste
// of the session's end goes through the CLIPBOARD selection.
TEST_F(VoiceRoadTest, OnAnX11DesktopTheFocusedClientsFieldIsTypedAndRevised) {
  testsupport::PrivateXServer server;
  if (server.Display() == nullptr) GTEST_SKIP() << "Xvfb (Debian package xvfb) is not installed";
  auto synthesizer = os::X11InputSynthesizer::Connect(server.Display());
  auto windows = os::X11WindowServer::Connect(server.Display());
  auto clipboard = os::X11Clipboard::Connect(server.Display());
  ASSERT_TRUE(synthesizer && windows && clipboard);
  testsupport::Installed<os::IInputSynthesizer> typing(os::InstallInputSynthesizer, synthesizer.get());
  testsupport::Installed<os::IWindowServer> desktop(os::InstallWindowServer, windows.get());
  testsupport::Installed<os::IClipboard> selection(os::InstallClipboard, clipboard.get());
  const RoadCase& road = kRoadCases[0];  // the family-2 receiver: its pastes are made with keys
  RunProgram([&] {
    SimulatedDevice& device = PlugIn(road);
    testsupport::X11TestClient client(server.Display(), "Notes");
    client.Focus();
    const auto reply = [&](const std::string& type, const std::string& text, const std::wstring& fieldText) {
      fake_.Play(0, FakeSpeechStep().Reply(200, type, text));
      EXPECT_TRUE(client.WaitForText(fieldText, kWait))
          << "after " << type << " \"" << text << "\" the field holds \"" << WideStringToUtf8(client.Text()) << "\"";
    };
    const RoadAudio audio = EncodeAudio(road, 3 * road.reportsPerFrame);
    device.PressKey(testsupport::kVoiceKeyHeldCode);
    ASSERT_TRUE(WaitUntil(WsAsrIsConnected)) << "no connection to the speech service";
    ASSERT_TRUE(WaitUntil([] { return !VoiceIdle(); })) << "no session";
    device.StreamAudio(audio.device);
    ASSERT_TRUE(fake_.WaitForFrames(0, 2, kWait));
    reply("MID", "你好世界", L"你好世界");
    reply("MID", "你好时间", L"你好时间");
    device.PressKey(testsupport::kVoiceKeyLetGoCode);
    device.EndAudio();
    ASSERT_TRUE(fake_.WaitForEndFrame(0, kWait)) << "no last frame";
    ASSERT_TRUE(WaitUntil(VoiceIdle)) << "the key release was not handled";
    reply("FIN", "你好时间。", L"你好时间。 ");
    reply("LAST", "再见。", L"你好时间。 再见。");  // pasted: Ctrl+V and the CLIPBOARD selection
    ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
    ASSERT_TRUE(WsAsrWaitForConnectionThreads(0, kWait));
  });
}

// A service that floods the program with partial results, the last one
// long: only the newest is typed, and a shut-down while it is being typed
// (20 ms a character, 82 s in all) ends the program at once.
// Under ThreadSanitizer every reply costs about ten times as much on its way
// through the fake and the client, so the flood is smaller there; typed one
// by one, even that many partials would take minutes.
#if defined(__SANITIZE_THREAD__)
constexpr int kFloodReplies = 2000;
#else
constexpr int kFloodReplies = 20000;
#endif

TEST_P(VoiceRoadTest, AFloodOfPartialsTypesTheNewestAndAShutDownEndsItsTyping) {
  std::wstring longText(4095, L'字');
  std::chrono::steady_clock::time_point typing;
  RunProgram([&] {
    SimulatedDevice& device = PlugIn(GetParam());
    testsupport::ForeignTextField field;
    field.Activate();
    device.PressKey(testsupport::kVoiceKeyHeldCode);
    ASSERT_TRUE(WaitUntil(WsAsrIsConnected)) << "no connection to the speech service";
    ASSERT_TRUE(WaitUntil([] { return !VoiceIdle(); })) << "no session";
    for (int i = 1; i <= kFloodReplies; ++i) fake_.Play(0, FakeSpeechStep().Reply(200, "MID", std::to_string(i)));
    Reply(field, "MID", "你好", L"你好");
    fake_.Play(0, FakeSpeechStep().Reply(200, "MID", WideStringToUtf8(longText)));
    EXPECT_TRUE(WaitUntil([&] { return field.Text().starts_with(L"字字字字字"); }));
    typing = std::chrono::steady_clock::now();
  });
  EXPECT_LT(std::chrono::steady_clock::now() - typing, 5s) << "the shut-down waited for the typing";
}

// The Bluetooth mouse of type 113 records with the PC's microphone: the
// voice key starts the PC-microphone engine, which streams 16 kHz PCM in
// 1,280-byte frames and ends with one empty last frame.
const RoadCase kPcMicrophoneRoad = {"PcMicrophone", AddBluetoothMouse, false, 11, "113", 0x23, 100, false, true, 8,
                                    false, true};

// Something said into the PC's microphone: a ramp of samples, so that every
// stretch of the stream is recognisable.
std::vector<char> SpokenIntoThePc(int samples) {
  std::vector<char> pcm;
  for (int i = 0; i < samples; ++i) {
    pcm.push_back(static_cast<char>(i & 0xFF));
    pcm.push_back(static_cast<char>((i >> 8) & 0x7F));
  }
  return pcm;
}

TEST_F(VoiceRoadTest, ThePcMicrophoneIsRecordedStreamedAndTyped) {
  os::InProcessAudioCapture capture;
  const std::vector<char> spoken = SpokenIntoThePc(16000 * 30);
  capture.AddMicrophone({L"pc-mic", L"Microphone (Built-in)", spoken, false, false, false});
  testsupport::Installed<os::IAudioCapture> captureGuard(os::InstallAudioCapture, &capture);
  RunProgram([&] {
    SimulatedDevice& device = PlugIn(kPcMicrophoneRoad);
    CAppConfig* config = CAppConfig::Instance();
    ASSERT_TRUE(WaitUntil([&] { return config->GetAsrBackendKind() == kAsrBackendLocalMic; }))
        << "type 113 did not choose the PC microphone";
    ASSERT_TRUE(WaitUntil([&] { return WsAsrIsMicrophoneReady() && config->GetMicState() == "1"; }))
        << "the PC microphone did not open";

    testsupport::ForeignTextField field;
    field.Activate();
    device.PressKey(testsupport::kVoiceKeyHeldCode);
    ASSERT_TRUE(WaitUntil(WsAsrIsConnected)) << "no connection to the speech service";
    ASSERT_TRUE(fake_.WaitForFrames(0, 3, kWait));
    Reply(field, "MID", "你好", L"你好");
    device.PressKey(testsupport::kVoiceKeyLetGoCode);
    ASSERT_TRUE(fake_.WaitForEndFrame(0, kWait)) << "no last frame";
    ASSERT_TRUE(WaitUntil(VoiceIdle)) << "the key release was not handled";
    Reply(field, "FIN", "你好。", L"你好。 ");
    Reply(field, "LAST", "再见。", L"你好。 再见。");
    ASSERT_TRUE(fake_.WaitForClosed(0, kWait));
    ASSERT_TRUE(field.WaitIdle());
    EXPECT_EQ(WideStringToUtf8(field.Text()), "你好。 再见。");

    const FakeSpeechConnection connection = fake_.Connection(0);
    const std::vector<FakeSpeechFrame>& frames = connection.frames;
    ASSERT_GE(frames.size(), 4u);
    std::string received;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      const bool last = i + 1 == frames.size();
      EXPECT_EQ(frames[i].start, i == 0);
      EXPECT_EQ(frames[i].end, last);
      EXPECT_EQ(frames[i].content.size(), last ? 0u : 1280u);
      EXPECT_EQ(frames[i].format, std::nullopt) << "PCM: no format member";
      EXPECT_EQ(frames[i].rate, std::nullopt);
      received += frames[i].content;
    }
    // The microphone's audio, whole and in order from where the opening found it.
    const std::string all(spoken.begin(), spoken.end());
    const std::size_t at = all.find(received.substr(0, 1280));
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(all.compare(at, received.size(), received) == 0) << "the recording arrived changed";
  });
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, VoiceRoadTest, ::testing::ValuesIn(kRoadCases),
                         [](const ::testing::TestParamInfo<RoadCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

// The AI-chat voice mode: the voice key of a family-2 receiver assigned to
// the AI chat, the chat window on the recording browser engine and the fake
// chat page running its scripts. Partial results go into the page's input
// box, the final one is sent from it, each text exactly as recognised.
class ChatRoadTest : public VoiceRoadTest {
 protected:
  void SetUp() override {
    VoiceRoadTest::SetUp();
    const fs::path keys = folders_.program() / "Mouse" / "50defaultkey.json";
    std::string text = testsupport::ReadFileBytes(keys);
    for (std::size_t at = text.find("\"Action_VI\""); at != std::string::npos; at = text.find("\"Action_VI\"", at)) {
      text.replace(at, 11, "\"Action_GPT\"");
    }
    testsupport::WriteFileBytes(keys, text);
    const fs::path ini = folders_.program() / "custom.ini";
    testsupport::WriteFileBytes(ini, testsupport::ReadFileBytes(ini) + "[web_services]\r\n" + ChatSettings());
    cef_testing::SetScriptRunner([this](CefRefPtr<CefFrame> frame, const std::string& script) {
      if (frame->IsMain()) page_.Run(script);
    });
  }

  // The chat pages' host and domain in the web-services settings.
  virtual std::string ChatSettings() { return "chat_host=chat.example.com\r\nchat_domain=example.com\r\n"; }
  // The calls the chat page received so far.
  virtual std::vector<testsupport::PageCall> PageCalls() { return page_.Calls(); }

  // Waits for the page to receive the call; on failure says what it got.
  ::testing::AssertionResult PageGot(const testsupport::PageCall& call) {
    if (WaitUntil([&] {
          const auto calls = PageCalls();
          return std::find(calls.begin(), calls.end(), call) != calls.end();
        })) {
      return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const auto& got : PageCalls()) {
      failure << got.function << "(";
      for (const auto& argument : got.arguments) failure << WideStringToUtf8(argument) << ", ";
      failure << ") ";
    }
    return failure;
  }

  testsupport::DuktapePage page_;
};

TEST_F(ChatRoadTest, SpeechInTheAiChatModeReachesTheChatPageUnchanged) {
  const RoadCase& road = kRoadCases[0];
  RunProgram([&] {
    SimulatedDevice& device = PlugIn(road);
    ASSERT_EQ(CModelConfig::Instance()->GetKeyAction(L"voice_key", L"lk"), L"Action_GPT");
    ASSERT_EQ(CWindowManager::GetInstance()->GetChatTab(), 0) << "no chat window";
    const RoadAudio audio = EncodeAudio(road, 2 * road.reportsPerFrame);

    device.PressKey(testsupport::kVoiceKeyHeldCode);
    ASSERT_TRUE(WaitUntil(WsAsrIsConnected)) << "no connection to the speech service";
    device.StreamAudio(audio.device);
    ASSERT_TRUE(fake_.WaitForFrames(0, 1, kWait));
    fake_.Play(0, FakeSpeechStep().Reply(200, "MID", "你好'世界\\"));
    EXPECT_TRUE(PageGot({"handlInputValue", {L"你好'世界\\", L"1"}})) << "the partial result is not in the box";

    device.PressKey(testsupport::kVoiceKeyLetGoCode);
    device.EndAudio();
    ASSERT_TRUE(fake_.WaitForEndFrame(0, kWait)) << "no last frame";
    // The sentence end goes into the box with its blank; the session's last
    // result is put in and sent.
    fake_.Play(0, FakeSpeechStep().Reply(200, "FIN", "你好'世界\\。"));
    EXPECT_TRUE(PageGot({"handlInputValue", {L"你好'世界\\。 ", L"1"}}));
    fake_.Play(0, FakeSpeechStep().Reply(200, "LAST", "\"再见\"\n"));
    EXPECT_TRUE(PageGot({"handlInputValue", {L"\"再见\"\n", L"2"}})) << "the text was not sent";
    EXPECT_TRUE(os::IsWindowVisible(os::FindWindowW(L"ChatCefWnd", L"NorbrookChat")));
    EXPECT_EQ(page_.Failures(), 0);
  });
}

// The same road through headless Chromium against the fake chat site on
// loopback: the chat window's scripts reach the site's page, which reports
// each call back to the site.
class ChromiumChatRoadTest : public ChatRoadTest {
 protected:
  void SetUp() override {
    chromium_ = testsupport::TestChromium(ca_, home_.path());
    if (!chromium_) GTEST_SKIP() << "chromium-headless-shell is not installed";
    ASSERT_TRUE(site_.Start());
    ChatRoadTest::SetUp();
    CefUseChromium(chromium_);
  }
  void TearDown() override {
    CefUseChromium(std::nullopt);
    ChatRoadTest::TearDown();
  }
  std::string ChatSettings() override {
    const std::string host = site_.Origin().substr(std::string("https://").size());
    return "chat_host=" + host + "\r\nchat_domain=127.0.0.1\r\n";
  }
  std::vector<testsupport::PageCall> PageCalls() override { return site_.Calls(); }

  testsupport::TestCa ca_;
  testsupport::TempFolder home_;
  testsupport::FakeChatSite site_{ca_};
  std::optional<CefChromiumOptions> chromium_;
};

TEST_F(ChromiumChatRoadTest, SpokenAndTypedTextReachTheChatPageUnchanged) {
  const RoadCase& road = kRoadCases[0];
  RunProgram([&] {
    SimulatedDevice& device = PlugIn(road);
    const RoadAudio audio = EncodeAudio(road, 2 * road.reportsPerFrame);
    device.PressKey(testsupport::kVoiceKeyHeldCode);
    ASSERT_TRUE(WaitUntil(WsAsrIsConnected)) << "no connection to the speech service";
    device.StreamAudio(audio.device);
    ASSERT_TRUE(fake_.WaitForFrames(0, 1, kWait));
    fake_.Play(0, FakeSpeechStep().Reply(200, "MID", "你好'世界\\\u2028"));
    EXPECT_TRUE(PageGot({"handlInputValue", {L"你好'世界\\\u2028", L"1"}})) << "the partial result is not in the box";
    device.PressKey(testsupport::kVoiceKeyLetGoCode);
    device.EndAudio();
    ASSERT_TRUE(fake_.WaitForEndFrame(0, kWait)) << "no last frame";
    fake_.Play(0, FakeSpeechStep().Reply(200, "LAST", "\"再见\"\n"));
    EXPECT_TRUE(PageGot({"handlInputValue", {L"\"再见\"\n", L"2"}})) << "the text was not sent";

    // Typed text goes the same way.
    os::PostThreadTask(os::GetWindowThread(FindMainWindow()),
                       [] { CWindowManager::GetInstance()->SendChatText(L"typed </script> \\' text", true); });
    EXPECT_TRUE(PageGot({"handlInputValue", {L"typed </script> \\' text", L"2"}}));
  });
}
