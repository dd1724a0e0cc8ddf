// Image files: PNG read and write (libpng) and JPEG write (libjpeg), to
// memory or to a file, with the encoder looked up by MIME type the way the
// platform's imaging library is asked for one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "uilib/render_engine.h"

namespace uilib {

// The largest image DecodePng makes (64 MiB of pixels).
inline constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{4096} * 4096;

// Decodes a PNG of any colour type and bit depth into ARGB32; null for bytes
// that are not a whole, valid PNG, whose sides exceed
// CRenderEngine::kMaxBitmapSide, that would make more than kMaxDecodedPixels
// pixels, or that are too few for the pixels the header promises.
std::shared_ptr<CArgbBitmap> DecodePng(std::string_view bytes);

// One encoder of the table.
struct ImageEncoder {
  const char* mimeType;
  // The encoded image; nullopt when the bitmap is empty or encoding failed.
  std::optional<std::string> (*encode)(const CArgbBitmap& image);
};

// The encoder for "image/png" or "image/jpeg" (case ignored); null for any
// other type.
const ImageEncoder* FindImageEncoder(std::string_view mimeType);

// PNG with alpha, 8 bits per channel.
std::optional<std::string> EncodePng(const CArgbBitmap& image);
// Baseline JPEG at the encoder's default quality (75); alpha is dropped.
std::optional<std::string> EncodeJpeg(const CArgbBitmap& image);

// Encodes the image with the encoder of mimeType and writes the file whole
// (atomically, mode 0644); false when there is no such encoder, encoding
// failed or the file could not be written.
bool SaveImage(const CArgbBitmap& image, std::string_view mimeType, const std::filesystem::path& file);

}  // namespace uilib
