// Simulated receivers and mice: test peers that play the device side of the
// HID protocol behind the transport's simulated backend.
//
// A SimulatedHidBus is the one registry of simulated devices: while it
// lives it is both the process's HID backend (the devices added to it are
// what hid_enumerate lists and hid_open_ext opens) and the present-device
// list of the USB presence scan (each receiver present on it is a node
// "USB\VID_xxxx&PID_yyyy\SIMULATEDn"; the Bluetooth mouse is no USB
// device and is not listed). A device that vanishes or comes back does so
// for both at once. Each device
//   - answers the program's requests as the real one does: the information,
//     link and lighting requests, the TeLink link check (state reply) and the
//     speech-chip request (0x71);
//   - records every write and output report byte for byte as it reached the
//     device (after the transport's zero padding) and counts heartbeats;
//   - types the key chords it is sent (command 0x20) through the window
//     system's hardware keyboard, on a thread of its own as a real keyboard
//     would;
//   - can be scripted to press keys, stream audio, report the mouse lost or
//     linked, vanish and come back.
//
//   SimulatedHidBus bus;
//   SimulatedDevice& receiver = bus.AddTeLinkReceiver();
//   receiver.Configure([](SimulatedDeviceState& s) { s.mouseType = 113; });
//   ... start a reader, then:
//   receiver.PressKey(0x33);
//   receiver.Vanish();
//
// Reports the device sends wait in one queue until a reader takes them, so
// a script may run before the program opens the device. Only the device's
// protocol collection (its vendor collection) answers and delivers reports;
// its other collections accept writes and stay silent.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/device_tree.h"

namespace testsupport {

enum class SimulatedKind {
  Family2Receiver,       // 3151:50AB, 12D1:3A06, 3151:20AB
  TeLinkReceiver,        // 248A:60AB
  Receiver8373,          // 248A:8373
  TeLinkBluetoothMouse,  // 248A:61AB
};

// One top-level collection of a simulated device.
struct SimulatedCollection {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  int interfaceNumber = 0;
  int collectionNumber = -1;  // -1: the path carries no "&col"
  bool protocol = false;      // the collection that speaks the device protocol
};

// What the device reports about itself and its mouse. Family-2 texts are
// sent one character per byte; the TeLink serial is two characters followed
// by eight raw bytes.
struct SimulatedDeviceState {
  // Family 2: the 30-character serial. In the reply of a receiver whose pid
  // is not 20AB, characters 8-11 and 12-15 of the serial field are the
  // product and vendor id texts (the receiver writes them there).
  std::string serial;
  std::array<std::uint8_t, 8> serialBytes{};  // TeLink: bytes 6-13 of the information reply
  std::string vidText;                        // family 2
  std::string pidText;                        // family 2
  int mouseType = 0;
  int extendedTypeHigh = 0;  // TeLink byte 20
  int modelCode = 1;
  int dpi = 2;
  int battery = 90;
  std::string firmware;  // family 2: 5 characters (6 for the 20AB receiver)
  int firmwareByte = 0;  // TeLink byte 19
  int audioFormat = 0;   // TeLink byte 14
  bool microphoneOn = false;
  bool mouseLinked = true;
  int reportRateIndex = 0;  // TeLink: set by 0x13, reported by the state reply
  bool lightingEffects = false;
  bool lightFunctionOn = true;
  int lightMode = 0;
  int lightBrightness = 0;
  int lightSpeed = 0;
  int lightColor = 0;
  // Speech chip (TeLink), sent in steps 3 to 5 after a 0x71 request.
  std::string chipSerial;
  std::string authDataFirst;
  std::string authDataSecond;
};

// How the family-2 receiver plays the device side of a firmware upgrade, of
// the mouse (through it) or of itself. Block numbers count the data blocks
// received, from 0.
struct SimulatedOtaScript {
  int startStatus = 0;      // the start reply's status; not 0 refuses
  int doneAtBlock = -1;     // mouse: acknowledges this block with status 1
  int cancelAtBlock = -1;   // mouse: answers this block with the cancel request 0x74
  int silentAtBlock = -1;   // answers nothing from this block on
  bool answerEnd = true;    // the end frame gets the end reply (0x72, 0xC2)
};

// What the device made of one upgrade so far.
struct SimulatedOtaResult {
  bool started = false;                 // a start frame came
  std::vector<int> blockIndices;        // the index of every block, in order
  std::vector<std::uint8_t> image;      // reassembled at the blocks' positions
  bool ended = false;                   // an end frame came
  std::uint32_t endCount = 0;           // as the end frame gave them
  std::uint32_t endSum = 0;
  int endIndex = -1;                    // receiver: the end frame's index
  int cancels = 0;                      // mouse: cancel frames received
  // The end frame's count and sum are those of the reassembled image.
  bool EndMatchesImage() const;
};

// One write as it reached the device.
struct DeviceWrite {
  enum class Via { Write, OutputReport };
  Via via = Via::Write;
  std::string path;  // the collection it arrived on
  std::vector<std::uint8_t> bytes;
};

// The voice key's long press as the receivers report it: held, let go.
inline constexpr std::uint8_t kVoiceKeyHeldCode = 0x37;
inline constexpr std::uint8_t kVoiceKeyLetGoCode = 0x38;

class SimulatedDevice {
 public:
  struct Core;
  explicit SimulatedDevice(std::shared_ptr<Core> core);
  ~SimulatedDevice();
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  SimulatedKind Kind() const;
  std::uint16_t VendorId() const;
  std::uint16_t ProductId() const;
  // The path of the protocol collection, as hid_enumerate lists it.
  std::string ProtocolPath() const;

  // ---- state -------------------------------------------------------------------
  void Configure(const std::function<void(SimulatedDeviceState&)>& change);
  SimulatedDeviceState State() const;
  // The length of its output reports (64 unless set); 0: unknown, so writes
  // arrive as the program handed them.
  void SetOutputReportLength(std::size_t length);
  // Set-output-report requests fail while refused.
  void RefuseOutputReports(bool refuse);

  // ---- scripting: reports the device sends -------------------------------------
  // A key code as this receiver reports it (family 2: 0x0D 0x5A 'M' code;
  // TeLink: 0x0C 'M' 4 code; 8373: 0x0D 0x00 code).
  void PressKey(std::uint8_t code);
  // TeLink key-event frame 0x0C 'M' 7 0x11 key event sequence.
  void SendKeyEvent(std::uint8_t key, std::uint8_t pressEvent, std::uint8_t sequence = 0);
  // Audio reports carrying bytes, split into this device's audio payload
  // (family 2: 50 bytes from byte 6; TeLink receiver: 32, Bluetooth mouse:
  // 100 from byte 1), the last one padded with zeros.
  void StreamAudio(const std::vector<std::uint8_t>& bytes);
  // Family 2: the end-of-audio report 0x0D 0x5A 'M' 0x00.
  void EndAudio();
  // The receiver reports the link to the mouse lost (family 2: link reply 1;
  // TeLink: the mouse-not-linked frame) or back (family 2: link reply 0;
  // TeLink: the 0x70 link report). Later link checks answer accordingly.
  void ReportMouseLost();
  void ReportMouseLinked();
  // Unsolicited replies, as if requested.
  void SendInfoReply();
  void SendLinkReply();
  // Any input report, as given.
  void QueueReport(std::vector<std::uint8_t> report);
  // Unplugged or out of range: no longer listed (neither by the transport
  // nor in the present-device list), reads and writes on its open handles
  // fail, queued reports are lost.
  void Vanish();
  // Present again with its state as configured; old handles stay dead, new
  // opens work.
  void ComeBack();
  bool Present() const;

  // Family 2: how the next upgrades of the mouse and of the receiver go;
  // clears what the device kept of earlier ones.
  void ScriptMouseOta(const SimulatedOtaScript& script);
  void ScriptReceiverOta(const SimulatedOtaScript& script);

  // ---- observation ---------------------------------------------------------------
  SimulatedOtaResult MouseOta() const;
  SimulatedOtaResult ReceiverOta() const;
  std::vector<DeviceWrite> Writes() const;
  // The bytes of the writes (not the output reports), in order.
  std::vector<std::vector<std::uint8_t>> Frames() const;
  void ClearWrites();
  int HeartbeatCount() const;
  // Seconds since 1970 of the last time-sync frame; -1 when none came.
  std::int64_t LastSyncTime() const;
  std::size_t PendingReports() const;
  // Handles of this device opened and not yet closed.
  int OpenConnections() const;
  // Reads asked of its protocol collection so far, those that found nothing
  // included: an idle reader's wake-ups.
  int ReadCount() const;
  // Waits until at least count writes have arrived; false after timeout.
  bool WaitForWrites(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until the chords sent so far have been typed.
  void WaitUntilTyped();

 private:
  std::shared_ptr<Core> core_;
};

// The registry of simulated devices, the transport backend and the
// present-device list over it.
class SimulatedHidBus {
 public:
  SimulatedHidBus();   // installs the simulated backend and device list
  ~SimulatedHidBus();  // restores hidapi and the device tree; handles still open keep working
  SimulatedHidBus(const SimulatedHidBus&) = delete;
  SimulatedHidBus& operator=(const SimulatedHidBus&) = delete;

  SimulatedDevice& AddFamily2Receiver(std::uint16_t vendorId = 0x3151, std::uint16_t productId = 0x50AB);
  SimulatedDevice& AddTeLinkReceiver();
  SimulatedDevice& Add8373Receiver();
  SimulatedDevice& AddTeLinkBluetoothMouse();
  // A device of that kind with the given ids and collections (exactly one of
  // them the protocol collection, or none for a silent device).
  SimulatedDevice& AddDevice(SimulatedKind kind, std::uint16_t vendorId, std::uint16_t productId,
                             std::vector<SimulatedCollection> collections, std::uint16_t release = 0x0100);

  // How many times the transport has listed the bus (every open lists it
  // first, so a reader's probe for an absent device counts too).
  int ListingCount() const;

 private:
  class Backend;
  std::shared_ptr<Backend> backend_;  // shared with the installed device list
  std::shared_ptr<Backend> previousBusBackend_;           // put back when the bus goes
  os::IPresentDeviceSource* previousDeviceList_ = nullptr;  // the same
};

// The keys of a HID keyboard chord (modifier bits, usage id) as virtual
// keys, modifiers first; empty when the usage has no key here.
std::vector<unsigned> ChordVirtualKeys(std::uint8_t modifier, std::uint8_t usage);

}  // namespace testsupport
