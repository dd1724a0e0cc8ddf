// The binding to the word-capture library that reports the text highlighted
// under the mouse cursor. The library is loaded at run time; the program
// calls it through a table of its exports, on the UI thread only.
#pragma once

#include <cstdint>

// The highlight-ready callback the program registers: two 32-bit values
// (the point of the highlight as x | y << 16, and the window that gets the
// focus back as its id, os::GetWindowId),
// result always 0.
using WordCaptureReadyCallback = int (*)(std::uint32_t packedPoint, std::uint32_t value);

// The exports the program calls; every other export of the library must
// exist for a load to succeed but is never called. Null while not loaded.
struct WordCaptureFunctions {
  int (*SetDelay)(int delay) = nullptr;
  int (*EnableHighlightCapture)(int enable) = nullptr;
  // Stores a zero-terminated UTF-16 text in *text; non-zero when it did.
  int (*GetHighlightText2)(unsigned x, unsigned y, char16_t** text) = nullptr;
  void (*FreeString)(char16_t** text) = nullptr;
  int (*SetHighlightReadyCallback)(WordCaptureReadyCallback callback) = nullptr;
};

// The library's file name in the program's folder.
inline constexpr const char* kWordCaptureLibrary = "GetWord.dll";

// The process-wide table (UI thread only).
WordCaptureFunctions& WordCaptureTable();

// Loads the library from the program's folder (once: a library already
// loaded is kept) and resolves its exports; true only when the library is
// loaded and every export was found. On failure nothing stays loaded.
bool LoadWordCapture();
// Clears the table and releases the library; false when none was loaded.
bool UnloadWordCapture();
