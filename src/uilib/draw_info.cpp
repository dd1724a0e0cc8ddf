#include "uilib/draw_info.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Layouts were written for a platform whose long has 32 bits: a number out of
// that range saturates there, so sums of a few lengths in 64 bits never overflow.
long ReadNumber(const wchar_t* text, wchar_t** end) {
  constexpr long kMost = 2147483647L;
  const long value = std::wcstol(text, end, 10);
  return value > kMost ? kMost : value < -kMost - 1 ? -kMost - 1 : value;
}

// Comma-separated integers; stops at the first part that is not a number.
std::vector<long> ParseNumberList(const wchar_t* text) {
  std::vector<long> values;
  if (text == nullptr) return values;
  const wchar_t* p = text;
  while (*p != L'\0') {
    while (*p == L' ') ++p;
    wchar_t* end = nullptr;
    const long value = ReadNumber(p, &end);
    if (end == p) break;
    values.push_back(value);
    p = end;
    while (*p == L' ') ++p;
    if (*p != L',') break;
    ++p;
  }
  return values;
}

bool ParseHex(std::wstring_view digits, std::uint32_t& out) {
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t value = 0;
  for (const wchar_t ch : digits) {
    unsigned digit = 0;
    if (ch >= L'0' && ch <= L'9') {
      digit = ch - L'0';
    } else if (ch >= L'a' && ch <= L'f') {
      digit = ch - L'a' + 10;
    } else if (ch >= L'A' && ch <= L'F') {
      digit = ch - L'A' + 10;
    } else {
      return false;
    }
    value = value * 16 + digit;
  }
  out = value;
  return true;
}

void ApplyDrawKey(TDrawInfo& info, const CDuiString& key, const CDuiString& value) {
  const wchar_t* v = value.GetData();
  if (key == L"file" || key == L"res") {
    info.sImageName = value;
  } else if (key == L"restype") {
    info.sResType = value;
  } else if (key == L"dest") {
    info.rcDest = ParseRect(v).value_or(CDuiRect());
  } else if (key == L"source") {
    info.rcSource = ParseRect(v).value_or(CDuiRect());
  } else if (key == L"corner") {
    info.rcCorner = ParseRect(v).value_or(CDuiRect());
  } else if (key == L"padding") {
    info.rcPadding = ParseRect(v).value_or(CDuiRect());
  } else if (key == L"size") {
    info.szImage = ParseSize(v).value_or(CDuiSize());
  } else if (key == L"align") {
    info.sAlign = value;
  } else if (key == L"mask") {
    info.dwMask = ParseColor(v).value_or(0);
  } else if (key == L"fade") {
    const long fade = ParseLong(v).value_or(255);
    info.uFade = static_cast<std::uint8_t>(fade < 0 ? 0 : (fade > 255 ? 255 : fade));
  } else if (key == L"hole") {
    info.bHole = ParseBool(v);
  } else if (key == L"xtiled") {
    info.bTiledX = ParseBool(v);
  } else if (key == L"ytiled") {
    info.bTiledY = ParseBool(v);
  } else if (key == L"hsl") {
    info.bHSL = ParseBool(v);
  }
}

}  // namespace

TDrawInfo ParseDrawInfo(const CDuiString& text) {
  TDrawInfo info;
  info.sDrawString = text;
  const std::wstring s = text.str();
  // A plain path has no key='value' pair.
  if (s.find(L'\'') == std::wstring::npos) {
    info.sImageName = text;
    return info;
  }
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t' || s[i] == L'\r' || s[i] == L'\n')) ++i;
    const std::size_t keyStart = i;
    while (i < s.size() && s[i] != L'=' && s[i] != L' ') ++i;
    const std::wstring key = s.substr(keyStart, i - keyStart);
    while (i < s.size() && s[i] == L' ') ++i;
    if (i >= s.size() || s[i] != L'=') break;
    ++i;
    while (i < s.size() && s[i] == L' ') ++i;
    if (i >= s.size() || s[i] != L'\'') break;
    const std::size_t valueStart = ++i;
    const std::size_t close = s.find(L'\'', valueStart);
    if (close == std::wstring::npos) break;
    ApplyDrawKey(info, CDuiString(key), CDuiString(s.substr(valueStart, close - valueStart)));
    i = close + 1;
  }
  return info;
}

std::optional<std::uint32_t> ParseColor(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  std::wstring_view s(text);
  while (!s.empty() && s.front() == L' ') s.remove_prefix(1);
  std::uint32_t value = 0;
  if (!s.empty() && s.front() == L'#') {
    s.remove_prefix(1);
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    if (!ParseHex(s, value)) return std::nullopt;
    return s.size() == 6 ? (0xFF000000u | value) : value;
  }
  if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
    if (!ParseHex(s.substr(2), value)) return std::nullopt;
    return value;
  }
  const std::optional<long> number = ParseLong(text);
  if (!number || *number < 0 || *number > 0xFFFFFFFFL) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

std::optional<CDuiRect> ParseRect(const wchar_t* text) {
  const std::vector<long> v = ParseNumberList(text);
  if (v.empty()) return std::nullopt;
  auto at = [&v](std::size_t i) { return i < v.size() ? v[i] : 0L; };
  return CDuiRect(at(0), at(1), at(2), at(3));
}

std::optional<CDuiSize> ParseSize(const wchar_t* text) {
  const std::vector<long> v = ParseNumberList(text);
  if (v.empty()) return std::nullopt;
  return CDuiSize(v[0], v.size() > 1 ? v[1] : 0);
}

bool ParseBool(const wchar_t* text) {
  if (text == nullptr) return false;
  return CDuiString(text).CompareNoCase(L"true") == 0 || std::wcscmp(text, L"1") == 0;
}

std::optional<long> ParseLong(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return std::nullopt;
  wchar_t* end = nullptr;
  const long value = ReadNumber(text, &end);
  while (end != nullptr && *end == L' ') ++end;
  if (end == text || end == nullptr || *end != L'\0') return std::nullopt;
  return value;
}
