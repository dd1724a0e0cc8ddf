// The handle of a window of the window system. Opaque to the feature code:
// it is only passed back to the window system, compared, or tested for null.
#pragma once

namespace os {
struct WindowObject;
using WindowHandle = WindowObject*;
}  // namespace os
