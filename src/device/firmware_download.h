// The firmware check of a device that has become ready: the maker's API is
// asked for a new image of the mouse and of the receiver, and each image it
// offers is downloaded into the executable's folder, where an upgrade finds
// it. Nothing is shown; the only result is an image file.
#pragma once

#include <string>

// Starts the mouse and then the receiver firmware download on threads of
// their own and returns at once. A download of an image still running is
// not started again.
void StartFirmwareDownload();

// The download behind StartFirmwareDownload: the server's by default; tests
// of the device timers install a counting twin.
class IFirmwareDownload {
 public:
  virtual ~IFirmwareDownload() = default;
  virtual void StartFirmwareDownload() = 0;
};

IFirmwareDownload& GetFirmwareDownload();
IFirmwareDownload* InstallFirmwareDownload(IFirmwareDownload* download);

// Which image a download thread fetches.
enum class FirmwareTarget { kMouse, kDongle };

// The image file of the target ("Talvex_Mouse_FM.dat", "Talvex_Dongle_FM.dat").
const char* FirmwareImageFile(FirmwareTarget target);

// The upgrade request's address for the target: the maker's API host (the
// live one when the model information chose it, else the test host), always
// over HTTPS (a bare host gets "https://"), path "/api/upgrade", the query
// values URL-encoded. Empty when no host is set or the host is plain HTTP.
std::string FirmwareRequestUrl(FirmwareTarget target);

// The thread bodies: one request, then at most one download.
void DownloadMouseFirmwareThread();
void DownloadDongleFirmwareThread();

// Download threads that have not ended yet (tests wait for 0).
int RunningFirmwareDownloads();
