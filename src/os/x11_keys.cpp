#include "os/x11_keys.h"

#include <map>

#include "os/input.h"

// After the program's own headers: Xlib's macros (None, Bool, ...) would rename their names.
#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace os::x11 {

unsigned long KeysymOfVirtualKey(unsigned vk) {
  vk &= 0xFF;
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return XK_KP_0 + (vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return XK_F1 + (vk - VK_F1);
  static const std::map<unsigned, unsigned long> kKeys = {
      {VK_BACK, XK_BackSpace},
      {VK_TAB, XK_Tab},
      {0x0C, XK_Clear},
      {VK_RETURN, XK_Return},
      {VK_SHIFT, XK_Shift_L},
      {VK_CONTROL, XK_Control_L},
      {VK_MENU, XK_Alt_L},
      {VK_PAUSE, XK_Pause},
      {VK_CAPITAL, XK_Caps_Lock},
      {VK_ESCAPE, XK_Escape},
      {VK_SPACE, XK_space},
      {VK_PRIOR, XK_Prior},
      {VK_NEXT, XK_Next},
      {VK_END, XK_End},
      {VK_HOME, XK_Home},
      {VK_LEFT, XK_Left},
      {VK_UP, XK_Up},
      {VK_RIGHT, XK_Right},
      {VK_DOWN, XK_Down},
      {0x2C, XK_Print},
      {VK_INSERT, XK_Insert},
      {VK_DELETE, XK_Delete},
      {0x2F, XK_Help},
      {VK_LWIN, XK_Super_L},
      {VK_RWIN, XK_Super_R},
      {0x5D, XK_Menu},
      {0x6A, XK_KP_Multiply},
      {0x6B, XK_KP_Add},
      {0x6C, XK_KP_Separator},
      {0x6D, XK_KP_Subtract},
      {0x6E, XK_KP_Decimal},
      {0x6F, XK_KP_Divide},
      {0x90, XK_Num_Lock},
      {0x91, XK_Scroll_Lock},
      {VK_LSHIFT, XK_Shift_L},
      {VK_RSHIFT, XK_Shift_R},
      {VK_LCONTROL, XK_Control_L},
      {VK_RCONTROL, XK_Control_R},
      {VK_LMENU, XK_Alt_L},
      {VK_RMENU, XK_Alt_R},
      {0xA6, XF86XK_Back},
      {0xA7, XF86XK_Forward},
      {0xA8, XF86XK_Refresh},
      {0xA9, XF86XK_Stop},
      {0xAA, XF86XK_Search},
      {0xAB, XF86XK_Favorites},
      {0xAC, XF86XK_HomePage},
      {0xAD, XF86XK_AudioMute},
      {0xAE, XF86XK_AudioLowerVolume},
      {0xAF, XF86XK_AudioRaiseVolume},
      {0xB0, XF86XK_AudioNext},
      {0xB1, XF86XK_AudioPrev},
      {0xB2, XF86XK_AudioStop},
      {0xB3, XF86XK_AudioPlay},
      {0xB4, XF86XK_Mail},
      {0xB5, XF86XK_AudioMedia},
      {0xB6, XF86XK_Launch0},
      {0xB7, XF86XK_Launch1},
      {0xBA, XK_semicolon},
      {0xBB, XK_equal},
      {0xBC, XK_comma},
      {0xBD, XK_minus},
      {0xBE, XK_period},
      {0xBF, XK_slash},
      {0xC0, XK_grave},
      {0xDB, XK_bracketleft},
      {0xDC, XK_backslash},
      {0xDD, XK_bracketright},
      {0xDE, XK_apostrophe},
  };
  const auto found = kKeys.find(vk);
  return found != kKeys.end() ? found->second : NoSymbol;
}

unsigned long KeysymOfCharacter(char32_t character) {
  switch (character) {
    case U'\b': return XK_BackSpace;
    case U'\t': return XK_Tab;
    case U'\r':
    case U'\n': return XK_Return;
    default: break;
  }
  if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return NoSymbol;
  if (character >= 0xD800 && character <= 0xDFFF) return NoSymbol;
  if (character > 0x10FFFF) return NoSymbol;
  if (character <= 0xFF) return static_cast<KeySym>(character);
  return static_cast<KeySym>(0x01000000 | character);
}

}  // namespace os::x11
