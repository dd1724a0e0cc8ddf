// Not yet built: the key dispatch. Until it comes, key and event codes from
// the receivers run nothing.
#include "device/report_dispatch.h"

void DispatchReceiverCode(os::WindowHandle, ReceiverKind, std::uint8_t) {}
void DispatchTeLinkKeyEvent(os::WindowHandle, std::uint8_t, std::uint8_t, std::uint8_t) {}
