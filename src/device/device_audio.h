// Device audio: what the readers do with the mouse's audio reports. They
// buffer and decode the audio (IMA ADPCM, descrambled where the firmware
// requires it) and hand it, in batches, to the main window's current speech
// engine or to the speech service. The reports are read during the call only.
//
// Threads: the receiver reader, the Bluetooth reader and the UI thread (the
// end-of-recording and key-up handling) share the buffers; every access
// holds the device-audio lock, never across an engine or sender call.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device_report.h"

class CMainWnd;

// Where decoded and raw device audio goes, above the device link: the speech
// engine of the main window a reader serves (dictation) or the speech
// service. Start-up installs the program's sink before the readers start;
// until then audio is dropped. Called without the device-audio lock held.
class IDeviceAudioSink {
 public:
  virtual ~IDeviceAudioSink() = default;
  // PCM bytes to the window's current engine; with end, the engine's session
  // stops after the write. Nothing when the window has no engine.
  virtual void WriteToEngine(CMainWnd* mainWindow, const std::uint8_t* pcm, int bytes, bool end) = 0;
  // One audio frame to the speech service, and the status of the next one.
  virtual void SendFrame(const char* data, int length, bool rate8k) = 0;
  virtual void SetFrameStatus(int status) = 0;
};

IDeviceAudioSink& GetDeviceAudioSink();
IDeviceAudioSink* InstallDeviceAudioSink(IDeviceAudioSink* sink);

// 100 from a family-2 audio report until the end-of-audio report, else 0;
// while it is 100 the family-2 read loop does not pause after a read that
// returned data.
extern std::atomic<int> ReceiverAudioActive;

// A family-2 audio report 0x0D 0x5A 0x3F 0x02.
void OnReceiverAudioReport(CMainWnd* mainWindow, const ReportBuffer& report);
// The family-2 end-of-audio report 0x0D 0x5A 'M' 0x00.
void OnReceiverAudioEnd(CMainWnd* mainWindow);
// A TeLink audio report (id 0x1B) of family 10 or 11.
void OnTeLinkAudioReport(CMainWnd* mainWindow, const ReportBuffer& report, int family);
// The handlers behind the three entries above: the decoders of this file by
// default; tests of the readers install a recording twin.
class IDeviceAudioReports {
 public:
  virtual ~IDeviceAudioReports() = default;
  virtual void OnReceiverAudioReport(CMainWnd* mainWindow, const ReportBuffer& report) = 0;
  virtual void OnReceiverAudioEnd(CMainWnd* mainWindow) = 0;
  virtual void OnTeLinkAudioReport(CMainWnd* mainWindow, const ReportBuffer& report, int family) = 0;
};

IDeviceAudioReports& GetDeviceAudioReports();
IDeviceAudioReports* InstallDeviceAudioReports(IDeviceAudioReports* reports);

// Hands DevicePcmBuffer on once it holds 1400 samples or more (families 10, 11).
void HandOffDevicePcm(CMainWnd* mainWindow);

// The whole of DevicePcmBuffer (decoded 16-bit samples), emptied in the same
// step: the end-of-recording handlers take the rest of a recording this way.
std::vector<std::int16_t> TakeDevicePcmBuffer();
// The whole of DeviceSaveBuffer (the copy kept while [device] save_data is
// "on"), emptied in the same step: the key-up handling writes it to a file.
std::vector<std::int16_t> TakeDeviceSaveBuffer();

// ---- the decoders and the block layouts ----

// The family-2 decoder state, carried from report to report and recording
// to recording.
struct ImaAdpcmState {
  std::int32_t predictor = 0;
  std::int32_t index = 0;
};
// The family-2 decoder's state: zero at start and never reset, so a new
// recording continues where the last one ended. Only the receiver reader
// touches it (tests may set it before they feed reports).
extern ImaAdpcmState ReceiverAdpcmState;

// Decodes one IMA block (2-byte predictor, step index, reserved byte, then
// codes low nibble first) into count = 2 x (block length - 4) samples. A
// header step index above 88 is taken as 88.
void AdpcmDecodeBlock(const std::uint8_t* block, std::int16_t* out, int count);
// Decodes count 4-bit codes (low nibble first) from state; the state after
// the last code is written back.
void ImaAdpcmDecode(ImaAdpcmState& state, const std::uint8_t* data, int count, std::int16_t* out);
// destination[i] = source[i] XOR table[i]; length is at most 100.
void DescrambleAudio(const std::uint8_t* source, std::uint8_t* destination, int length);

// Where one TeLink audio block sits in its report (from byte 1) and how it
// is read.
struct AudioBlockLayout {
  int blockBytes = 0;
  bool descrambled = false;
  int samples = 0;  // 2 x (blockBytes - 4)
};
// The firmware number v of an fv text: its leading decimal digits, 0 when
// there are none.
int FirmwareNumber(const std::wstring& fvText);
// Family 11 (the Bluetooth mouse) by firmware number and mouse type, and
// family 10 (the TeLink receiver) by firmware number.
AudioBlockLayout BluetoothAudioLayout(int firmware, const std::string& mouseType);
AudioBlockLayout TeLinkReceiverAudioLayout(int firmware);
// The layout OnTeLinkAudioReport applies for a family: one of the two above,
// or an empty layout (no block) for any other family.
AudioBlockLayout TeLinkAudioLayout(int family, int firmware, const std::string& mouseType);
