#include "uilib/image_codec.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <vector>

#include "os/file_io.h"

namespace uilib {
namespace {

// ---- PNG ----------------------------------------------------------------------

struct PngReadSource {
  std::string_view bytes;
  std::size_t offset = 0;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngReadSource*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->offset < length) png_error(png, "truncated");
  std::memcpy(out, source->bytes.data() + source->offset, length);
  source->offset += length;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void PngFlush(png_structp) {}

// Bad input is an answer, not a diagnostic: nothing is printed.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: everything that owns memory while a
// libpng call may jump belongs to the caller, so the jump skips no cleanup.
std::shared_ptr<CArgbBitmap> DecodePngRows(png_structp png, png_infop info, PngReadSource& source,
                                           std::vector<std::uint8_t>& rgba, std::vector<png_bytep>& rows) {
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width < 1 || height < 1 || width > CRenderEngine::kMaxBitmapSide ||
      height > CRenderEngine::kMaxBitmapSide) {
    return nullptr;
  }
  // Deflate packs at most 1032 bytes into one and a pixel takes at least one
  // bit, so a header promising more pixels than the bytes can hold is a lie:
  // refused before anything that size is allocated.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > kMaxDecodedPixels || pixels > std::uint64_t{source.bytes.size()} * 8 * 1032) return nullptr;
  // Everything becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) return nullptr;
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  auto bitmap = std::make_shared<CArgbBitmap>(static_cast<int>(width), static_cast<int>(height));
  std::uint32_t* out = bitmap->GetBits();
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    const std::uint8_t* p = rgba.data() + i * 4;
    out[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  return bitmap;
}

std::shared_ptr<CArgbBitmap> DecodePngGuarded(png_structp png, png_infop info, PngReadSource& source,
                                              std::vector<std::uint8_t>& rgba, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return nullptr;
  return DecodePngRows(png, info, source, rgba, rows);
}

bool EncodePngGuarded(png_structp png, png_infop info, const CArgbBitmap& image, std::string& out,
                      std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// ---- JPEG ---------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegNoMessage(j_common_ptr) {}

bool EncodeJpegGuarded(jpeg_compress_struct& info, JpegError& error, const CArgbBitmap& image,
                       unsigned char*& buffer, unsigned long& size, std::vector<std::uint8_t>& row) {
  if (setjmp(error.jump)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.GetWidth());
  info.image_height = static_cast<JDIMENSION>(image.GetHeight());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  const std::uint32_t* pixels = image.GetPixels().data();
  while (info.next_scanline < info.image_height) {
    const std::uint32_t* src = pixels + static_cast<std::size_t>(info.next_scanline) * image.GetWidth();
    for (int x = 0; x < image.GetWidth(); ++x) {
      row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(src[x] >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(src[x]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

constexpr ImageEncoder kEncoders[] = {
    {"image/png", &EncodePng},
    {"image/jpeg", &EncodeJpeg},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<CArgbBitmap> DecodePng(std::string_view bytes) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  PngReadSource source{bytes, 0};
  std::vector<std::uint8_t> rgba;
  std::vector<png_bytep> rows;
  std::shared_ptr<CArgbBitmap> bitmap = DecodePngGuarded(png, info, source, rgba, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return bitmap;
}

std::optional<std::string> EncodePng(const CArgbBitmap& image) {
  if (image.GetWidth() < 1 || image.GetHeight() < 1) return std::nullopt;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  const std::size_t width = static_cast<std::size_t>(image.GetWidth());
  std::vector<std::uint8_t> rgba(width * static_cast<std::size_t>(image.GetHeight()) * 4);
  const std::uint32_t* pixels = image.GetPixels().data();
  for (std::size_t i = 0; i < width * static_cast<std::size_t>(image.GetHeight()); ++i) {
    rgba[i * 4] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(pixels[i]);
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(pixels[i] >> 24);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.GetHeight()));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgba.data() + y * width * 4;
  std::string out;
  const bool ok = EncodePngGuarded(png, info, image, out, rows);
  png_destroy_write_struct(&png, &info);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> EncodeJpeg(const CArgbBitmap& image) {
  if (image.GetWidth() < 1 || image.GetHeight() < 1) return std::nullopt;
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegNoMessage;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.GetWidth()) * 3);
  const bool ok = EncodeJpegGuarded(info, error, image, buffer, size, row);
  jpeg_destroy_compress(&info);
  std::optional<std::string> out;
  if (ok && buffer != nullptr) out.emplace(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

const ImageEncoder* FindImageEncoder(std::string_view mimeType) {
  for (const ImageEncoder& encoder : kEncoders) {
    if (EqualsNoCase(encoder.mimeType, mimeType)) return &encoder;
  }
  return nullptr;
}

bool SaveImage(const CArgbBitmap& image, std::string_view mimeType, const std::filesystem::path& file) {
  const ImageEncoder* encoder = FindImageEncoder(mimeType);
  if (encoder == nullptr) return false;
  const std::optional<std::string> bytes = encoder->encode(image);
  return bytes && os::ReplaceFileAtomically(file, *bytes, 0644);
}

}  // namespace uilib
