// Not yet built: the firmware download. Until it comes, a ready device
// checks for no firmware.
#include "device/firmware_download.h"
#include "os/seam.h"

namespace {

class ServerFirmwareDownload final : public IFirmwareDownload {
 public:
  void StartFirmwareDownload() override {}
};

IFirmwareDownload& DefaultFirmwareDownload() {
  static ServerFirmwareDownload download;
  return download;
}

os::Seam<IFirmwareDownload> g_firmwareDownload(DefaultFirmwareDownload);

}  // namespace

IFirmwareDownload& GetFirmwareDownload() { return g_firmwareDownload.Get(); }
IFirmwareDownload* InstallFirmwareDownload(IFirmwareDownload* download) {
  return g_firmwareDownload.Install(download);
}

void StartFirmwareDownload() { GetFirmwareDownload().StartFirmwareDownload(); }
