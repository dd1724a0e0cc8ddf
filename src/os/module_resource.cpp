#include "os/module_resource.h"

#include <fstream>
#include <iterator>

#include "os/paths.h"

namespace os {

std::optional<std::string> LoadModuleResource(std::string_view name, std::string_view type) {
  const std::string fileName = std::string(name) + "." + std::string(type);
  // Resource names are the program's own constants; refuse anything that
  // could leave the resources folder all the same.
  if (fileName.find('/') != std::string::npos || fileName.find("..") != std::string::npos) return std::nullopt;
  std::ifstream in(ProgramFolder() / "resources" / fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace os
