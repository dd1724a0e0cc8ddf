// Feeds arbitrary bytes to the PNG decoder that reads the skin's images and
// checks what must hold: nothing crashes, a decoded image has sides within
// the render engine's bound, and its pixels survive a round trip through
// the encoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "uilib/image_codec.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = uilib::DecodePng(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!image) return 0;
  Check(image->GetWidth() >= 1 && image->GetWidth() <= CRenderEngine::kMaxBitmapSide);
  Check(image->GetHeight() >= 1 && image->GetHeight() <= CRenderEngine::kMaxBitmapSide);
  // Large images are decoded but not re-encoded, to keep each run short.
  if (static_cast<long>(image->GetWidth()) * image->GetHeight() > 256 * 256) return 0;
  const auto encoded = uilib::EncodePng(*image);
  Check(encoded.has_value());
  const auto again = uilib::DecodePng(*encoded);
  Check(again != nullptr && again->GetPixels() == image->GetPixels());
  return 0;
}
