// Not yet built: the firmware download. Until it comes, a ready device
// checks for no firmware.
#include "device/firmware_download.h"

void StartFirmwareDownload() {}
