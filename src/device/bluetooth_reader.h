// The Bluetooth reader: the thread that serves the TeLink mouse while it is
// paired over Bluetooth (device family 11). It probes for the mouse's vendor
// collection every 500 ms, opens it into m_hidBluetooth, takes the link over
// from the receiver reader, and decodes the mouse's reports with the TeLink
// rules of the receiver reader. A lost mouse hands the link back (family 5)
// and the probing starts again.
//
// BluetoothReaderThread itself is declared in device/reader_threads.h. It
// runs for the life of the process unless asked to stop.
#pragma once

// Asks the Bluetooth reader to end, for shut-down and tests: a reader waiting
// in a read, a pause or between probes ends at once. It leaves the handle and
// the device state as they are.
void RequestBluetoothReaderStop();
// Lets the reader run again after a stop request.
void ClearBluetoothReaderStop();
// True while a Bluetooth reader thread runs.
bool IsBluetoothReaderRunning();
