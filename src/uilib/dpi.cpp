#include "uilib/dpi.h"

#include "os/system_info.h"

int CDPI::GetMainMonitorDPI() { return os::MainMonitorDpi(); }
