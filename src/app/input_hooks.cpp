#include "app/input_hooks.h"

#include <string>

#include "config/text_helpers.h"
#include "os/window_system.h"

bool IsChatWindowForeground() {
  const os::WindowHandle foreground = os::GetForegroundWindow();
  if (foreground == nullptr) return false;
  // The title as the system code page gives it, cut to 255 bytes.
  std::string title = WideToAnsi(os::GetWindowTextW(foreground));
  if (title.size() > 255) title.resize(255);
  return title == "NorbrookChat" || title == "chatcefwnd";
}
