// Not yet built: the device reader threads. Until they come, each thread
// ends at once without opening a device.
#include "device/reader_threads.h"

unsigned ReceiverReaderThread(void*) { return 0; }
unsigned BluetoothReaderThread(void*) { return 0; }
