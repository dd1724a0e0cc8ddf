// The key dispatch entries the receiver reader hands key and event codes
// to. The dispatch looks the code up in its tables, runs the key action
// assigned to that key and press kind on the calling thread and posts its
// messages to the main window found at reader start; codes it does not know
// are ignored.
#pragma once

#include <cstdint>

#include "device/device_report.h"
#include "os/window_handle.h"

// A key or event code: byte 3 of a family-2 or TeLink command frame, byte 2
// of an 8373 frame.
void DispatchReceiverCode(os::WindowHandle mainWindow, ReceiverKind receiver, std::uint8_t code);
// The TeLink key-event frame 0x0C 'M' 7 0x11: its key (byte 4), press event
// (byte 5) and sequence number (byte 6).
void DispatchTeLinkKeyEvent(os::WindowHandle mainWindow, std::uint8_t key, std::uint8_t pressEvent,
                            std::uint8_t sequence);

// The dispatch behind the functions above: the press rules by default; tests
// of the readers install a recording twin.
class IKeyDispatch {
 public:
  virtual ~IKeyDispatch() = default;
  virtual void DispatchReceiverCode(os::WindowHandle mainWindow, ReceiverKind receiver, std::uint8_t code) = 0;
  virtual void DispatchTeLinkKeyEvent(os::WindowHandle mainWindow, std::uint8_t key, std::uint8_t pressEvent,
                                      std::uint8_t sequence) = 0;
};

IKeyDispatch& GetKeyDispatch();
IKeyDispatch* InstallKeyDispatch(IKeyDispatch* dispatch);
