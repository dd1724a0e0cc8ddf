// The key names of the fixed US layout, by scan code.
#include <algorithm>
#include <map>
#include <string_view>

#include "os/input.h"

namespace os {
namespace {

constexpr unsigned kExtended = 0x100;

std::wstring_view NamedKey(unsigned scan) {
  static const std::map<unsigned, std::wstring_view> kNames = {
      {0x01, L"Esc"},
      {0x0E, L"Backspace"},
      {0x0F, L"Tab"},
      {0x1C, L"Enter"},
      {0x1D, L"Ctrl"},
      {0x2A, L"Shift"},
      {0x36, L"Right Shift"},
      {0x37, L"Num *"},
      {0x38, L"Alt"},
      {0x39, L"Space"},
      {0x3A, L"Caps Lock"},
      {0x3B, L"F1"},
      {0x3C, L"F2"},
      {0x3D, L"F3"},
      {0x3E, L"F4"},
      {0x3F, L"F5"},
      {0x40, L"F6"},
      {0x41, L"F7"},
      {0x42, L"F8"},
      {0x43, L"F9"},
      {0x44, L"F10"},
      {0x45, L"Pause"},
      {0x46, L"Scroll Lock"},
      {0x47, L"Num 7"},
      {0x48, L"Num 8"},
      {0x49, L"Num 9"},
      {0x4A, L"Num -"},
      {0x4B, L"Num 4"},
      {0x4C, L"Num 5"},
      {0x4D, L"Num 6"},
      {0x4E, L"Num +"},
      {0x4F, L"Num 1"},
      {0x50, L"Num 2"},
      {0x51, L"Num 3"},
      {0x52, L"Num 0"},
      {0x53, L"Num Del"},
      {0x54, L"Sys Req"},
      {0x57, L"F11"},
      {0x58, L"F12"},
      {kExtended | 0x1C, L"Num Enter"},
      {kExtended | 0x1D, L"Right Ctrl"},
      {kExtended | 0x35, L"Num /"},
      {kExtended | 0x37, L"Prnt Scrn"},
      {kExtended | 0x38, L"Right Alt"},
      {kExtended | 0x45, L"Num Lock"},
      {kExtended | 0x47, L"Home"},
      {kExtended | 0x48, L"Up"},
      {kExtended | 0x49, L"Page Up"},
      {kExtended | 0x4B, L"Left"},
      {kExtended | 0x4D, L"Right"},
      {kExtended | 0x4F, L"End"},
      {kExtended | 0x50, L"Down"},
      {kExtended | 0x51, L"Page Down"},
      {kExtended | 0x52, L"Insert"},
      {kExtended | 0x53, L"Delete"},
      {kExtended | 0x5B, L"Left Windows"},
      {kExtended | 0x5C, L"Right Windows"},
      {kExtended | 0x5D, L"Application"},
  };
  const auto found = kNames.find(scan);
  return found != kNames.end() ? found->second : std::wstring_view();
}

// A key that types a character is named by that character, unshifted (letters
// in capitals).
std::wstring_view CharacterKey(unsigned scan) {
  static const std::map<unsigned, std::wstring_view> kCharacters = [] {
    static const wchar_t* const kRows[] = {L"1234567890-=", L"QWERTYUIOP[]", L"ASDFGHJKL;'`", L"\\ZXCVBNM,./"};
    const unsigned rowStarts[] = {0x02, 0x10, 0x1E, 0x2B};
    std::map<unsigned, std::wstring_view> characters;
    for (int row = 0; row < 4; ++row) {
      const std::wstring_view keys = kRows[row];
      for (unsigned i = 0; i < keys.size(); ++i) characters[rowStarts[row] + i] = keys.substr(i, 1);
    }
    return characters;
  }();
  const auto found = kCharacters.find(scan);
  return found != kCharacters.end() ? found->second : std::wstring_view();
}

}  // namespace

KeyboardLayout GetKeyboardLayout(std::uint32_t) { return kUsKeyboardLayout; }

unsigned MapVirtualKeyExW(unsigned code, unsigned mapType, KeyboardLayout) {
  return mapType == MAPVK_VK_TO_VSC ? MapVirtualKeyToScanCode(code) : 0;
}

int GetKeyNameTextW(long lParam, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const auto bits = static_cast<unsigned long>(lParam);
  const unsigned scan = (bits >> 16) & 0xFF;
  const bool extended = (bits & (1ul << 24)) != 0;
  std::wstring_view name = NamedKey(extended ? (kExtended | scan) : scan);
  if (name.empty() && !extended) name = CharacterKey(scan);
  const std::size_t length = std::min(name.size(), static_cast<std::size_t>(size - 1));
  std::copy_n(name.data(), length, buffer);
  buffer[length] = L'\0';
  return static_cast<int>(length);
}

}  // namespace os
