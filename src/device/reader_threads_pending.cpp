// Not yet built: the Bluetooth mouse's reader thread. Until it comes, the
// thread ends at once without opening a device.
#include "device/reader_threads.h"

unsigned BluetoothReaderThread(void*) { return 0; }
