#include "os/clipboard.h"

#include <map>
#include <mutex>
#include <thread>

#include "os/ascii_case.h"
#include "os/codepage.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

constexpr unsigned kFirstRegisteredFormat = 0xC000;
constexpr unsigned kLastRegisteredFormat = 0xFFFF;
constexpr std::uint32_t kFileDropHeaderBytes = 20;

struct ClipboardState {
  Mutex mutex;
  bool open GUARDED_BY(mutex) = false;
  std::thread::id opener GUARDED_BY(mutex);
  WindowHandle openerWindow GUARDED_BY(mutex) = nullptr;
  WindowHandle owner GUARDED_BY(mutex) = nullptr;
  bool heldByOtherProgram GUARDED_BY(mutex) = false;
  std::map<unsigned, std::string> blocks GUARDED_BY(mutex);
  std::map<std::wstring, unsigned> registered GUARDED_BY(mutex);  // lower-cased name -> id
  unsigned nextRegistered GUARDED_BY(mutex) = kFirstRegisteredFormat;
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

bool OpenedByCaller(const ClipboardState& state) REQUIRES(state.mutex) {
  return state.open && state.opener == std::this_thread::get_id();
}

// The text formats stand in for each other when only one was set.
std::optional<std::string> SynthesiseText(const ClipboardState& state, unsigned format) REQUIRES(state.mutex) {
  if (format == CF_TEXT) {
    const auto wide = state.blocks.find(CF_UNICODETEXT);
    if (wide != state.blocks.end()) return MakeAnsiTextBlock(ReadUnicodeTextBlock(wide->second));
  } else if (format == CF_UNICODETEXT) {
    const auto narrow = state.blocks.find(CF_TEXT);
    if (narrow != state.blocks.end()) return MakeUnicodeTextBlock(ReadAnsiTextBlock(narrow->second));
  }
  return std::nullopt;
}

void AppendUint32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t ReadUint32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::optional<std::vector<std::wstring>> ReadWideNames(std::string_view list) {
  std::vector<std::wstring> names;
  std::u16string name;
  for (std::size_t at = 0; at + 1 < list.size(); at += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(list[at]) |
                                            (static_cast<unsigned char>(list[at + 1]) << 8));
    if (unit != 0) {
      name += unit;
      continue;
    }
    if (name.empty()) return names;  // the second terminator ends the list
    names.push_back(FromUtf16(name));
    name.clear();
  }
  return std::nullopt;
}

std::optional<std::vector<std::wstring>> ReadNarrowNames(std::string_view list) {
  std::vector<std::wstring> names;
  std::size_t start = 0;
  for (std::size_t at = 0; at < list.size(); ++at) {
    if (list[at] != '\0') continue;
    if (at == start) return names;
    names.push_back(ReadAnsiTextBlock(list.substr(start, at - start)));
    start = at + 1;
  }
  return std::nullopt;
}

}  // namespace

bool InProcessClipboard::Open(WindowHandle owner) {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  if (state.heldByOtherProgram) return false;
  if (state.open && !OpenedByCaller(state)) return false;
  state.open = true;
  state.opener = std::this_thread::get_id();
  state.openerWindow = owner;
  return true;
}

bool InProcessClipboard::Close() {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  if (!OpenedByCaller(state)) return false;
  state.open = false;
  state.opener = {};
  state.openerWindow = nullptr;
  return true;
}

bool InProcessClipboard::Empty() {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  if (!OpenedByCaller(state)) return false;
  state.blocks.clear();
  state.owner = state.openerWindow;
  return true;
}

bool InProcessClipboard::SetData(unsigned format, std::string block) {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  if (format == 0 || !OpenedByCaller(state)) return false;
  state.blocks[format] = std::move(block);
  return true;
}

std::optional<std::string> InProcessClipboard::GetData(unsigned format) {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  if (!OpenedByCaller(state)) return std::nullopt;
  const auto found = state.blocks.find(format);
  if (found != state.blocks.end()) return found->second;
  return SynthesiseText(state, format);
}

bool InProcessClipboard::IsFormatAvailable(unsigned format) {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  if (state.blocks.count(format) != 0) return true;
  if (format == CF_TEXT) return state.blocks.count(CF_UNICODETEXT) != 0;
  if (format == CF_UNICODETEXT) return state.blocks.count(CF_TEXT) != 0;
  return false;
}

WindowHandle InProcessClipboard::GetOwner() {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  return state.owner;
}

unsigned InProcessClipboard::RegisterFormat(std::wstring_view name) {
  if (name.empty()) return 0;
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  const std::wstring key = AsciiLower(name);
  const auto found = state.registered.find(key);
  if (found != state.registered.end()) return found->second;
  if (state.nextRegistered > kLastRegisteredFormat) return 0;
  const unsigned id = state.nextRegistered++;
  state.registered.emplace(key, id);
  return id;
}

// ---- the clipboard in force ----

InProcessClipboard& GetInProcessClipboard() {
  static InProcessClipboard* const clipboard = new InProcessClipboard;  // never destroyed
  return *clipboard;
}

namespace {

IClipboard& TheInProcessClipboard() { return GetInProcessClipboard(); }

Seam<IClipboard> g_clipboard{TheInProcessClipboard};

}  // namespace

IClipboard& GetClipboard() { return g_clipboard.Get(); }

IClipboard* InstallClipboard(IClipboard* clipboard) { return g_clipboard.Install(clipboard); }

bool OpenClipboard(WindowHandle owner) { return GetClipboard().Open(owner); }
bool CloseClipboard() { return GetClipboard().Close(); }
bool EmptyClipboard() { return GetClipboard().Empty(); }
bool SetClipboardData(unsigned format, std::string block) { return GetClipboard().SetData(format, std::move(block)); }
std::optional<std::string> GetClipboardData(unsigned format) { return GetClipboard().GetData(format); }
bool IsClipboardFormatAvailable(unsigned format) { return GetClipboard().IsFormatAvailable(format); }
WindowHandle GetClipboardOwner() { return GetClipboard().GetOwner(); }
unsigned RegisterClipboardFormatW(std::wstring_view name) { return GetClipboard().RegisterFormat(name); }

// ---- typed helpers and blocks ----

bool SetClipboardText(std::wstring_view text) {
  if (!OpenClipboard(nullptr)) return false;
  const bool stored = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, MakeUnicodeTextBlock(text));
  CloseClipboard();
  return stored;
}

std::optional<std::wstring> GetClipboardText() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  const std::optional<std::string> block = GetClipboardData(CF_UNICODETEXT);
  CloseClipboard();
  if (!block) return std::nullopt;
  return ReadUnicodeTextBlock(*block);
}

std::string MakeUnicodeTextBlock(std::wstring_view text) {
  std::string block;
  for (const char16_t unit : ToUtf16(text)) {
    block += static_cast<char>(unit & 0xFF);
    block += static_cast<char>(unit >> 8);
  }
  block.append(2, '\0');
  return block;
}

std::wstring ReadUnicodeTextBlock(std::string_view block) {
  std::u16string units;
  for (std::size_t at = 0; at + 1 < block.size(); at += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(block[at]) |
                                            (static_cast<unsigned char>(block[at + 1]) << 8));
    if (unit == 0) break;
    units += unit;
  }
  return FromUtf16(units);
}

std::string MakeAnsiTextBlock(std::wstring_view text) {
  std::string block = EncodeCp936(text);
  block += '\0';
  return block;
}

std::wstring ReadAnsiTextBlock(std::string_view block) {
  block = block.substr(0, block.find('\0'));
  if (std::optional<std::wstring> whole = DecodeCp936(block)) return *whole;
  std::wstring text;
  for (std::size_t at = 0; at < block.size();) {
    const bool pair = IsCp936LeadByte(static_cast<unsigned char>(block[at])) && at + 1 < block.size();
    const std::size_t length = pair ? 2 : 1;
    const std::optional<std::wstring> decoded = DecodeCp936(block.substr(at, length));
    if (decoded) {
      text += *decoded;
      at += length;
    } else {
      text += L'\uFFFD';
      at += 1;
    }
  }
  return text;
}

std::string MakeFileDropBlock(const std::vector<std::wstring>& paths, bool wide) {
  std::string block;
  AppendUint32(block, kFileDropHeaderBytes);
  AppendUint32(block, 0);  // drop point x
  AppendUint32(block, 0);  // drop point y
  AppendUint32(block, 0);  // not in the non-client area
  AppendUint32(block, wide ? 1 : 0);
  for (const std::wstring& path : paths) {
    if (wide) {
      block += MakeUnicodeTextBlock(path);  // ends with its terminator
    } else {
      block += MakeAnsiTextBlock(path);
    }
  }
  block.append(wide ? 2 : 1, '\0');
  return block;
}

std::optional<std::vector<std::wstring>> ReadFileDropBlock(std::string_view block) {
  if (block.size() < kFileDropHeaderBytes) return std::nullopt;
  const std::uint32_t listOffset = ReadUint32(block, 0);
  const bool wide = ReadUint32(block, 16) != 0;
  if (listOffset < kFileDropHeaderBytes || listOffset > block.size()) return std::nullopt;
  const std::string_view list = block.substr(listOffset);
  return wide ? ReadWideNames(list) : ReadNarrowNames(list);
}

void InProcessClipboard::Reset() {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  state.open = false;
  state.opener = {};
  state.openerWindow = nullptr;
  state.owner = nullptr;
  state.heldByOtherProgram = false;
  state.blocks.clear();
}

void InProcessClipboard::SetHeldByOtherProgram(bool held) {
  ClipboardState& state = State();
  MutexLock lock(state.mutex);
  state.heldByOtherProgram = held;
}

}  // namespace os
