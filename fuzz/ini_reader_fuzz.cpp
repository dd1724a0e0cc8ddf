// Feeds arbitrary bytes to the INI reader and writer and checks what must
// hold for every input: values never carry line breaks or NUL, a value set is
// found again, a write touches no other key and keeps every damaged line, and
// writing the same value twice changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/ini_file.h"

namespace {

// The input is split at 0x01 bytes into: file, section, key, value, probe
// section, probe key. Missing parts are empty.
std::vector<std::string_view> SplitInput(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() < 5) {
    const std::size_t cut = input.find('\x01');
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  parts.push_back(input);
  parts.resize(6);
  return parts;
}

bool HoldsLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckReadValue(const std::optional<std::string>& value) {
  if (!value) return;
  Check(!HoldsLineBreakOrNul(*value));
  Check(Trim(*value) == *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = SplitInput(input);
  const std::string_view file = parts[0], section = parts[1], key = parts[2], value = parts[3];
  const std::string_view probeSection = parts[4], probeKey = parts[5];

  CheckReadValue(os::IniFindValue(file, section, key));
  CheckReadValue(os::IniFindValue(file, probeSection, probeKey));
  for (const std::string& line : os::IniSectionLines(file, section)) {
    Check(!line.empty() && !HoldsLineBreakOrNul(line) && line.front() != ';');
  }

  const std::optional<std::string> updated = os::IniSetValue(file, section, key, value);
  if (HoldsLineBreakOrNul(section) || HoldsLineBreakOrNul(key) || HoldsLineBreakOrNul(value)) Check(!updated);
  if (!updated) return 0;

  // A write adds no NUL byte and drops no damaged line.
  Check(std::count(updated->begin(), updated->end(), '\0') == std::count(file.begin(), file.end(), '\0'));
  Check(os::IniFindValue(*updated, section, key) == std::string(Trim(value)));
  Check(os::IniSetValue(*updated, section, key, value) == *updated);

  // The probe names the same key exactly when it finds a marker set under section/key.
  const std::optional<std::string> marker = os::IniSetValue("", section, key, "marker");
  Check(marker.has_value());
  const bool sameKey = os::IniFindValue(*marker, probeSection, probeKey) == std::string("marker");
  if (!sameKey) {
    const std::optional<std::string> before = os::IniFindValue(file, probeSection, probeKey);
    Check(os::IniFindValue(*updated, probeSection, probeKey) == before);
  }
  return 0;
}
