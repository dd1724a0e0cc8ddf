// The device-audio entries the receiver reader hands audio reports to. They
// buffer and decode the audio and pass it to the main window's current
// speech engine or the speech service; the reports are read during the
// call only.
#pragma once

#include <atomic>

#include "device/device_report.h"

class CMainWnd;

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
