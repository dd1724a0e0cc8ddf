// The firmware image of an upgrade over HID: read from the executable's
// folder into the process-wide token list that the main window's block
// senders (CMainWnd::SendMouseOtaBlock and the others) send from.
#pragma once

#include <string>

// Reads the image file of the executable's folder; false for a missing,
// short or invalid image, in which case nothing may be sent.
bool LoadOtaImage(const std::string& fileName);
