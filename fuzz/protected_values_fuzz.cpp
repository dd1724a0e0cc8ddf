// Feeds arbitrary INI values to the reading of protected settings (Base64,
// then the per-user decryption) and arbitrary secrets to their writing, and
// checks what must hold: a secret written reads back byte for byte from the
// settings text, altered or foreign data never decrypts, and nothing
// crashes on a value that is not protected data at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/base64_md5.h"
#include "fuzz_input.h"
#include "os/data_protection.h"
#include "os/ini_file.h"
#include "os/paths.h"

using fuzzing::Check;

namespace {

// What the settings store does with a stored value: Base64 text of the
// protected bytes under [device].
std::optional<std::string> ReadProtectedValue(std::string_view iniText, std::string_view key) {
  const std::optional<std::string> stored = os::IniFindValue(iniText, "device", key);
  if (!stored) return std::nullopt;
  const std::optional<std::string> cipher = Base64Decode(*stored);
  if (!cipher) return std::nullopt;
  return os::UnprotectData(*cipher);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The per-user key is made once, in a folder of this run.
  os::SetUserConfigFolderForTesting(fuzzing::RunFolder());
  Check(os::ProtectData("first use makes the key").has_value());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Arbitrary stored values: as Base64 text and as raw protected bytes.
  if (const std::optional<std::string> decoded = Base64Decode(bytes)) os::UnprotectData(*decoded);
  os::UnprotectData(bytes);
  ReadProtectedValue(bytes, "authData");

  // A secret written as the store writes it reads back whole.
  fuzzing::Input input(data, size);
  const std::uint8_t flip = input.Byte();
  const std::string_view secret = input.Rest();
  const std::optional<std::string> sealed = os::ProtectData(secret);
  Check(sealed.has_value());
  const std::string text = Base64Encode(sealed->data(), static_cast<std::int32_t>(sealed->size()));
  const std::optional<std::string> ini = os::IniSetValue("[device]\nsn=1\n", "device", "authData", text);
  Check(ini.has_value());
  Check(ReadProtectedValue(*ini, "authData") == std::string(secret));

  // One altered bit anywhere is refused.
  std::string altered = *sealed;
  const std::size_t at = (static_cast<std::size_t>(flip) * 7919u) % altered.size();
  altered[at] = static_cast<char>(altered[at] ^ (1u << (flip % 8)));
  Check(!os::UnprotectData(altered));
  return 0;
}
