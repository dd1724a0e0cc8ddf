// Not yet built: the function-tip window. Until it comes, no tip window
// exists and a mode switch shows no picture.
#include "app/hub_neighbours.h"

CFunctionTip* ShowFunctionTip(os::WindowHandle) { return nullptr; }
void CFunctionTip::Popup(int, const std::string&) {}
