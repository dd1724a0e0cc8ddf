// Resources of the program's module: data files the build places in the
// folder "resources" beside the executable, named "<name>.<type>" (the skin
// archive is "IDR_ZIPRES.ZIPRES").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// The resource's bytes; nullopt when it is missing or cannot be read.
std::optional<std::string> LoadModuleResource(std::string_view name, std::string_view type);

}  // namespace os
