#include "os/module_resource.h"

#include "os/file_io.h"
#include "os/paths.h"

namespace os {

std::optional<std::string> LoadModuleResource(std::string_view name, std::string_view type) {
  const std::string fileName = std::string(name) + "." + std::string(type);
  // Resource names are the program's own constants; refuse anything that
  // could leave the resources folder all the same.
  if (fileName.find('/') != std::string::npos || fileName.find("..") != std::string::npos) return std::nullopt;
  // Start-up reads this before the message loop runs: a FIFO or a device
  // node in its place must not hang it.
  return ReadRegularFile(ProgramFolder() / "resources" / fileName, kMaxModuleResourceBytes);
}

}  // namespace os
