#include "os/registry.h"

#include <map>
#include <memory>
#include <variant>

#include "os/ascii_case.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

struct Key {
  std::vector<std::pair<std::wstring, std::unique_ptr<Key>>> subkeys;  // creation order
  std::map<std::wstring, std::variant<std::wstring, std::uint32_t>> values;  // by folded name
};

Mutex g_registryMutex;
Key g_machine GUARDED_BY(g_registryMutex);
Key g_user GUARDED_BY(g_registryMutex);

Key& Root(RegistryHive hive) REQUIRES(g_registryMutex) { return hive == RegistryHive::kLocalMachine ? g_machine : g_user; }

std::vector<std::wstring> Split(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::wstring current;
  for (wchar_t c : path) {
    if (c == L'\\') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

Key* Find(RegistryHive hive, const std::wstring& path, bool create) REQUIRES(g_registryMutex) {
  Key* key = &Root(hive);
  for (const std::wstring& part : Split(path)) {
    Key* next = nullptr;
    for (auto& [name, subkey] : key->subkeys) {
      if (AsciiLower(name) == AsciiLower(part)) next = subkey.get();
    }
    if (next == nullptr) {
      if (!create) return nullptr;
      key->subkeys.emplace_back(part, std::make_unique<Key>());
      next = key->subkeys.back().second.get();
    }
    key = next;
  }
  return key;
}

}  // namespace

void RegistrySetString(RegistryHive hive, const std::wstring& key, const std::wstring& name, const std::wstring& value) {
  MutexLock lock(g_registryMutex);
  Find(hive, key, true)->values[AsciiLower(name)] = value;
}

void RegistrySetDword(RegistryHive hive, const std::wstring& key, const std::wstring& name, std::uint32_t value) {
  MutexLock lock(g_registryMutex);
  Find(hive, key, true)->values[AsciiLower(name)] = value;
}

void RegistryClear() {
  MutexLock lock(g_registryMutex);
  g_machine = Key();
  g_user = Key();
}

bool RegistryKeyExists(RegistryHive hive, const std::wstring& key) {
  MutexLock lock(g_registryMutex);
  return Find(hive, key, false) != nullptr;
}

std::vector<std::wstring> RegistrySubkeys(RegistryHive hive, const std::wstring& key) {
  MutexLock lock(g_registryMutex);
  std::vector<std::wstring> names;
  if (const Key* found = Find(hive, key, false)) {
    for (const auto& [name, subkey] : found->subkeys) names.push_back(name);
  }
  return names;
}

std::optional<std::wstring> RegistryReadString(RegistryHive hive, const std::wstring& key, const std::wstring& name) {
  MutexLock lock(g_registryMutex);
  const Key* found = Find(hive, key, false);
  if (found == nullptr) return std::nullopt;
  const auto value = found->values.find(AsciiLower(name));
  if (value == found->values.end() || !std::holds_alternative<std::wstring>(value->second)) return std::nullopt;
  return std::get<std::wstring>(value->second);
}

std::optional<std::uint32_t> RegistryReadDword(RegistryHive hive, const std::wstring& key, const std::wstring& name) {
  MutexLock lock(g_registryMutex);
  const Key* found = Find(hive, key, false);
  if (found == nullptr) return std::nullopt;
  const auto value = found->values.find(AsciiLower(name));
  if (value == found->values.end() || !std::holds_alternative<std::uint32_t>(value->second)) return std::nullopt;
  return std::get<std::uint32_t>(value->second);
}

}  // namespace os
