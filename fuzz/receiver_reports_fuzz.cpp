// Feeds sequences of arbitrary input reports to the receiver's reply
// handlers, the key dispatch and the press rules, routed as the receiver
// reader routes them for each receiver kind, and checks what must hold:
// nothing crashes, texts the replies store stay plain settings, and what a
// sequence leaves behind is bounded.
//
// Nothing real is reached: the HID backend lists no device, the handlers'
// pauses take no time, there is no main window,
// the key configuration assigns only actions that post messages or press
// keys in the in-process input stand-in, and every speech engine the
// replies may choose is the PC-microphone engine, which opens no connection.
// The settings the handlers write go to the one custom.ini of the run's
// folder.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/device_replies.h"
#include "device/hid_backend.h"
#include "device/press_rules.h"
#include "device/receiver_reader.h"
#include "device/report_dispatch.h"
#include "fuzz_input.h"
#include "os/clock.h"
#include "os/paths.h"

using fuzzing::Check;

namespace {

class NoDevices final : public IHidBackend {
 public:
  std::vector<HidBackendRecord> Enumerate(std::uint16_t, std::uint16_t) override { return {}; }
  std::unique_ptr<HidConnection> OpenPath(const std::string&) override { return nullptr; }
};

// Time moves only by the pauses the code takes, which return at once; only
// the reader threads (not started here) and the timers (no loop runs) would
// read it otherwise.
class PauseFreeClock final : public os::IClock {
 public:
  std::int64_t NowMs() override { return nowMs_.load(); }
  std::int64_t UnixSeconds() override { return 1'700'000'000 + nowMs_.load() / 1000; }
  void Sleep(os::Milliseconds duration) override { nowMs_ += duration.count(); }

 private:
  std::atomic<std::int64_t> nowMs_{0};
};

// Every key and press kind with an action that stays inside the process.
constexpr std::string_view kKeyConfiguration = R"({"status":0,"data":{"name":"fuzz",
  "languages":[{"code":"EN_US","name":"English"}],
  "keyInfos":[
   {"key":"voice_key","childs":[
     {"operation":"sk","childs":[{"cmd":"Action_VI","first":1}]},
     {"operation":"lk","childs":[{"cmd":"Action_VI_VT","first":1}]},
     {"operation":"dk","childs":[{"cmd":"Action_VI_VT_CHANGE","first":1}]}]},
   {"key":"search_key","childs":[
     {"operation":"sk","childs":[{"cmd":"Action_VS","first":1}]},
     {"operation":"lk","childs":[{"cmd":"DEL_OPT","first":1}]},
     {"operation":"dk","childs":[{"cmd":"Action_VI_VT","first":1}]}]},
   {"key":"M_key","childs":[
     {"operation":"sk","childs":[{"cmd":"Action_ENTER","first":1}]},
     {"operation":"lk","childs":[{"cmd":"Action_ST","first":1}]}]},
   {"key":"translate_key","childs":[
     {"operation":"sk","childs":[{"cmd":"Action_VT","first":1}]},
     {"operation":"lk","childs":[{"cmd":"Action_SK","attr0":"ctrl+c","first":1}]}]},
   {"key":"AI_key","childs":[
     {"operation":"sk","childs":[{"cmd":"Action_GPT","first":1}]},
     {"operation":"lk","childs":[{"cmd":"Action_NO","first":1}]}]}]}})";

ReplyContext MakeContext(DeviceFamily teLinkFamily) {
  ReplyContext context;
  for (const auto& [id, name] : CAppConfig::Instance()->GetRecognitionEngineNames()) {
    (void)name;
    context.engineNames[id] = kLocalMicEngineName;
  }
  context.teLinkFamily = teLinkFamily;
  return context;
}

// What the replies may store; each is checked after every report.
void CheckPlainSetting(const std::wstring& value, std::size_t maxChars) {
  Check(value.size() <= maxChars);
  for (wchar_t c : value) Check(c >= 0x20 && c <= 0x7E);
}

void CheckSettings() {
  CAppConfig& config = *CAppConfig::Instance();
  CheckPlainSetting(config.GetSn(), 64);
  CheckPlainSetting(config.GetVid(), 8);
  CheckPlainSetting(config.GetPid(), 8);
  CheckPlainSetting(config.GetFirmwareVersion(), 8);
  const std::string mouseType = config.GetMouseType();
  CheckPlainSetting(std::wstring(mouseType.begin(), mouseType.end()), 8);
}

// As the receiver reader hands a report on, minus audio (a target of its own).
void Route(ReceiverKind kind, const ReportBuffer& report, int readLength, ReplyContext& context) {
  switch (kind) {
    case ReceiverKind::Family2:
      if (ClassifyReceiverReport(report) == Family2Report::Command &&
          !HandleReceiverReplyCode(report, context)) {
        DispatchReceiverCode(context.mainWindow, ReceiverKind::Family2, report[3]);
      }
      UpgradeReplyActionFor(report);
      break;
    case ReceiverKind::TeLink:
      if (ClassifyTeLinkReport(report, readLength) == TeLinkReport::Frame) HandleTeLinkFrame(report, context);
      break;
    case ReceiverKind::Receiver8373:
      DispatchReceiverCode(context.mainWindow, ReceiverKind::Receiver8373, report[2]);
      break;
  }
}

// The settings the handlers and the press rules read, as they stood before
// the first input; each input starts from them. A stored setting is written
// back only when an input changed it, so most inputs write nothing.
struct SteeringState {
  std::string engine, mouseType, token;
  std::wstring sn, vid, pid, firmware;

  static SteeringState Take() {
    CAppConfig& config = *CAppConfig::Instance();
    return {config.GetRecognitionEngine(), config.GetMouseType(), config.GetToken(),
            config.GetSn(),                config.GetVid(),       config.GetPid(),
            config.GetFirmwareVersion()};
  }

  void Restore() const {
    CAppConfig& config = *CAppConfig::Instance();
    const SteeringState now = Take();
    if (now.engine != engine) config.SetRecognitionEngine(engine);
    if (now.mouseType != mouseType) config.SetMouseType(mouseType);
    if (now.token != token) config.SetToken(token);
    if (now.sn != sn) config.SetSn(sn);
    if (now.vid != vid) config.SetVid(vid);
    if (now.pid != pid) config.SetPid(pid);
    if (now.firmware != firmware) config.SetFirmwareVersion(firmware);
    config.m_deviceFamily = FamilyDisconnected;
    config.m_deviceConnected = false;
    config.m_modelIndex = 0;
    config.m_sessionEnded = true;
    config.m_voiceKeyStyle = 0;
    config.m_cycleMode = 0;
  }
};

const SteeringState* steering = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static NoDevices noDevices;
  InstallHidBackend(&noDevices);
  static PauseFreeClock clock;
  os::InstallClock(&clock);
  os::SetProgramFolderForTesting(fuzzing::RunFolder());
  CAppConfig& config = *CAppConfig::Instance();
  config.SetRecognitionEngine(kLocalMicEngineName);
  config.SetMouseType("50");
  config.SetPid(L"50AB");
  config.SetVid(L"3151");
  Check(CModelConfig::Instance()->LoadDocument(kKeyConfiguration, "50"));
  static const SteeringState state = SteeringState::Take();
  steering = &state;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CAppConfig& config = *CAppConfig::Instance();
  steering->Restore();
  CModelConfig& model = *CModelConfig::Instance();
  if (!model.HasKeys()) Check(model.LoadDocument(kKeyConfiguration, "50"));

  fuzzing::Input input(data, size);
  config.m_voiceIdle = input.Byte() & 1;  // 0: a session runs
  ReplyContext context = MakeContext((input.Byte() & 1) != 0 ? FamilyTeLinkBluetooth : FamilyTeLinkReceiver);
  for (int reports = 0; reports < 16 && !input.empty(); ++reports) {
    const std::uint8_t head = input.Byte();
    const std::string_view bytes = input.Bytes(input.Byte());
    auto report = std::make_unique<ReportBuffer>();
    report->fill(0);
    if (!bytes.empty()) std::memcpy(report->data(), bytes.data(), bytes.size());
    const int readLength = static_cast<int>(bytes.size());
    switch (head % 5) {
      case 0: Route(ReceiverKind::Family2, *report, readLength, context); break;
      case 1: Route(ReceiverKind::TeLink, *report, readLength, context); break;
      case 2: Route(ReceiverKind::Receiver8373, *report, readLength, context); break;
      case 3: DispatchTeLinkKeyEvent(context.mainWindow, (*report)[0], (*report)[1], (*report)[2]); break;
      case 4: {
        // A press event of any key name, as the rules take it.
        const std::wstring key(bytes.begin(), bytes.end());
        const auto event = static_cast<PressEvent>(head / 5 % 4);
        const auto source = (head & 0x40) != 0 ? PressSource::Code : PressSource::KeyEventFrame;
        const auto receiver = static_cast<ReceiverKind>(head / 20 % 3);
        HandlePressEvent(key, event, source, receiver);
        break;
      }
    }
    CheckSettings();
  }
  return 0;
}
