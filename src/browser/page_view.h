// What of a Chromium page a browser's window shows and hears: the page
// renders at the window's client size, its screencast frames are decoded on
// a thread of the view's own and presented into the window (through the
// window display in force) while the display shows the window, and the
// window's pointer, key and focus messages become the page's input.
//
// Threads: Shown, Sized and HandleMessage run on the window's thread (the
// engine's UI thread); Frame on the DevTools reader thread. The frame
// waiting to be decoded is guarded by the view's lock, which is never held
// across a pipe write or a call into the display.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/thread_annotations.h"
#include "os/window_system.h"

namespace cef_chromium {

class Page;

class PageView {
 public:
  PageView(std::shared_ptr<Page> page, os::WindowHandle window);
  ~PageView();  // Stop
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // Whether the display shows the window: frames come only while it does.
  void Shown(bool shown);
  // The window's client size: the page's view follows it.
  void Sized(int width, int height);
  // A message to the window; true when it became the page's input.
  bool HandleMessage(unsigned message, os::Wparam wParam, os::Lparam lParam);
  // A screencast frame; only the newest waiting one is decoded.
  void Frame(std::string pngBase64, int ackId);
  // Ends the decoding thread; later frames are dropped.
  void Stop();

 private:
  struct Waiting {
    std::string png;
    int ackId = 0;
  };
  void Decode();
  void Mouse(const char* type, const char* button, int clickCount, os::Wparam keys, os::Lparam lParam);
  void Key(const char* type, unsigned virtualKey);
  void Char(char16_t unit);
  int Modifiers(os::Wparam mouseKeys) const;

  const std::shared_ptr<Page> page_;
  const os::WindowHandle window_;

  // The window's thread only.
  bool shown_ = false;
  int width_ = 0;
  int height_ = 0;
  bool alt_ = false;
  bool shift_ = false;
  bool control_ = false;
  int clickCount_ = 1;          // of the press a release ends
  char16_t highSurrogate_ = 0;  // the first half of a character typed in two WM_CHARs

  os::Mutex mutex_;
  std::condition_variable wake_;
  std::optional<Waiting> waiting_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread decoder_;
};

// Base64 (the standard alphabet, padding optional) to bytes; nullopt for
// any other character.
std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string& text);

// A PNG into 0xAARRGGBB pixels (not premultiplied), row by row; false for
// bytes that are not a whole PNG or sides beyond 16384.
bool DecodePng(const std::vector<std::uint8_t>& png, int& width, int& height, std::vector<std::uint32_t>& argb);

// The DOM key and code names of a virtual key, as the page's key events
// carry them ("Enter", "Enter"; "a", "KeyA"); empty where none is known.
struct DomKey {
  std::string key;
  std::string code;
};
DomKey DomKeyOf(unsigned virtualKey, bool shift);

}  // namespace cef_chromium
