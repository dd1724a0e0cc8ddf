#include "uilib/dui_string.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>

namespace {

// Windows formats wide text with %s meaning a wide string and %S a narrow
// one (%c and %C likewise), and accepts the length modifier I64. This
// platform's vswprintf reads %s as narrow and wants %ls for wide, and reads
// I as a flag, so formats written for the library are translated first.
std::wstring TranslateWideFormat(const wchar_t* format) {
  std::wstring out;
  const std::wstring_view in(format);
  std::size_t i = 0;
  while (i < in.size()) {
    out.push_back(in[i]);
    if (in[i++] != L'%') continue;
    if (i < in.size() && in[i] == L'%') {
      out.push_back(in[i++]);
      continue;
    }
    while (i < in.size() && std::wcschr(L"-+ #0123456789.*", in[i]) != nullptr) out.push_back(in[i++]);
    if (in.substr(i, 3) == L"I64") {
      out += L"ll";
      i += 3;
    }
    const bool narrow = i < in.size() && in[i] == L'h';
    const bool wide = in.substr(i, 2) == L"ls" || in.substr(i, 2) == L"lc";
    if (narrow || wide) ++i;
    if (i >= in.size()) break;
    const wchar_t conv = in[i];
    if (conv == L's' || conv == L'c') {
      if (!narrow) out.push_back(L'l');  // wide unless marked narrow
      out.push_back(conv);
      ++i;
    } else if (conv == L'S' || conv == L'C') {
      if (wide) out.push_back(L'l');
      out.push_back(conv == L'S' ? L's' : L'c');
      ++i;
    } else if (narrow) {
      out.push_back(L'h');  // an ordinary h modifier (%hd)
    }
  }
  return out;
}

// vswprintf cannot report the length it needs, only failure, so the buffer
// grows until the text fits. The cap stops the growth when the failure is
// something else (narrow text it cannot convert).
constexpr std::size_t kFormatStartSize = 256;
constexpr std::size_t kFormatMaxSize = std::size_t{1} << 20;

bool FormatInto(std::wstring& out, const std::wstring& format, va_list args) {
  for (std::size_t size = kFormatStartSize; size <= kFormatMaxSize; size *= 2) {
    std::wstring buffer(size, L'\0');
    va_list copy;
    va_copy(copy, args);
    const int written = std::vswprintf(buffer.data(), size, format.c_str(), copy);
    va_end(copy);
    if (written >= 0 && static_cast<std::size_t>(written) < size) {
      buffer.resize(static_cast<std::size_t>(written));
      out = std::move(buffer);
      return true;
    }
  }
  return false;
}

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Latin Extended-A pairs its letters: upper case on even code points in
// some ranges and on odd ones in others.
bool IsPairedUpper(wchar_t ch) {
  const bool evenUpper = (ch >= 0x100 && ch <= 0x12F) || (ch >= 0x132 && ch <= 0x137) ||
                         (ch >= 0x14A && ch <= 0x177);
  const bool oddUpper = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
  return (evenUpper && ch % 2 == 0) || (oddUpper && ch % 2 == 1);
}

}  // namespace

wchar_t FoldToLower(wchar_t ch) {
  if (ch >= L'A' && ch <= L'Z') return ch + 0x20;
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 0x20;
  if (ch == 0x178) return 0xFF;
  return IsPairedUpper(ch) ? ch + 1 : ch;
}

wchar_t FoldToUpper(wchar_t ch) {
  if (ch >= L'a' && ch <= L'z') return ch - 0x20;
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
  if (ch == 0xFF) return 0x178;
  return IsPairedUpper(ch - 1) ? ch - 1 : ch;
}

CDuiString::CDuiString(const wchar_t* text) {
  if (text != nullptr) text_ = text;
}

CDuiString::CDuiString(const wchar_t* text, int length) { Assign(text, length); }

void CDuiString::Assign(const wchar_t* text, int length) {
  if (text == nullptr) {
    text_.clear();
    return;
  }
  const std::size_t available = std::wcslen(text);
  const std::size_t take = length < 0 ? available : std::min(available, static_cast<std::size_t>(length));
  text_.assign(text, take);
}

void CDuiString::Append(const wchar_t* text) {
  if (text != nullptr) text_ += text;
}

wchar_t CDuiString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return L'\0';
  return text_[static_cast<std::size_t>(index)];
}

void CDuiString::SetAt(int index, wchar_t ch) {
  if (index < 0 || index >= GetLength()) return;
  text_[static_cast<std::size_t>(index)] = ch;
}

CDuiString& CDuiString::operator+=(const CDuiString& other) {
  text_ += other.text_;
  return *this;
}

CDuiString& CDuiString::operator+=(const wchar_t* text) {
  Append(text);
  return *this;
}

CDuiString& CDuiString::operator+=(wchar_t ch) {
  text_.push_back(ch);
  return *this;
}

CDuiString operator+(const CDuiString& a, const CDuiString& b) {
  CDuiString result(a);
  result += b;
  return result;
}

int CDuiString::Compare(const wchar_t* text) const {
  return text_.compare(text != nullptr ? text : L"");
}

int CDuiString::CompareNoCase(const wchar_t* text) const {
  const std::wstring_view other(text != nullptr ? text : L"");
  const std::size_t common = std::min(text_.size(), other.size());
  for (std::size_t i = 0; i < common; ++i) {
    const wchar_t a = FoldToLower(text_[i]);
    const wchar_t b = FoldToLower(other[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (text_.size() == other.size()) return 0;
  return text_.size() < other.size() ? -1 : 1;
}

CDuiString& CDuiString::MakeUpper() {
  std::transform(text_.begin(), text_.end(), text_.begin(), FoldToUpper);
  return *this;
}

CDuiString& CDuiString::MakeLower() {
  std::transform(text_.begin(), text_.end(), text_.begin(), FoldToLower);
  return *this;
}

CDuiString CDuiString::Left(int count) const {
  return CDuiString(text_.substr(0, static_cast<std::size_t>(Clamp(count, 0, GetLength()))));
}

CDuiString CDuiString::Right(int count) const {
  const int take = Clamp(count, 0, GetLength());
  return CDuiString(text_.substr(static_cast<std::size_t>(GetLength() - take)));
}

CDuiString CDuiString::Mid(int pos, int count) const {
  if (pos < 0 || pos >= GetLength()) return CDuiString();
  const int rest = GetLength() - pos;
  const int take = count < 0 ? rest : std::min(count, rest);
  return CDuiString(text_.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(take)));
}

int CDuiString::Find(wchar_t ch, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  const std::size_t at = text_.find(ch, static_cast<std::size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CDuiString::Find(const wchar_t* text, int start) const {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  const std::size_t at = text_.find(text, static_cast<std::size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CDuiString::ReverseFind(wchar_t ch) const {
  const std::size_t at = text_.rfind(ch);
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CDuiString::Replace(const wchar_t* from, const wchar_t* to) {
  if (from == nullptr || *from == L'\0') return 0;
  const std::wstring_view pattern(from);
  const std::wstring_view replacement(to != nullptr ? to : L"");
  int count = 0;
  std::size_t at = 0;
  while ((at = text_.find(pattern, at)) != std::wstring::npos) {
    text_.replace(at, pattern.size(), replacement);
    at += replacement.size();
    ++count;
  }
  return count;
}

int CDuiString::Format(const wchar_t* format, ...) {
  text_.clear();
  if (format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  const bool ok = FormatInto(text_, TranslateWideFormat(format), args);
  va_end(args);
  if (!ok) {
    text_.clear();
    return -1;
  }
  return GetLength();
}

void* CStdStringPtrMap::Find(const CDuiString& key) const {
  const auto it = data_.find(key);
  return it == data_.end() ? nullptr : it->second;
}

bool CStdStringPtrMap::Insert(const CDuiString& key, void* data) {
  const auto [it, added] = data_.emplace(key, data);
  if (added) order_.push_back(&it->first);
  return added;
}

void* CStdStringPtrMap::Set(const CDuiString& key, void* data) {
  const auto [it, added] = data_.emplace(key, data);
  if (added) {
    order_.push_back(&it->first);
    return nullptr;
  }
  return std::exchange(it->second, data);
}

bool CStdStringPtrMap::Remove(const CDuiString& key) {
  const auto it = data_.find(key);
  if (it == data_.end()) return false;
  order_.erase(std::find(order_.begin(), order_.end(), &it->first));
  data_.erase(it);
  return true;
}

void CStdStringPtrMap::RemoveAll() {
  data_.clear();
  order_.clear();
}

const wchar_t* CStdStringPtrMap::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return order_[static_cast<std::size_t>(index)]->GetData();
}
