// Helpers that ask the operating system simple questions: file existence,
// the machine-wide data folder, the adapter's MAC address and whether the
// Internet and the API host answer. None keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/network.h"

// Probe targets of the reachability checks, over plain HTTP.
inline constexpr std::wstring_view kInternetProbeUrl = L"http://www.example.com/";
// Agent name of the probes' Internet session.
inline constexpr std::string_view kProbeAgentName = "SP_InetStatus/1.0";

// True when a file or folder exists at the path (code page 936 text).
bool FileExists(const std::string& pathCp936);

// The file helpers below take narrow paths in code page 936 with either
// separator; a drive path resolves through the drive stand-in (os/drives.h).
// True when the path is not empty and names a file that opens for reading
// (a folder is no file, as on the system the program was written for).
bool CanOpenFile(const std::string& pathCp936);
// True when the path is not empty and names a folder the process may enter.
// A test of the path only: the current folder never changes.
bool IsDirectory(const std::string& pathCp936);
// The size in bytes of the file; 0 when the path is empty or names no file
// that opens.
std::int64_t GetFileSizeByName(const std::string& pathCp936);
// The 8.3 form of a path, component by component joined by "\": a
// component of at most 12 characters without a blank stays as it is, a
// longer one becomes an upper-case 8.3 name ending in "~1". The system has
// no short names, so existing paths take the same rule. Empty for an empty
// path.
std::string GetShortPathOf(const std::string& pathCp936);
// Clears parts and fills it with the non-empty components of the path, split
// at every "/" and "\" (a "\" that is the trail byte of a double-byte
// character is part of its character).
void SplitPathComponents(const std::string& pathCp936, std::vector<std::string>& parts);

// The first adapter's MAC address as "00-1A-2B-3C-4D-5E"; empty when there
// is none.
std::wstring GetMacAddress();

// The machine-wide application-data folder in UTF-8, created when missing.
// Throws std::runtime_error("ProgramData could not be found") when it cannot.
std::string GetProgramDataFolder();

// True when a public web portal's home page opens.
bool IsInternetReachable();
// True when the root page of the maker's API test host opens, whatever its
// HTTP status; false when no host is configured.
bool IsApiHostReachable();
// True when an interface other than loopback is up with an address
// (os::GetNetworkState).
bool IsNetworkConnected();
// True when the URL opens in the session, whatever the HTTP status.
bool CanOpenUrl(const os::InternetSession& session, const std::wstring& url);

// Takes a trace text and discards it: nothing is written anywhere, so no
// secret can reach a log.
void DebugLog(const char* text);
