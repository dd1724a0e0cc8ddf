// Feeds arbitrary bytes to the firmware image reader and checks what must
// always hold: a loaded image is never empty, never longer than the mouse
// can number, and its count and sum are those of its bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/ota_steps.h"
#include "fuzz_input.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OtaImage image;
  image.bytes = {0x55};
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  if (!ParseOtaImage(file, image)) {
    Check(image.bytes.size() == 1 && image.bytes[0] == 0x55);  // untouched
    return 0;
  }
  Check(!image.bytes.empty() && image.bytes.size() <= kOtaMaxImageBytes);
  Check(image.byteCount == static_cast<int>(image.bytes.size()));
  long long sum = 0;
  for (std::uint8_t b : image.bytes) sum += b;
  Check(image.byteSum == sum);
  Check(size >= 12 + image.bytes.size());  // a header and at least a digit a byte
  return 0;
}
