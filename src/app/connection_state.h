// The main window's two operations on the device link: restarting the
// receiver reader and showing the connection state, plus the one guarded way
// the main window starts a receiver reader.
#pragma once

#include <chrono>

class CMainWnd;

// Starts ReceiverReaderThread on its own thread with the main window as its
// parameter, unless a reader this function started is still running: two
// device notices arriving before the first reader has opened the receiver
// must not start two readers on one device. True when a reader was started.
bool StartReceiverReader(CMainWnd* mainWindow);
// The start-up scan's result: when it found a device and the main window has
// already started its reader (which found no ids then, on a first start),
// the reader is started, or run once more when one is still running. Before
// the main window exists it does nothing: the window's own start finds the
// ids the scan stored. Nothing after the main window has begun to go.
void StartReceiverReaderAfterScan();
// True from such a start until that reader has returned.
bool IsReceiverReaderRunning();
// Asks both reader threads to end and waits for them, at most timeout: they
// hold the main window, which is freed after its destruction. They stay
// stopped (a relaunch is a new process).
void StopDeviceReaders(std::chrono::milliseconds timeout);

// The settings window's connection repair: a new receiver reader when none
// holds the receiver while a device is present, the device's microphone as
// the default capture device, and a fresh start of the speech engine.
void RestartReceiverReader(CMainWnd* mainWindow);

// Tells the settings window the connection state may have changed and shows
// it on the tray icon (channel text and icon 101 when connected, "device
// disconnect" and icon 102 when not).
void UpdateConnectionStateUi(CMainWnd* mainWindow);

// The body StartReceiverReader runs on the reader's thread:
// ReceiverReaderThread by default; tests install a twin (a body that waits
// and counts), which must outlive the readers it starts.
class IReceiverReaderBody {
 public:
  virtual ~IReceiverReaderBody() = default;
  virtual unsigned Run(void* mainWindow) = 0;
};

IReceiverReaderBody& GetReceiverReaderBody();
IReceiverReaderBody* InstallReceiverReaderBody(IReceiverReaderBody* body);
