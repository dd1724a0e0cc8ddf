#include "support/simulated_devices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <mutex>
#include <thread>

#include "device/hid_backend.h"
#include "os/input.h"

namespace testsupport {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kM = 'M';
constexpr std::uint8_t kL = 'L';

std::size_t InputReportLength(SimulatedKind kind) {
  switch (kind) {
    case SimulatedKind::TeLinkReceiver:
      return 128;
    case SimulatedKind::TeLinkBluetoothMouse:
      return 256;
    default:
      return 64;
  }
}

bool SpeaksTeLink(SimulatedKind kind) {
  return kind == SimulatedKind::TeLinkReceiver || kind == SimulatedKind::TeLinkBluetoothMouse;
}

std::string HexId(std::uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", id);
  return text;
}

std::string CollectionPath(std::uint16_t vendorId, std::uint16_t productId, const SimulatedCollection& c,
                           int instance) {
  // Windows-style interface path in lower case, as the platform reports it.
  char text[96];
  std::snprintf(text, sizeof text, "sim#vid_%04x&pid_%04x&mi_%02x", vendorId, productId, c.interfaceNumber);
  std::string path = text;
  if (c.collectionNumber >= 0) {
    std::snprintf(text, sizeof text, "&col%02x", c.collectionNumber);
    path += text;
  }
  return path + "#" + std::to_string(instance);
}

void PutText(Bytes& report, std::size_t at, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width && i < text.size() && at + i < report.size(); ++i)
    report[at + i] = static_cast<std::uint8_t>(text[i]);
}

std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// ---- replies, as the devices build them ------------------------------------------

Bytes Family2Frame(std::uint8_t code) {
  Bytes report(64, 0);
  report[0] = 0x0D;
  report[1] = 0x5A;
  report[2] = kM;
  report[3] = code;
  return report;
}

Bytes Family2InfoReply(const SimulatedDeviceState& s, bool pid20AB) {
  Bytes report = Family2Frame(0x61);
  PutText(report, 5, s.serial, 30);
  if (pid20AB) {
    report[35] = Byte(s.mouseType);
    PutText(report, 36, s.firmware, 6);
    return report;
  }
  PutText(report, 12, s.pidText, 4);
  PutText(report, 16, s.vidText, 4);
  report[40] = s.microphoneOn ? 1 : 0;
  report[41] = Byte(s.modelCode);
  report[42] = Byte(s.dpi);
  report[43] = Byte(s.mouseType);
  report[44] = Byte(s.battery);
  PutText(report, 46, s.firmware, 5);
  return report;
}

Bytes Family2LinkReply(bool linked) {
  Bytes report = Family2Frame(0x69);
  report[4] = linked ? 0 : 1;
  return report;
}

Bytes Family2LightingReply(std::uint8_t command, int value) {
  Bytes report = Family2Frame(command);
  report[5] = Byte(value);
  return report;
}

Bytes TeLinkFrame(std::uint8_t command, std::initializer_list<std::uint8_t> payload) {
  Bytes report(64, 0);
  report[0] = 0x0C;
  report[1] = kM;
  report[2] = Byte(4 + static_cast<int>(payload.size()));
  report[3] = command;
  std::size_t at = 4;
  for (std::uint8_t byte : payload) report[at++] = byte;
  report[at] = kL;
  return report;
}

Bytes TeLinkInfoReply(const SimulatedDeviceState& s) {
  Bytes report = TeLinkFrame(0x61, {});
  report[2] = 4 + 17;
  PutText(report, 4, s.serial, 2);
  std::copy(s.serialBytes.begin(), s.serialBytes.end(), report.begin() + 6);
  report[14] = Byte(s.audioFormat);
  report[15] = Byte(s.modelCode);
  report[16] = Byte(s.dpi);
  report[17] = Byte(s.mouseType);
  report[18] = Byte(s.battery);
  report[19] = Byte(s.firmwareByte);
  report[20] = Byte(s.extendedTypeHigh);
  report[21] = kL;
  return report;
}

std::uint8_t RateCode(int index) { return index >= 0 && index <= 3 ? Byte(8 >> index) : 0; }

Bytes TeLinkStateReply(const SimulatedDeviceState& s) {
  return TeLinkFrame(0x69, {Byte(s.mouseLinked ? 0 : 1), Byte(s.battery), RateCode(s.reportRateIndex),
                            Byte(s.lightingEffects ? 1 : 0), Byte(s.lightFunctionOn ? 1 : 0)});
}

Bytes TeLinkMouseNotLinked() {
  Bytes report(64, 0);
  report[0] = 0x0C;
  report[1] = kM;
  return report;
}

Bytes SpeechChipFrame(std::uint8_t step, const std::string& data) {
  Bytes report(64, 0);
  report[0] = 0x0C;
  report[1] = 'N';
  report[2] = step;
  const std::size_t count = std::min<std::size_t>(data.size(), report.size() - 4);
  report[3] = Byte(static_cast<int>(count));
  PutText(report, 4, data, count);
  return report;
}

}  // namespace

std::vector<unsigned> ChordVirtualKeys(std::uint8_t modifier, std::uint8_t usage) {
  static constexpr unsigned kModifierKeys[8] = {os::VK_LCONTROL, os::VK_LSHIFT, os::VK_LMENU, os::VK_LWIN,
                                                os::VK_RCONTROL, os::VK_RSHIFT, os::VK_RMENU, os::VK_RWIN};
  unsigned key = 0;
  if (usage >= 0x04 && usage <= 0x1D)
    key = 'A' + (usage - 0x04);
  else if (usage >= 0x1E && usage <= 0x26)
    key = '1' + (usage - 0x1E);
  else if (usage == 0x27)
    key = '0';
  else if (usage >= 0x3A && usage <= 0x45)
    key = os::VK_F1 + (usage - 0x3A);
  else {
    switch (usage) {
      case 0x28:
        key = os::VK_RETURN;
        break;
      case 0x29:
        key = os::VK_ESCAPE;
        break;
      case 0x2A:
        key = os::VK_BACK;
        break;
      case 0x2B:
        key = os::VK_TAB;
        break;
      case 0x2C:
        key = os::VK_SPACE;
        break;
      case 0x49:
        key = os::VK_INSERT;
        break;
      case 0x4A:
        key = os::VK_HOME;
        break;
      case 0x4B:
        key = os::VK_PRIOR;
        break;
      case 0x4C:
        key = os::VK_DELETE;
        break;
      case 0x4D:
        key = os::VK_END;
        break;
      case 0x4E:
        key = os::VK_NEXT;
        break;
      case 0x4F:
        key = os::VK_RIGHT;
        break;
      case 0x50:
        key = os::VK_LEFT;
        break;
      case 0x51:
        key = os::VK_DOWN;
        break;
      case 0x52:
        key = os::VK_UP;
        break;
      default:
        return {};
    }
  }
  std::vector<unsigned> keys;
  for (int bit = 0; bit < 8; ++bit) {
    if (modifier & (1u << bit)) keys.push_back(kModifierKeys[bit]);
  }
  keys.push_back(key);
  return keys;
}

// ---- the device --------------------------------------------------------------------

struct SimulatedDevice::Core {
  Core(SimulatedKind k, std::uint16_t vendor, std::uint16_t product, std::uint16_t rel,
       std::vector<SimulatedCollection> list, int instanceNumber)
      : kind(k),
        vendorId(vendor),
        productId(product),
        release(rel),
        instance(instanceNumber),
        collections(std::move(list)) {
    for (const SimulatedCollection& c : collections)
      paths.push_back(CollectionPath(vendorId, productId, c, instanceNumber));
  }
  ~Core() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();  // no reader is left: each holds the core
    if (typist.joinable()) typist.join();
  }

  int ProtocolIndex() const {
    for (std::size_t i = 0; i < collections.size(); ++i) {
      if (collections[i].protocol) return static_cast<int>(i);
    }
    return -1;
  }

  // ---- under mutex ----
  // Wakes every wait on the device: the condition's and the reads that poll
  // a descriptor of their own beside a wake-up descriptor.
  void NotifyLocked() {
    changed.notify_all();
    const std::uint64_t one = 1;
    for (int fd : pollingReaders) (void)!::write(fd, &one, sizeof one);
  }

  void QueueLocked(Bytes report) {
    if (!present) return;
    report.resize(std::max(report.size(), InputReportLength(kind)), 0);
    reports.push_back(std::move(report));
    NotifyLocked();
  }

  void QueueInfoReplyLocked() {
    if (kind == SimulatedKind::Family2Receiver) QueueLocked(Family2InfoReply(state, productId == 0x20AB));
    if (SpeaksTeLink(kind)) QueueLocked(TeLinkInfoReply(state));
  }

  void QueueLinkReplyLocked() {
    if (kind == SimulatedKind::Family2Receiver) QueueLocked(Family2LinkReply(state.mouseLinked));
    if (SpeaksTeLink(kind)) QueueLocked(state.mouseLinked ? TeLinkStateReply(state) : TeLinkMouseNotLinked());
  }

  void TypeLocked(std::uint8_t modifier, std::uint8_t usage) {
    std::vector<unsigned> keys = ChordVirtualKeys(modifier, usage);
    if (keys.empty()) return;
    chords.push_back(std::move(keys));
    if (!typist.joinable()) typist = std::thread([this] { TypeChords(); });
    NotifyLocked();
  }

  void TypeChords() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || !chords.empty(); });
      if (stopping) return;
      std::vector<unsigned> keys = std::move(chords.front());
      chords.pop_front();
      typing = true;
      lock.unlock();
      os::HardwareKeyChord(keys);
      lock.lock();
      typing = false;
      NotifyLocked();
    }
  }

  void HandleReceiverCommand(std::uint8_t command, const Bytes& frame) {
    const std::uint8_t value = frame.size() > 5 ? frame[5] : 0;
    const std::uint8_t usage = frame.size() > 6 ? frame[6] : 0;
    if (command == 0x10) ++heartbeats;
    if (command == 0x20) TypeLocked(value, usage);
    if (kind != SimulatedKind::Family2Receiver) return;  // the 8373 receiver answers nothing
    switch (command) {
      case 0x61:
        QueueInfoReplyLocked();
        break;
      case 0x69:
        QueueLinkReplyLocked();
        break;
      case 0x62:
        state.microphoneOn = true;
        break;
      case 0x63:
        state.microphoneOn = false;
        break;
      case 0x68:
        state.dpi = value;
        break;
      case 0x83:
        QueueLocked(Family2LightingReply(command, state.lightMode));
        break;
      case 0x84:
        state.lightMode = value;
        break;
      case 0x85:
        QueueLocked(Family2LightingReply(command, state.lightBrightness));
        break;
      case 0x86:
        state.lightBrightness = value;
        break;
      case 0x87:
        QueueLocked(Family2LightingReply(command, state.lightSpeed));
        break;
      case 0x88:
        state.lightSpeed = value;
        break;
      case 0x89:
        QueueLocked(Family2LightingReply(command, state.lightColor));
        break;
      case 0x8A:
        state.lightColor = value;
        break;
      default:
        break;
    }
  }

  void HandleTeLinkCommand(std::uint8_t command, const Bytes& frame) {
    const std::uint8_t value = frame.size() > 4 ? frame[4] : 0;
    const std::uint8_t usage = frame.size() > 5 ? frame[5] : 0;
    switch (command) {
      case 0x10:
        ++heartbeats;
        break;
      case 0x13:
        state.reportRateIndex = value;
        break;
      case 0x20:
        TypeLocked(value, usage);
        break;
      case 0x61:
        QueueInfoReplyLocked();
        break;
      case 0x62:
        state.microphoneOn = true;
        break;
      case 0x63:
        state.microphoneOn = false;
        break;
      case 0x68:
        state.dpi = value;
        break;
      case 0x69:
        QueueLinkReplyLocked();
        break;
      case 0x71:
        QueueLocked(SpeechChipFrame(1, "\x01"));
        QueueLocked(SpeechChipFrame(2, "\x02"));
        QueueLocked(SpeechChipFrame(3, state.chipSerial));
        QueueLocked(SpeechChipFrame(4, state.authDataFirst));
        QueueLocked(SpeechChipFrame(5, state.authDataSecond));
        break;
      case 0x72:
        if (frame.size() > 6)
          lastSync = std::int64_t{frame[2]} | std::int64_t{frame[4]} << 8 | std::int64_t{frame[5]} << 16 |
                     std::int64_t{frame[6]} << 24;
        break;
      case 0x83:
        state.lightingEffects = true;
        break;
      case 0x84:
        state.lightingEffects = false;
        break;
      default:
        break;
    }
  }

  // ---- firmware upgrade (family 2) ----
  struct OtaRun {
    SimulatedOtaScript script;
    SimulatedOtaResult result;
    int blocksSeen = 0;
    bool silent = false;

    // A start frame: what the device kept of an earlier upgrade goes.
    void Begin() {
      result = SimulatedOtaResult{};
      result.started = true;
      blocksSeen = 0;
      silent = false;
    }
  };

  static void PlaceBlock(SimulatedOtaResult& result, std::size_t first, const std::uint8_t* data, std::size_t n) {
    if (result.image.size() < first + n) result.image.resize(first + n, 0);
    std::copy_n(data, n, result.image.begin() + static_cast<std::ptrdiff_t>(first));
  }

  Bytes MouseOtaReply(std::uint8_t code, std::uint8_t status) {
    Bytes report(64, 0);
    report[0] = 0x0D;
    report[1] = 0x6A;
    report[2] = kM;
    report[3] = code;
    report[4] = status;
    return report;
  }

  Bytes ReceiverOtaReply(std::uint8_t code, std::uint8_t status) {
    Bytes report(64, 0);
    report[0] = 0x0D;
    report[1] = 0xAB;
    report[2] = code;
    report[4] = status;
    return report;
  }

  void HandleMouseOtaLocked(const Bytes& f) {
    OtaRun& run = mouseOta;
    switch (f[4]) {
      case 0x70:
        run.Begin();
        QueueLocked(MouseOtaReply(0x70, Byte(run.script.startStatus)));
        break;
      case 0x71: {
        const int index = f[5] | (f[6] << 8);
        const std::size_t n = f[3] >= 5 ? std::min<std::size_t>(f[3] - 5, 57) : 0;
        run.result.blockIndices.push_back(index);
        PlaceBlock(run.result, static_cast<std::size_t>(index) * 57, f.data() + 7, n);
        const int block = run.blocksSeen++;
        if (block == run.script.silentAtBlock) run.silent = true;
        if (run.silent) break;
        if (block == run.script.cancelAtBlock) {
          QueueLocked(MouseOtaReply(0x74, 0));
        } else {
          QueueLocked(MouseOtaReply(0x71, block == run.script.doneAtBlock ? 1 : 0));
        }
        break;
      }
      case 0x72:
        run.result.ended = true;
        run.result.endCount = Le32(f, 5);
        run.result.endSum = Le32(f, 9);
        if (run.script.answerEnd && !run.silent) QueueLocked(MouseOtaReply(0x72, 0));
        break;
      case 0x74:
        ++run.result.cancels;
        break;
      default:
        break;
    }
  }

  void HandleReceiverOtaLocked(const Bytes& f) {
    OtaRun& run = receiverOta;
    switch (f[2]) {
      case 0xC0:
        run.Begin();
        QueueLocked(ReceiverOtaReply(0xC0, Byte(run.script.startStatus)));
        break;
      case 0xC1: {
        const int index = f[3] | (f[4] << 8);
        const std::size_t n = std::min<std::size_t>(f[5], 57);
        run.result.blockIndices.push_back(index);
        if (index >= 1) PlaceBlock(run.result, static_cast<std::size_t>(index - 1) * 57, f.data() + 7, n);
        const int block = run.blocksSeen++;
        if (block == run.script.silentAtBlock) run.silent = true;
        if (!run.silent) QueueLocked(ReceiverOtaReply(0xC1, 0));
        break;
      }
      case 0xC2:
        run.result.ended = true;
        run.result.endIndex = f[3] | (f[4] << 8);
        run.result.endSum = f[5] | (f[6] << 8) | (f[7] << 16);
        run.result.endCount = f[8] | (f[9] << 8) | (f[10] << 16);
        if (run.script.answerEnd && !run.silent) QueueLocked(ReceiverOtaReply(0xC2, 0));
        break;
      default:
        break;
    }
  }

  static std::uint32_t Le32(const Bytes& f, std::size_t at) {
    return static_cast<std::uint32_t>(f[at]) | (static_cast<std::uint32_t>(f[at + 1]) << 8) |
           (static_cast<std::uint32_t>(f[at + 2]) << 16) | (static_cast<std::uint32_t>(f[at + 3]) << 24);
  }

  // What the device makes of a write on its protocol collection. Frames in
  // the other style are recorded and otherwise ignored, as the firmware
  // ignores them.
  void HandleWriteLocked(const Bytes& frame) {
    const bool receiverStyle = frame.size() >= 5 && frame[0] == 0x0D && frame[1] == 0xA5 && frame[2] == kM;
    const bool teLinkStyle = frame.size() >= 4 && frame[0] == 0x0C && frame[1] == kM;
    if (SpeaksTeLink(kind)) {
      if (teLinkStyle) HandleTeLinkCommand(frame[3], frame);
    } else if (receiverStyle) {
      HandleReceiverCommand(frame[4], frame);
    } else if (kind == SimulatedKind::Family2Receiver && frame.size() >= 64 && frame[0] == 0x0D) {
      if (frame[1] == 0xA6 && frame[2] == kM) HandleMouseOtaLocked(frame);
      if (frame[1] == 0xBA && frame[2] >= 0xC0 && frame[2] <= 0xC2) HandleReceiverOtaLocked(frame);
    }
  }

  bool Dead(int connectionGeneration) const { return !present || connectionGeneration != generation; }

  const SimulatedKind kind;
  const std::uint16_t vendorId;
  const std::uint16_t productId;
  const std::uint16_t release;
  const int instance;  // its place on the bus, from 1
  const std::vector<SimulatedCollection> collections;
  std::vector<std::string> paths;  // one per collection, fixed at construction

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  std::vector<int> pollingReaders;  // event descriptors of reads waiting in poll
  SimulatedDeviceState configured;  // what ComeBack restores
  SimulatedDeviceState state;
  std::deque<Bytes> reports;
  std::vector<DeviceWrite> writes;
  int heartbeats = 0;
  std::int64_t lastSync = -1;
  std::size_t outputReportLength = 64;
  bool refuseOutputReports = false;
  bool present = true;
  int generation = 0;  // a come-back starts a new one; older handles stay dead
  int openConnections = 0;
  OtaRun mouseOta;
  OtaRun receiverOta;
  int reads = 0;  // on the protocol collection
  std::deque<std::vector<unsigned>> chords;
  bool typing = false;
  bool stopping = false;
  std::thread typist;
};

namespace {

class SimulatedConnection final : public HidConnection {
 public:
  SimulatedConnection(std::shared_ptr<SimulatedDevice::Core> core, std::size_t collection, int generation)
      : core_(std::move(core)),
        collection_(collection),
        generation_(generation),
        changedFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~SimulatedConnection() override {
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      --core_->openConnections;
    }
    ::close(changedFd_);
  }

  // As a hidraw node: the wait blocks without holding the device, and a
  // wake-up descriptor ends it early.
  int Read(std::uint8_t* data, std::size_t length, int timeoutMs, int wakeFd) override {
    std::unique_lock<std::mutex> lock(core_->mutex);
    const bool protocol = core_->collections[collection_].protocol;
    if (protocol) ++core_->reads;
    auto ready = [&] { return core_->Dead(generation_) || (protocol && !core_->reports.empty()); };
    if (!ready() && timeoutMs != 0) {
      if (wakeFd < 0) {
        if (timeoutMs < 0)
          core_->changed.wait(lock, ready);
        else
          core_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
      } else {
        WaitInPoll(lock, timeoutMs, wakeFd);
      }
    }
    if (core_->Dead(generation_)) return -1;
    if (!protocol || core_->reports.empty()) return 0;
    Bytes report = std::move(core_->reports.front());
    core_->reports.pop_front();
    const std::size_t n = std::min(length, report.size());
    std::copy_n(report.begin(), n, data);
    return static_cast<int>(n);
  }

  int Write(const std::uint8_t* data, std::size_t length) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->Dead(generation_)) return -1;
    Bytes frame(data, data + length);
    core_->writes.push_back({DeviceWrite::Via::Write, core_->paths[collection_], frame});
    if (core_->collections[collection_].protocol) core_->HandleWriteLocked(frame);
    core_->NotifyLocked();
    return static_cast<int>(length);
  }

  int SendOutputReport(const std::uint8_t* data, std::size_t length) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->Dead(generation_) || core_->refuseOutputReports) return -1;
    core_->writes.push_back(
        {DeviceWrite::Via::OutputReport, core_->paths[collection_], Bytes(data, data + length)});
    core_->NotifyLocked();
    return static_cast<int>(length);
  }

  std::size_t OutputReportLength() const override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->outputReportLength;
  }

 private:
  // Registered before the lock goes, so a report queued from then on signals
  // the descriptor this wait polls.
  void WaitInPoll(std::unique_lock<std::mutex>& lock, int timeoutMs, int wakeFd) {
    core_->pollingReaders.push_back(changedFd_);
    lock.unlock();
    pollfd waits[2] = {{changedFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int wait = -1;
      if (timeoutMs >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
      }
      const int woken = ::poll(waits, 2, wait);
      if (woken == 0 || (woken > 0 && (waits[1].revents & POLLIN))) break;
      if (woken > 0) {
        std::uint64_t count = 0;
        (void)!::read(changedFd_, &count, sizeof count);
        std::lock_guard<std::mutex> check(core_->mutex);
        const bool protocol = core_->collections[collection_].protocol;
        if (core_->Dead(generation_) || (protocol && !core_->reports.empty())) break;
      }
    }
    lock.lock();
    std::erase(core_->pollingReaders, changedFd_);
  }

  std::shared_ptr<SimulatedDevice::Core> core_;
  std::size_t collection_;
  int generation_;
  const int changedFd_;  // signalled by the core while a read polls it
};

}  // namespace

SimulatedDevice::SimulatedDevice(std::shared_ptr<Core> core) : core_(std::move(core)) {}
SimulatedDevice::~SimulatedDevice() = default;

SimulatedKind SimulatedDevice::Kind() const { return core_->kind; }
std::uint16_t SimulatedDevice::VendorId() const { return core_->vendorId; }
std::uint16_t SimulatedDevice::ProductId() const { return core_->productId; }

std::string SimulatedDevice::ProtocolPath() const {
  const int index = core_->ProtocolIndex();
  return index < 0 ? std::string() : core_->paths[static_cast<std::size_t>(index)];
}

void SimulatedDevice::Configure(const std::function<void(SimulatedDeviceState&)>& change) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  change(core_->configured);
  change(core_->state);
}

SimulatedDeviceState SimulatedDevice::State() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->state;
}

void SimulatedDevice::SetOutputReportLength(std::size_t length) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->outputReportLength = length;
}

void SimulatedDevice::RefuseOutputReports(bool refuse) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->refuseOutputReports = refuse;
}

void SimulatedDevice::PressKey(std::uint8_t code) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  switch (core_->kind) {
    case SimulatedKind::Family2Receiver:
      core_->QueueLocked(Family2Frame(code));
      break;
    case SimulatedKind::Receiver8373:
      core_->QueueLocked(Bytes{0x0D, 0x00, code});
      break;
    default:
      core_->QueueLocked(TeLinkFrame(code, {}));
      break;
  }
}

void SimulatedDevice::SendKeyEvent(std::uint8_t key, std::uint8_t pressEvent, std::uint8_t sequence) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->QueueLocked(TeLinkFrame(0x11, {key, pressEvent, sequence}));
}

void SimulatedDevice::StreamAudio(const std::vector<std::uint8_t>& bytes) {
  // Where the audio sits in this device's report, after its fixed start.
  struct AudioLayout {
    Bytes start;
    std::size_t offset;
    std::size_t payload;
  };
  AudioLayout layout;
  switch (core_->kind) {
    case SimulatedKind::Family2Receiver:
      layout = {{0x0D, 0x5A, 0x3F, 0x02}, 6, 50};
      break;
    case SimulatedKind::TeLinkReceiver:
      layout = {{0x1B}, 1, 32};
      break;
    case SimulatedKind::TeLinkBluetoothMouse:
      layout = {{0x1B}, 1, 100};
      break;
    case SimulatedKind::Receiver8373:
      return;  // sends key codes only
  }
  std::lock_guard<std::mutex> lock(core_->mutex);
  for (std::size_t at = 0; at < bytes.size(); at += layout.payload) {
    Bytes report(InputReportLength(core_->kind), 0);
    std::copy(layout.start.begin(), layout.start.end(), report.begin());
    const std::size_t n = std::min(layout.payload, bytes.size() - at);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n,
                report.begin() + static_cast<std::ptrdiff_t>(layout.offset));
    core_->QueueLocked(std::move(report));
  }
}

void SimulatedDevice::EndAudio() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (core_->kind == SimulatedKind::Family2Receiver) core_->QueueLocked(Family2Frame(0x00));
}

void SimulatedDevice::ReportMouseLost() {
  if (core_->kind == SimulatedKind::TeLinkBluetoothMouse) {
    Vanish();  // no receiver to tell: the mouse is simply out of range
    return;
  }
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->state.mouseLinked = false;
  if (core_->kind == SimulatedKind::Family2Receiver) core_->QueueLocked(Family2LinkReply(false));
  if (core_->kind == SimulatedKind::TeLinkReceiver) core_->QueueLocked(TeLinkMouseNotLinked());
}

void SimulatedDevice::ReportMouseLinked() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->state.mouseLinked = true;
  if (core_->kind == SimulatedKind::Family2Receiver) core_->QueueLocked(Family2LinkReply(true));
  if (SpeaksTeLink(core_->kind)) core_->QueueLocked(TeLinkFrame(0x70, {}));
}

void SimulatedDevice::SendInfoReply() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->QueueInfoReplyLocked();
}

void SimulatedDevice::SendLinkReply() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->QueueLinkReplyLocked();
}

void SimulatedDevice::QueueReport(std::vector<std::uint8_t> report) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (!core_->present) return;
  core_->reports.push_back(std::move(report));
  core_->NotifyLocked();
}

void SimulatedDevice::Vanish() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->present = false;
  core_->reports.clear();
  core_->NotifyLocked();
}

void SimulatedDevice::ComeBack() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (core_->present) return;
  core_->present = true;
  ++core_->generation;
  core_->state = core_->configured;
  core_->NotifyLocked();
}

bool SimulatedDevice::Present() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->present;
}

std::vector<DeviceWrite> SimulatedDevice::Writes() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->writes;
}

std::vector<std::vector<std::uint8_t>> SimulatedDevice::Frames() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  std::vector<Bytes> frames;
  for (const DeviceWrite& write : core_->writes) {
    if (write.via == DeviceWrite::Via::Write) frames.push_back(write.bytes);
  }
  return frames;
}

bool SimulatedOtaResult::EndMatchesImage() const {
  std::uint32_t sum = 0;
  for (std::uint8_t b : image) sum += b;
  return ended && endCount == image.size() && endSum == sum;
}

void SimulatedDevice::ScriptMouseOta(const SimulatedOtaScript& script) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->mouseOta = Core::OtaRun{};
  core_->mouseOta.script = script;
}

void SimulatedDevice::ScriptReceiverOta(const SimulatedOtaScript& script) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->receiverOta = Core::OtaRun{};
  core_->receiverOta.script = script;
}

SimulatedOtaResult SimulatedDevice::MouseOta() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->mouseOta.result;
}

SimulatedOtaResult SimulatedDevice::ReceiverOta() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->receiverOta.result;
}

void SimulatedDevice::ClearWrites() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->writes.clear();
}

int SimulatedDevice::HeartbeatCount() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->heartbeats;
}

std::int64_t SimulatedDevice::LastSyncTime() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->lastSync;
}

std::size_t SimulatedDevice::PendingReports() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->reports.size();
}

int SimulatedDevice::ReadCount() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->reads;
}

int SimulatedDevice::OpenConnections() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->openConnections;
}

bool SimulatedDevice::WaitForWrites(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(core_->mutex);
  return core_->changed.wait_for(lock, timeout, [&] { return core_->writes.size() >= count; });
}

void SimulatedDevice::WaitUntilTyped() {
  std::unique_lock<std::mutex> lock(core_->mutex);
  core_->changed.wait(lock, [&] { return core_->chords.empty() && !core_->typing; });
}

// ---- the bus -----------------------------------------------------------------------

namespace {

// The USB node a simulated device is in the device tree, in the system's
// instance-id form; none for the Bluetooth mouse, which is no USB device.
std::optional<os::PresentDevice> UsbNode(const SimulatedDevice::Core& core) {
  if (core.kind == SimulatedKind::TeLinkBluetoothMouse) return std::nullopt;
  wchar_t id[64];
  std::swprintf(id, sizeof id / sizeof id[0], L"USB\\VID_%04X&PID_%04X\\SIMULATED%d", unsigned{core.vendorId},
                unsigned{core.productId}, core.instance);
  return os::PresentDevice{std::wstring(id)};
}

}  // namespace

class SimulatedHidBus::Backend final : public IHidBackend {
 public:
  std::vector<HidBackendRecord> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++listings_;
    }
    std::vector<HidBackendRecord> records;
    for (const std::shared_ptr<SimulatedDevice::Core>& core : Cores()) {
      std::lock_guard<std::mutex> lock(core->mutex);
      if (!core->present) continue;
      const bool listAll = vendorId == 0 && productId == 0;
      if (!listAll && (core->vendorId != vendorId || core->productId != productId)) continue;
      for (std::size_t i = 0; i < core->collections.size(); ++i) {
        HidBackendRecord record;
        record.path = core->paths[i];
        record.vendorId = core->vendorId;
        record.productId = core->productId;
        record.serialNumber = std::nullopt;
        record.releaseNumber = core->release;
        record.manufacturer = L"Simulated";
        record.product = L"Simulated device";
        record.usagePage = core->collections[i].usagePage;
        record.usage = core->collections[i].usage;
        record.interfaceNumber = core->collections[i].interfaceNumber;
        records.push_back(std::move(record));
      }
    }
    return records;
  }

  std::unique_ptr<HidConnection> OpenPath(const std::string& path) override {
    for (const std::shared_ptr<SimulatedDevice::Core>& core : Cores()) {
      std::lock_guard<std::mutex> lock(core->mutex);
      for (std::size_t i = 0; i < core->paths.size(); ++i) {
        if (core->paths[i] != path) continue;
        if (!core->present) return nullptr;
        ++core->openConnections;
        return std::make_unique<SimulatedConnection>(core, i, core->generation);
      }
    }
    return nullptr;
  }

  SimulatedDevice& Add(std::shared_ptr<SimulatedDevice::Core> core) {
    std::lock_guard<std::mutex> lock(mutex_);
    cores_.push_back(core);
    devices_.push_back(std::make_unique<SimulatedDevice>(std::move(core)));
    return *devices_.back();
  }

  int NextInstance() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(cores_.size()) + 1;
  }

  // The present USB devices, in the order they were added.
  std::vector<os::PresentDevice> PresentDevices() {
    std::vector<os::PresentDevice> nodes;
    for (const std::shared_ptr<SimulatedDevice::Core>& core : Cores()) {
      std::lock_guard<std::mutex> lock(core->mutex);
      if (!core->present) continue;
      if (std::optional<os::PresentDevice> node = UsbNode(*core)) nodes.push_back(std::move(*node));
    }
    return nodes;
  }

  int Listings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return listings_;
  }

 private:
  std::vector<std::shared_ptr<SimulatedDevice::Core>> Cores() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cores_;
  }

  std::mutex mutex_;  // guards cores_, devices_ and listings_
  std::vector<std::shared_ptr<SimulatedDevice::Core>> cores_;
  std::vector<std::unique_ptr<SimulatedDevice>> devices_;
  int listings_ = 0;
};

namespace {

// The device list of the bus in force, installed in place of the system's
// tree. It lives for the process and holds the bus's backend, so a scan still
// running when the bus goes reads the devices as they were, never freed memory.
template <class Backend>
class BusDeviceList final : public os::IPresentDeviceSource {
 public:
  static BusDeviceList& Instance() {
    static BusDeviceList* const list = new BusDeviceList;
    return *list;
  }
  // Returns the backend it held.
  std::shared_ptr<Backend> Hold(std::shared_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(backend_, backend);
    return backend;
  }
  std::optional<std::vector<os::PresentDevice>> ListPresentDevices() override {
    std::shared_ptr<Backend> backend;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      backend = backend_;
    }
    if (!backend) return std::vector<os::PresentDevice>{};
    return backend->PresentDevices();
  }

 private:
  std::mutex mutex_;  // guards backend_
  std::shared_ptr<Backend> backend_;
};

}  // namespace

SimulatedHidBus::SimulatedHidBus() : backend_(std::make_shared<Backend>()) {
  InstallHidBackend(backend_.get());
  auto& list = BusDeviceList<Backend>::Instance();
  previousBusBackend_ = list.Hold(backend_);
  previousDeviceList_ = os::InstallPresentDeviceSource(&list);
}

SimulatedHidBus::~SimulatedHidBus() {
  if (&GetHidBackend() == backend_.get()) InstallHidBackend(nullptr);
  BusDeviceList<Backend>::Instance().Hold(std::move(previousBusBackend_));
  os::InstallPresentDeviceSource(previousDeviceList_);
}

int SimulatedHidBus::ListingCount() const { return backend_->Listings(); }

SimulatedDevice& SimulatedHidBus::AddDevice(SimulatedKind kind, std::uint16_t vendorId,
                                            std::uint16_t productId,
                                            std::vector<SimulatedCollection> collections,
                                            std::uint16_t release) {
  auto core = std::make_shared<SimulatedDevice::Core>(kind, vendorId, productId, release,
                                                      std::move(collections), backend_->NextInstance());
  return backend_->Add(std::move(core));
}

SimulatedDevice& SimulatedHidBus::AddFamily2Receiver(std::uint16_t vendorId, std::uint16_t productId) {
  SimulatedDevice& device = AddDevice(SimulatedKind::Family2Receiver, vendorId, productId,
                                      {{0x0001, 0x0002, 0, -1, false}, {0xFF05, 0x0000, 2, -1, true}});
  device.Configure([&](SimulatedDeviceState& s) {
    s.vidText = HexId(vendorId);
    s.pidText = HexId(productId);
    // Characters 8-15 of the serial field are where the receiver puts its ids.
    s.serial = "SIMRCV2" + s.pidText + s.vidText + "000000000000001";
    s.mouseType = 50;
    s.modelCode = 1;
    s.firmware = productId == 0x20AB ? "V1.0.2" : "V1.02";
  });
  return device;
}

SimulatedDevice& SimulatedHidBus::AddTeLinkReceiver() {
  SimulatedDevice& device = AddDevice(SimulatedKind::TeLinkReceiver, 0x248A, 0x60AB,
                                      {{0x0001, 0x0002, 0, -1, false}, {0xFF91, 0x0000, 1, -1, true}});
  device.Configure([](SimulatedDeviceState& s) {
    s.serial = "TL";
    s.serialBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    s.mouseType = 5;
    s.firmwareByte = 0x22;
    s.chipSerial = "CHIP0001";
    s.authDataFirst = "AUTH-PART-ONE;";
    s.authDataSecond = "AUTH-PART-TWO";
  });
  return device;
}

SimulatedDevice& SimulatedHidBus::Add8373Receiver() {
  return AddDevice(SimulatedKind::Receiver8373, 0x248A, 0x8373,
                   {{0x0001, 0x0002, 0, -1, false}, {0x0001, 0x003A, 1, -1, true}});
}

SimulatedDevice& SimulatedHidBus::AddTeLinkBluetoothMouse() {
  SimulatedDevice& device = AddDevice(SimulatedKind::TeLinkBluetoothMouse, 0x248A, 0x61AB,
                                      {{0x0001, 0x0002, 0, 1, false}, {0xFF91, 0x0000, 0, 2, true}});
  device.Configure([](SimulatedDeviceState& s) {
    s.serial = "BT";
    s.serialBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    s.mouseType = 113;
    s.firmwareByte = 0x23;
    s.chipSerial = "CHIP0002";
    s.authDataFirst = "BT-AUTH-ONE;";
    s.authDataSecond = "BT-AUTH-TWO";
  });
  return device;
}

}  // namespace testsupport
