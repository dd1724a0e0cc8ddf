// The registry stand-in: an in-memory tree of keys with text and 32-bit
// values, process-wide and safe from any thread. Nothing on this system
// fills it; tests do. Key paths use "\" and compare without regard to ASCII
// case, as the system's do; the empty value name is a key's default value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

enum class RegistryHive { kLocalMachine, kCurrentUser };

void RegistrySetString(RegistryHive hive, const std::wstring& key, const std::wstring& name, const std::wstring& value);
void RegistrySetDword(RegistryHive hive, const std::wstring& key, const std::wstring& name, std::uint32_t value);
void RegistryClear();

// True when the key exists (a value set below it creates it and its parents).
bool RegistryKeyExists(RegistryHive hive, const std::wstring& key);
// The names of the key's direct subkeys, in the order they were created.
std::vector<std::wstring> RegistrySubkeys(RegistryHive hive, const std::wstring& key);
std::optional<std::wstring> RegistryReadString(RegistryHive hive, const std::wstring& key, const std::wstring& name);
std::optional<std::uint32_t> RegistryReadDword(RegistryHive hive, const std::wstring& key, const std::wstring& name);

}  // namespace os
