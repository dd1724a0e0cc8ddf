// A fixture screen: the in-process window server with pixels whose value
// encodes their own position, so a copy of any part of the screen tells
// where it came from.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "os/window_server.h"

namespace testsupport {

// A screen whose pixel (x, y) encodes its own position.
class PatternScreen final : public os::IWindowServer {
 public:
  explicit PatternScreen(os::IWindowServer& twin) : twin_(twin) {}
  static std::uint32_t At(int x, int y) { return 0xFF000000u | (static_cast<std::uint32_t>(x) << 12) | y; }
  os::ScreenPixels CaptureScreen(const os::Rect& area) override {
    os::ScreenPixels pixels{static_cast<int>(area.Width()), static_cast<int>(area.Height()), {}};
    for (long y = area.top; y < area.bottom; ++y) {
      for (long x = area.left; x < area.right; ++x) pixels.argb.push_back(At(static_cast<int>(x), static_cast<int>(y)));
    }
    return pixels;
  }
  os::WindowHandle SetFocus(os::WindowHandle w) override { return twin_.SetFocus(w); }
  os::WindowHandle GetFocus() override { return twin_.GetFocus(); }
  bool SetForegroundWindow(os::WindowHandle w) override { return twin_.SetForegroundWindow(w); }
  os::WindowHandle GetForegroundWindow() override { return twin_.GetForegroundWindow(); }
  std::wstring GetForeignClassName(os::WindowHandle w) override { return twin_.GetForeignClassName(w); }
  std::wstring GetForeignWindowText(os::WindowHandle w) override { return twin_.GetForeignWindowText(w); }
  os::WindowHandle WindowFromPoint(os::Point p) override { return twin_.WindowFromPoint(p); }
  int GetScreenWidth() override { return twin_.GetScreenWidth(); }
  int GetScreenHeight() override { return twin_.GetScreenHeight(); }
  unsigned GetDoubleClickTime() override { return twin_.GetDoubleClickTime(); }
  os::Point GetCursorPos() override { return twin_.GetCursorPos(); }
  void SetCursorPos(os::Point p) override { twin_.SetCursorPos(p); }
  int ShowCursor(bool show) override { return twin_.ShowCursor(show); }
  int GetCursorDisplayCount() override { return twin_.GetCursorDisplayCount(); }
  os::CursorHandle SetCursor(os::CursorHandle c) override { return twin_.SetCursor(c); }
  os::CursorHandle GetCursor() override { return twin_.GetCursor(); }
  bool GetGUIThreadInfo(std::thread::id t, os::GUIThreadInfo& info) override { return twin_.GetGUIThreadInfo(t, info); }

 private:
  os::IWindowServer& twin_;
};

}  // namespace testsupport
