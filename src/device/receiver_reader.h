// The receiver reader: the thread that opens the USB receiver named by
// [device] vid and pid, reads its reports and hands each one on (upgrade acknowledgements, audio, key codes, replies), answering
// most command frames with a heartbeat.
//
// A pass that finds no report waits in the read, up to a bound, instead of
// sleeping: a report is handled the moment it arrives and an idle receiver
// costs no wake-ups. The pauses after a report stay (6 ms on the family-2
// and 8373 receivers, none while audio streams; 20 ms after a TeLink frame);
// the 8373 loop, which answers every pass with a heartbeat, waits at most its
// 6 ms pause. A stop request or a take-over wakes any wait at once.
//
// ReceiverReaderThread itself is declared in device/reader_threads.h. It ends
// when no receiver kind matches, when the open fails, after a read failure,
// when another part drops m_hidReceiver and, for the TeLink receiver, when
// the Bluetooth reader has taken over (family 11). At most one reader holds
// the receiver: a start while m_hidReceiver is set returns at once.
//
// The classification below is pure: no allocation, every offset inside the
// read buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/device_report.h"
#include "device/reader_threads.h"

// The receivers it opens, their ids and how each is read are in the
// supported-device table (device/supported_devices.h, FindReceiverBySettings).

// ---- family-2 reports ---------------------------------------------------------------

enum class Family2Report {
  Ignored,               // anything else, an empty read included
  ReceiverUpgradeReply,  // 0x0D 0xAB 0xC0..0xC2
  MouseUpgradeReply,     // 0x0D 0x6A|0x5A 'M' 0x70..0x74
  Command,               // 0x0D 0x5A 'M' code, code not 0: heartbeat, then reply or key code
  Audio,                 // 0x0D 0x5A '?' 0x02
  AudioEnd,              // 0x0D 0x5A 'M' 0x00
};
// The first matching line, in the loop's order.
Family2Report ClassifyReceiverReport(const ReportBuffer& report);

// What an upgrade reply does; all its messages carry zero parameters.
struct UpgradeReplyAction {
  unsigned message = 0;           // 0: nothing is posted
  bool toSettingsWindow = false;  // else the main window
  const char* deleteFile = nullptr;  // a firmware image in the executable's folder, deleted first
};
UpgradeReplyAction UpgradeReplyActionFor(const ReportBuffer& report);

// ---- TeLink reports -----------------------------------------------------------------

enum class TeLinkReport {
  Audio,  // report id 0x1B: read again without a pause
  Frame,  // report id 0x0C
  Other,  // any other id, or an empty read
};
TeLinkReport ClassifyTeLinkReport(const ReportBuffer& report, int readResult);
// Byte 1 'M' and byte 2 4: answered with a heartbeat for the mouse types
// "113" and "251" only.
bool TeLinkFrameWantsHeartbeat(const ReportBuffer& report);
// The key-event frame 0x0C 'M' 7 0x11.
bool IsTeLinkKeyEventFrame(const ReportBuffer& report);

struct ReplyContext;
// Sends the heartbeat a frame asks for (TeLinkFrameWantsHeartbeat, mouse
// types "113" and "251").
void AnswerTeLinkHeartbeat(const ReportBuffer& report);
// One 0x0C frame of the TeLink receiver or the Bluetooth mouse (the
// context's TeLink family): heartbeat, key event, speech-chip piece, then the
// reply or key code in byte 3. The mouse-not-linked frame is the receiver's
// only.
void HandleTeLinkFrame(const ReportBuffer& report, const ReplyContext& context);

// ---- 8373 reports -------------------------------------------------------------------

// Every pass is answered with a heartbeat, an empty read (code 0) included,
// except codes 0x69 and 0x10.
bool Receiver8373WantsHeartbeat(std::uint8_t code);

// ---- stopping -----------------------------------------------------------------------

// Asks a running receiver reader to end, for shut-down and tests: a reader
// waiting in a read or a pause ends at once. It leaves the handle and the
// device state as they are.
void RequestReceiverReaderStop();
// Wakes a receiver reader waiting in a read or a pause, so it tests its loop
// again at once: call after dropping m_hidReceiver or setting family 11.
void WakeReceiverReader();
// Lets readers run again after a stop request.
void ClearReceiverReaderStop();
// True from a stop request until it is cleared (a reader body of its own
// ends on it too).
bool ReceiverReaderStopRequested();
