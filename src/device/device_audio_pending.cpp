// Not yet built: device audio. Until it comes, audio reports are dropped.
#include "device/device_audio.h"

std::atomic<int> ReceiverAudioActive{0};

void OnReceiverAudioReport(CMainWnd*, const ReportBuffer&) {}
void OnReceiverAudioEnd(CMainWnd*) {}
void OnTeLinkAudioReport(CMainWnd*, const ReportBuffer&, int) {}
void HandOffDevicePcm(CMainWnd*) {}
std::vector<std::int16_t> TakeDevicePcmBuffer() { return {}; }
std::vector<std::int16_t> TakeDeviceSaveBuffer() { return {}; }
