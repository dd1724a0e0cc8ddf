// DPI scaling of the UI library.
#pragma once

class CDPI {
 public:
  // The main monitor's DPI, as the window system reports it.
  static int GetMainMonitorDPI();

  CDPI() = default;
  int GetDPI() const { return dpi_; }
  void SetDPI(int dpi) { dpi_ = dpi > 0 ? dpi : kDefaultDpi; }
  // Scales a length given at 96 DPI to the current DPI.
  int Scale(int value) const { return value * dpi_ / kDefaultDpi; }

 private:
  static constexpr int kDefaultDpi = 96;
  int dpi_ = kDefaultDpi;
};
