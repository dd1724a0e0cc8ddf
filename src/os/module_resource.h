// Resources of the program's module: data files the build places in the
// folder "resources" beside the executable, named "<name>.<type>" (the skin
// archive is "IDR_ZIPRES.ZIPRES").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// The largest resource read; the skin archive is a few megabytes.
inline constexpr std::size_t kMaxModuleResourceBytes = 64 * 1024 * 1024;

// The resource's bytes; nullopt when it is missing, cannot be read, is not
// a regular file or is larger than kMaxModuleResourceBytes.
std::optional<std::string> LoadModuleResource(std::string_view name, std::string_view type);

}  // namespace os
