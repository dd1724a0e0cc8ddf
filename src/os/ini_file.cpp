#include "os/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "os/ascii_case.h"
#include "os/codepage.h"
#include "os/file_io.h"
#include "os/paths.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCrLf = "\r\n";

// ---- Text walking ----------------------------------------------------------

constexpr bool IsCp936TrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// Bytes of the character at text[i]: a lead byte takes its trail byte with it,
// so a trail byte that happens to be an ASCII letter or "]" is never read as
// one. A lead byte without a valid trail byte stands alone, which keeps "=",
// CR and LF (never trail bytes) visible after it.
std::size_t CharLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const bool paired = IsCp936LeadByte(lead) && i + 1 < text.size() &&
                      IsCp936TrailByte(static_cast<unsigned char>(text[i + 1]));
  return paired ? 2 : 1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size()) {
    const std::size_t length = CharLength(a, i);
    if (length != CharLength(b, i)) return false;
    if (length == 1) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    } else if (a.substr(i, 2) != b.substr(i, 2)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Position of the first "]" that starts a character, from position `from`.
std::size_t FindClosingBracket(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == ']') return i;
  }
  return std::string_view::npos;
}

// True when the last character of text is a lead byte with nothing after it.
bool EndsWithLoneLeadByte(std::string_view text) {
  std::size_t i = 0;
  std::size_t last = 0;
  while (i < text.size()) {
    last = i;
    i += CharLength(text, i);
  }
  return !text.empty() && i - last == 1 && IsCp936LeadByte(static_cast<unsigned char>(text[last]));
}

// ---- Document model --------------------------------------------------------

// One line of a file: its text and the line end it had (CRLF, LF, a lone CR,
// or nothing on an unterminated last line), so untouched lines are written
// back byte for byte. A line holding NUL bytes is damaged; `clean` is its
// text without them.
struct Line {
  Line(std::string_view lineText, std::string_view lineEnd) : text(lineText), end(lineEnd) {}
  std::string_view text;
  std::string_view end;
  bool damaged = false;
  std::string clean;
};

// A file's lines, and the UTF-8 byte-order mark it starts with, if any: the
// mark belongs to no line, so it neither hides the first header nor is lost
// when the file is written back.
struct Document {
  std::string_view bom;
  std::vector<Line> lines;
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class LineKind { kBlank, kComment, kSection, kKey, kOther, kDamaged };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

Document SplitLines(std::string_view bytes) {
  Document document;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    document.bom = bytes.substr(0, kUtf8Bom.size());
    bytes.remove_prefix(kUtf8Bom.size());
  }
  std::vector<Line>& lines = document.lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t stop = bytes.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start), std::string_view());
      break;
    }
    const bool crLf = bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n';
    const std::size_t endLength = crLf ? 2 : 1;
    lines.emplace_back(bytes.substr(start, stop - start), bytes.substr(stop, endLength));
    start = stop + endLength;
  }
  for (Line& line : lines) {
    if (line.text.find('\0') == std::string_view::npos) continue;
    line.damaged = true;
    line.clean.reserve(line.text.size());
    for (char c : line.text) {
      if (c != '\0') line.clean.push_back(c);
    }
  }
  return document;
}

ParsedLine Classify(std::string_view text) {
  const std::string_view line = Trim(text);
  if (line.empty()) return {LineKind::kBlank, {}, {}};
  if (line.front() == ';') return {LineKind::kComment, {}, {}};
  if (line.front() == '[') {
    // An unclosed header still names a section: the name runs to the line end.
    const std::size_t close = FindClosingBracket(line, 1);
    const std::size_t length = close == std::string_view::npos ? std::string_view::npos : close - 1;
    return {LineKind::kSection, Trim(line.substr(1, length)), {}};
  }
  const std::size_t equals = line.find('=');  // "=" is never a trail byte
  if (equals == std::string_view::npos) return {LineKind::kOther, {}, {}};
  const std::string_view key = Trim(line.substr(0, equals));
  if (key.empty()) return {LineKind::kOther, {}, {}};
  return {LineKind::kKey, key, Trim(line.substr(equals + 1))};
}

// A damaged line costs only itself: it gives no key and no section line, but
// when it is a header it still ends the section before it, so the keys under
// it are not taken for that section's.
ParsedLine Classify(const Line& line) {
  if (!line.damaged) return Classify(line.text);
  const ParsedLine parsed = Classify(std::string_view(line.clean));
  return parsed.kind == LineKind::kSection ? parsed : ParsedLine{LineKind::kDamaged, {}, {}};
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine parsed = Classify(lines[i]);
    if (parsed.kind == LineKind::kSection && NamesEqual(parsed.name, section)) return i;
  }
  return kNone;
}

// One past the last line of the section whose header is at `header`.
std::size_t SectionEnd(const std::vector<Line>& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && Classify(lines[i]).kind != LineKind::kSection) ++i;
  return i;
}

std::size_t FindKey(const std::vector<Line>& lines, std::size_t header, std::string_view key) {
  const std::size_t end = SectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const ParsedLine parsed = Classify(lines[i]);
    if (parsed.kind == LineKind::kKey && NamesEqual(parsed.name, key)) return i;
  }
  return kNone;
}

std::string JoinLines(const Document& document) {
  std::string out(document.bom);
  for (const Line& line : document.lines) {
    out.append(line.text);
    out.append(line.end);
  }
  return out;
}

bool HoldsLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
}

// What the system's writer could not store so that it reads back: line
// breaks or NUL would inject lines, "=" would end the key early, a leading
// ";" or "[" would turn the key line into a comment or a header, and a "]"
// (or a final lone lead byte, which would swallow the closing "]") would end
// the section header early.
bool IsWritable(std::string_view section, std::string_view key, std::string_view value) {
  if (HoldsLineBreakOrNul(section) || HoldsLineBreakOrNul(key) || HoldsLineBreakOrNul(value)) return false;
  const std::string_view name = Trim(key);
  if (name.empty() || name.find('=') != name.npos || name.front() == ';' || name.front() == '[') return false;
  const std::string_view header = Trim(section);
  return FindClosingBracket(header, 0) == header.npos && !EndsWithLoneLeadByte(header);
}

// ---- Cutting to a buffer ---------------------------------------------------

std::string CutNarrow(std::string_view text, std::size_t bufferChars) {
  if (bufferChars == 0) return {};
  const std::size_t limit = bufferChars - 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = CharLength(text, i);
    if (i + length > limit) break;
    i += length;
  }
  return std::string(text.substr(0, i));
}

std::wstring CutWide(std::wstring_view text, std::size_t bufferChars) {
  if (bufferChars == 0) return {};
  const std::size_t limit = bufferChars - 1;
  std::size_t units = 0;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const std::size_t width = ToUtf16(text.substr(i, 1)).size();  // 2 for a surrogate pair
    if (units + width > limit) break;
    units += width;
  }
  return std::wstring(text.substr(0, i));
}

// Values written by other tools may not be valid code page 936. Rather than
// lose such a value, each character that does not decode is taken byte by
// byte as Latin-1.
std::wstring DecodeValue(std::string_view bytes) {
  if (auto wide = DecodeCp936(bytes)) return *wide;
  std::wstring out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = CharLength(bytes, i);
    const std::optional<std::wstring> one = DecodeCp936(bytes.substr(i, length));
    if (one && !one->empty()) {
      out += *one;
    } else {
      for (std::size_t k = i; k < i + length; ++k) {
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[k])));
      }
    }
    i += length;
  }
  return out;
}

int ParseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
  }
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// ---- Files -----------------------------------------------------------------

enum class FileState { kMissing, kPresent, kUnreadable };

struct FileContents {
  FileState state = FileState::kMissing;
  std::string bytes;
  mode_t mode = 0;
};

// Only regular files are read: a FIFO or device given as an INI path must not
// block or stream forever.
FileContents ReadIniFile(const fs::path& file) {
  FileContents contents;
  ScopedFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    contents.state = errno == ENOENT ? FileState::kMissing : FileState::kUnreadable;
    return contents;
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    contents.state = FileState::kUnreadable;
    return contents;
  }
  contents.mode = info.st_mode & 07777;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      contents.state = FileState::kUnreadable;
      contents.bytes.clear();
      return contents;
    }
    contents.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  contents.state = FileState::kPresent;
  return contents;
}

// A user's copy of a shipped file that has not been written yet reads as
// the shipped file.
FileContents ReadIniFileOrShipped(const fs::path& file) {
  FileContents contents = ReadIniFile(file);
  if (contents.state != FileState::kMissing) return contents;
  const fs::path shipped = ShippedFileFor(file);
  return shipped.empty() ? contents : ReadIniFile(shipped);
}

std::string ReadBytesOrEmpty(const fs::path& file) {
  FileContents contents = ReadIniFileOrShipped(file);
  return contents.state == FileState::kPresent ? std::move(contents.bytes) : std::string();
}

// The mode a new file gets from open(0644): reading the mask from the kernel
// avoids umask(), which would change it process-wide for a moment.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(status);
  }
  return 0644 & ~mask;
}

Mutex g_hookMutex;
std::function<void()> g_commitHook GUARDED_BY(g_hookMutex);  // test seam, see SetIniCommitHook

void RunCommitHook() {
  std::function<void()> hook;
  {
    os::MutexLock lock(g_hookMutex);
    hook = g_commitHook;
  }
  if (hook) hook();
}

bool ReplaceFile(const fs::path& file, std::string_view bytes, mode_t mode) {
  return ReplaceFileAtomically(file, bytes, mode, RunCommitHook);
}

// An exclusive flock on "<file>.lock" for the life of the object. Each holder
// opens its own descriptor, so threads of one process exclude each other too.
class IniLock {
 public:
  explicit IniLock(const fs::path& file)
      : fd_(open((file.string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    if (!fd_.valid()) return;
    int result;
    do {
      result = flock(fd_.get(), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    locked_ = result == 0;
  }
  ~IniLock() {
    if (locked_) flock(fd_.get(), LOCK_UN);
  }
  bool locked() const { return locked_; }

 private:
  ScopedFd fd_;
  bool locked_ = false;
};

std::string ReadString(const fs::path& file, std::string_view section, std::string_view key,
                       std::string_view def) {
  const std::optional<std::string> value = IniFindValue(ReadBytesOrEmpty(file), section, key);
  return value ? *value : std::string(def);
}

int ReadInt(const fs::path& file, std::string_view section, std::string_view key, int def) {
  const std::optional<std::string> value = IniFindValue(ReadBytesOrEmpty(file), section, key);
  if (!value || value->empty()) return def;
  return ParseLeadingInt(*value);
}

bool WriteString(const fs::path& file, std::string_view section, std::string_view key,
                 std::string_view value) {
  if (!IsWritable(section, key, value)) return false;
  // A user's copy lives in the user's own folder, which its first write makes.
  const fs::path shipped = ShippedFileFor(file);
  if (!shipped.empty()) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
  }
  IniLock lock(file);
  if (!lock.locked()) return false;
  // Every writer of the file holds this lock while its temporary exists, so
  // one found now is what a killed writer left.
  RemoveStaleTemporaries(file);
  // Re-read under the lock: another process may have written since our last
  // read. A user's copy starts as the shipped file, so the keys only the
  // shipped file holds are kept.
  FileContents current = ReadIniFile(file);
  const bool seeding = current.state == FileState::kMissing && !shipped.empty();
  if (seeding) current = ReadIniFile(shipped);
  if (current.state == FileState::kUnreadable) return false;  // never overwrite what we cannot read
  const std::optional<std::string> updated = IniSetValue(current.bytes, section, key, value);
  if (!updated) return false;
  if (current.state == FileState::kPresent && *updated == current.bytes) return true;
  const bool replacing = current.state == FileState::kPresent && !seeding;
  return ReplaceFile(file, *updated, replacing ? current.mode : NewFileMode());
}

}  // namespace

// ---- Pure core ---------------------------------------------------------------

std::optional<std::string> IniFindValue(std::string_view fileBytes, std::string_view section,
                                        std::string_view key) {
  const std::string_view name = Trim(key);
  if (name.empty()) return std::nullopt;
  const Document document = SplitLines(fileBytes);
  const std::vector<Line>& lines = document.lines;
  const std::size_t header = FindSection(lines, Trim(section));
  if (header == kNone) return std::nullopt;
  const std::size_t found = FindKey(lines, header, name);
  if (found == kNone) return std::nullopt;
  return std::string(Classify(lines[found]).value);
}

std::vector<std::string> IniSectionLines(std::string_view fileBytes, std::string_view section) {
  std::vector<std::string> result;
  const Document document = SplitLines(fileBytes);
  const std::vector<Line>& lines = document.lines;
  const std::size_t header = FindSection(lines, Trim(section));
  if (header == kNone) return result;
  const std::size_t end = SectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const LineKind kind = Classify(lines[i]).kind;
    if (kind == LineKind::kBlank || kind == LineKind::kComment || kind == LineKind::kDamaged) continue;
    result.emplace_back(Trim(lines[i].text));
  }
  return result;
}

std::optional<std::string> IniSetValue(std::string_view fileBytes, std::string_view section,
                                       std::string_view key, std::string_view value) {
  if (!IsWritable(section, key, value)) return std::nullopt;
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  const std::string keyLine = std::string(keyName) + "=" + std::string(value);
  const std::string headerLine = "[" + std::string(sectionName) + "]";

  Document document = SplitLines(fileBytes);
  std::vector<Line>& lines = document.lines;
  const std::size_t header = FindSection(lines, sectionName);
  if (header == kNone) {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = kCrLf;
    lines.emplace_back(headerLine, kCrLf);
    lines.emplace_back(keyLine, kCrLf);
    return JoinLines(document);
  }
  const std::size_t found = FindKey(lines, header, keyName);
  if (found != kNone) {
    lines[found] = Line(keyLine, kCrLf);
    return JoinLines(document);
  }
  // A new key goes after the section's last non-blank line, before the blank
  // lines that usually separate it from the next section.
  std::size_t after = header;
  const std::size_t end = SectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (Classify(lines[i]).kind != LineKind::kBlank) after = i;
  }
  if (lines[after].end.empty()) lines[after].end = kCrLf;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after + 1), Line{keyLine, kCrLf});
  return JoinLines(document);
}

// ---- File functions ------------------------------------------------------------

// A default is cut like a found value: the system copies either into the same buffer.
std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def, std::size_t bufferChars) {
  return CutNarrow(ReadString(PathFromAnsi(path), section, key, def), bufferChars);
}

std::wstring IniReadString(const std::wstring& path, std::wstring_view section, std::wstring_view key,
                           std::wstring_view def, std::size_t bufferChars) {
  const std::optional<std::string> value =
      IniFindValue(ReadBytesOrEmpty(PathFromWide(path)), EncodeCp936(section), EncodeCp936(key));
  return CutWide(value ? DecodeValue(*value) : std::wstring(def), bufferChars);
}

int IniReadInt(const std::string& path, std::string_view section, std::string_view key, int def) {
  return ReadInt(PathFromAnsi(path), section, key, def);
}

int IniReadInt(const std::wstring& path, std::wstring_view section, std::wstring_view key, int def) {
  return ReadInt(PathFromWide(path), EncodeCp936(section), EncodeCp936(key), def);
}

bool IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
  return WriteString(PathFromAnsi(path), section, key, value);
}

bool IniWriteString(const std::wstring& path, std::wstring_view section, std::wstring_view key,
                    std::wstring_view value) {
  return WriteString(PathFromWide(path), EncodeCp936(section), EncodeCp936(key), EncodeCp936(value));
}

std::vector<std::string> IniReadSection(const std::string& path, std::string_view section,
                                        std::size_t bufferChars) {
  std::vector<std::string> lines = IniSectionLines(ReadBytesOrEmpty(PathFromAnsi(path)), section);
  // The system returns "line\0line\0\0": keep the lines that fit whole with
  // their zero and the final one.
  std::size_t used = 1;
  std::size_t kept = 0;
  for (; kept < lines.size(); ++kept) {
    used += lines[kept].size() + 1;
    if (used > bufferChars) break;
  }
  lines.resize(kept);
  return lines;
}

namespace testing {
void SetIniCommitHook(std::function<void()> hook) {
  os::MutexLock lock(g_hookMutex);
  g_commitHook = std::move(hook);
}
}  // namespace testing

}  // namespace os
