#include "os/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace os {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// One iconv handle per thread and direction: handles carry shift state, so
// they are never shared, and no locale is involved.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

Converter& Cp936ToWide() {
  thread_local Converter converter("WCHAR_T", "CP936");
  return converter;
}

Converter& WideToCp936() {
  thread_local Converter converter("CP936", "WCHAR_T");
  return converter;
}

}  // namespace

std::optional<std::wstring> DecodeCp936(std::string_view bytes) {
  std::wstring out;
  if (bytes.empty()) return out;
  Converter& conv = Cp936ToWide();
  if (!conv.valid()) return std::nullopt;
  conv.Reset();

  // Code page 936 never yields more characters than bytes.
  out.resize(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* dest = reinterpret_cast<char*>(out.data());
  std::size_t destLeft = out.size() * sizeof(wchar_t);
  if (iconv(conv.get(), &in, &inLeft, &dest, &destLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;  // EILSEQ or an incomplete character at the end
  }
  out.resize(out.size() - destLeft / sizeof(wchar_t));
  return out;
}

std::string EncodeCp936(std::wstring_view text) {
  std::string out;
  if (text.empty()) return out;
  Converter& conv = WideToCp936();
  if (!conv.valid()) return std::string(text.size(), '?');
  conv.Reset();

  out.reserve(text.size() * 2);
  char buffer[8];
  for (wchar_t ch : text) {
    if (IsSurrogate(static_cast<char32_t>(ch))) {
      out.push_back('?');
      continue;
    }
    char* in = reinterpret_cast<char*>(&ch);
    std::size_t inLeft = sizeof(wchar_t);
    char* dest = buffer;
    std::size_t destLeft = sizeof(buffer);
    if (iconv(conv.get(), &in, &inLeft, &dest, &destLeft) == static_cast<std::size_t>(-1)) {
      conv.Reset();
      out.push_back('?');
      continue;
    }
    out.append(buffer, sizeof(buffer) - destLeft);
  }
  return out;
}

std::wstring DecodeUtf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, cp = b & 0x1F, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, cp = b & 0x0F, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, cp = b & 0x07, minimum = 0x10000;
    }
    bool valid = length > 0 && i + length <= n;
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char c = p[i + k];
      if ((c & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (valid && (cp < minimum || cp > 0x10FFFF || IsSurrogate(cp))) valid = false;
    if (!valid) {
      out.push_back(kReplacement);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += length;
  }
  return out;
}

std::string EncodeUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = static_cast<char32_t>(text[i]);
    if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (IsSurrogate(cp) || cp > 0x10FFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string ToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t ch : text) {
    char32_t cp = static_cast<char32_t>(ch);
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::wstring FromUtf16(std::u16string_view units) {
  std::wstring out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}

}  // namespace os
