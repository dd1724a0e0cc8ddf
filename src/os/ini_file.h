// INI profile files, as the system's profile functions handle them.
//
// Files are text in code page 936 with "[section]" lines followed by
// "key=value" lines. Section and key names compare without regard to ASCII
// case; the first match wins. Narrow functions take narrow (code page 936)
// paths and texts, wide functions wide ones; both address the same bytes.
//
// Reads never fail: a missing or unreadable file, section or key gives the
// default. A damaged line (one holding a NUL byte) gives no key, and a
// damaged header still starts its section; the other lines read as usual and
// a write keeps the damaged line as it is. A UTF-8 byte-order mark at the
// start of the file is no part of its first line and is kept by writes.
//
// Each write changes one key: under an inter-process lock (flock on
// "<file>.lock") it re-reads the file as it is now, keeps every line it does
// not touch, writes the result to a temporary file beside it, flushes it and
// renames it over the file. A crash or a full disk leaves the old file whole;
// the temporary a killed writer left is removed by the next write.
// A section, key or value holding CR, LF or NUL, a key holding "=" or a
// section holding "]" is refused, and so are names that could not be read
// back: an empty key, a key starting with ";" or "[", a section ending in a
// lone lead byte. A missing folder is a failure; it is not created.
//
// A user's copy of a shipped file (os::ShippedFileFor) reads as the shipped
// file until its first write, which makes the user's folder when needed and
// starts from the shipped file's lines; a shipped file that cannot be read
// fails the write rather than be lost from the copy.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The value of [section] key, trimmed of surrounding blanks, cut to
// bufferChars - 1 characters (never splitting a character); def when absent,
// cut the same way. Narrow characters are bytes, wide ones UTF-16 units.
std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def, std::size_t bufferChars);
std::wstring IniReadString(const std::wstring& path, std::wstring_view section, std::wstring_view key,
                           std::wstring_view def, std::size_t bufferChars);

// The leading decimal number of the value (an optional sign, then digits;
// no digits give 0; beyond the int range it clamps); def when the key is
// absent or its value empty.
int IniReadInt(const std::string& path, std::string_view section, std::string_view key, int def);
int IniReadInt(const std::wstring& path, std::wstring_view section, std::wstring_view key, int def);

// Writes [section] key=value, creating file, section and key as needed.
// Returns false when the value is refused or the file cannot be replaced.
bool IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);
bool IniWriteString(const std::wstring& path, std::wstring_view section, std::wstring_view key,
                    std::wstring_view value);

// Every line of the section in file order ("key=value" lines, and lines
// without "=" as they are), blank and comment lines left out. The result is
// cut where the system's section reader would cut it for a buffer of
// bufferChars characters (each line plus its terminating zero, one more zero
// at the end).
std::vector<std::string> IniReadSection(const std::string& path, std::string_view section,
                                        std::size_t bufferChars);

// The pure core of the functions above, over a file's bytes (used by the
// file functions, the tests and the fuzz target).
std::optional<std::string> IniFindValue(std::string_view fileBytes, std::string_view section,
                                        std::string_view key);
std::vector<std::string> IniSectionLines(std::string_view fileBytes, std::string_view section);
// The file's new bytes with [section] key set to value; nullopt when refused.
std::optional<std::string> IniSetValue(std::string_view fileBytes, std::string_view section,
                                       std::string_view key, std::string_view value);

namespace testing {
// Called after the temporary file is complete and before it replaces the
// file; lets a test stop a write at the worst moment. Empty to remove.
void SetIniCommitHook(std::function<void()> hook);
}  // namespace testing

}  // namespace os
