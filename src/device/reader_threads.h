// The two device reader threads. Each reads its HID link in a loop whose
// waits are bounded and end at once on a stop request, decodes the reports
// into key actions, audio and device state, and reaches the UI only by
// posting messages. Started by the main window with itself
// (a CMainWnd*) as the parameter; the result is 0.
#pragma once

// The receiver's reader.
unsigned ReceiverReaderThread(void* mainWindow);
// The Bluetooth mouse's reader.
unsigned BluetoothReaderThread(void* mainWindow);
