// Empty device-audio entries for tests that run the readers without a main
// window's speech engine: audio reports are dropped.
#include "device/device_audio.h"

std::atomic<int> ReceiverAudioActive{0};

void OnReceiverAudioReport(CMainWnd*, const ReportBuffer&) {}
void OnReceiverAudioEnd(CMainWnd*) {}
void OnTeLinkAudioReport(CMainWnd*, const ReportBuffer&, int) {}
