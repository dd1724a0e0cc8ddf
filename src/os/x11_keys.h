// The one table from the window system's virtual-key codes to X keysyms,
// and the keysym of a typed character.
#pragma once

namespace os::x11 {

// 0 (NoSymbol) when the key has no X counterpart. Letters give their lower-case
// keysym, as the key is named in the keymap.
unsigned long KeysymOfVirtualKey(unsigned vk);

// The keysym that types character: Latin-1 as itself, the control
// characters of typing (Tab, line breaks, Backspace) as their keys, any
// other code point as its Unicode keysym. 0 for other control
// characters and for what is no character (a lone surrogate, above U+10FFFF).
unsigned long KeysymOfCharacter(char32_t character);

}  // namespace os::x11
