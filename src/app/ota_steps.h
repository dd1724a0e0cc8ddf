// The firmware image of an upgrade over HID: read from the executable's
// folder into the process-wide token list that the main window's block
// senders (CMainWnd::SendMouseOtaBlock and the others) send from.
//
// The list is touched only by the UI thread (the hub loads it on a start
// acknowledgement and the senders read it on each data acknowledgement), so
// it takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Image bytes per block.
inline constexpr std::size_t kOtaBlockSize = 57;
// The mouse numbers its blocks with 16 bits: a longer image cannot be sent.
inline constexpr std::size_t kOtaMaxImageBytes = 65536 * kOtaBlockSize;

// The image as read: its bytes, with their count and sum taken at load.
struct OtaImage {
  std::vector<std::uint8_t> bytes;
  int byteCount = 0;
  int byteSum = 0;
};

// Parses the text of an image file; false (image untouched) for a short,
// empty, malformed or oversized image.
bool ParseOtaImage(std::string_view fileBytes, OtaImage& image);

// Reads the image file of the executable's folder; false for a missing,
// short or invalid image, in which case nothing may be sent.
bool LoadOtaImage(const std::string& fileName);

// The image loaded last (empty before the first load succeeds).
const OtaImage& LoadedOtaImage();
