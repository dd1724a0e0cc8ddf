// DPI scaling of the UI library.
#pragma once

#include <algorithm>
#include <climits>

class CDPI {
 public:
  // The main monitor's DPI, as the window system reports it.
  static int GetMainMonitorDPI();

  CDPI() = default;
  int GetDPI() const { return dpi_; }
  void SetDPI(int dpi) { dpi_ = dpi > 0 ? dpi : kDefaultDpi; }
  // Scales a length given at 96 DPI to the current DPI. Lengths come from
  // layouts, so a result beyond int saturates instead of overflowing.
  int Scale(int value) const {
    const long long scaled = static_cast<long long>(value) * dpi_ / kDefaultDpi;
    return static_cast<int>(std::clamp<long long>(scaled, INT_MIN, INT_MAX));
  }

 private:
  static constexpr int kDefaultDpi = 96;
  int dpi_ = kDefaultDpi;
};
