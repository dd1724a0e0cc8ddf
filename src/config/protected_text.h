// A secret kept as an INI value: the per-user protected bytes (os data
// protection) in Base64, so it never stands in a file in the clear.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The stored form of the plain text; nullopt when the per-user key is not
// available (the caller then writes nothing).
std::optional<std::string> ProtectForStorage(std::string_view plain);

// The plain text of a stored value. A value that is not in protected form
// (an earlier version stored it in plain text) is returned as it stands.
std::string UnprotectStored(std::string_view stored);
