// What a page's view decodes from Chromium (base64 text, PNG frames) and the
// key names its key events carry; no Chromium needed.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/page_view.h"
#include "os/input.h"

namespace {

using cef_chromium::DecodeBase64;
using cef_chromium::DecodePng;

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PageViewDecodingTest, Base64DecodesEveryPaddingAndRefusesWhatIsNotBase64) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", std::string()},
      {"TWFu", std::string("Man")},
      {"TWE=", std::string("Ma")},
      {"TWE", std::string("Ma")},
      {"TQ==", std::string("M")},
      {"/+8A", std::string("\xFF\xEF\x00", 3)},
      {"TWFu\n", std::nullopt},  // no line breaks in a protocol message
      {"TW-u", std::nullopt},
      {"T", std::nullopt},  // six bits make no byte
      {"TQ===", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(c.text);
    ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
    if (bytes) {
      EXPECT_EQ(Text(*bytes), *c.bytes);
    }
  }
}

// A 3 x 2 RGBA PNG of known pixels, written with libpng.
std::vector<std::uint8_t> SmallPng() {
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                               10,  200, 30, 255, 1, 2, 3, 4, 250, 251, 252, 253};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr);
  std::vector<std::uint8_t> png(size);
  EXPECT_NE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr), 0);
  png.resize(size);
  return png;
}

TEST(PageViewDecodingTest, APngBecomesUnpremultipliedArgbAndBrokenBytesNothing) {
  const std::vector<std::uint8_t> png = SmallPng();
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  ASSERT_TRUE(DecodePng(png, width, height, argb));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(argb, (std::vector<std::uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFF0AC81Eu, 0x04010203u,
                                              0xFDFAFBFCu}));
  // Cut before its pixels end, or with a pixel byte changed under its checksum.
  for (const std::size_t keep : {std::size_t{0}, std::size_t{8}, png.size() / 2}) {
    SCOPED_TRACE(keep);
    const std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(keep));
    EXPECT_FALSE(DecodePng(cut, width, height, argb));
  }
  std::vector<std::uint8_t> changed = png;
  changed[png.size() - 12 - 6] ^= 0x5A;  // inside the last data chunk, before its checksum and the end chunk
  EXPECT_FALSE(DecodePng(changed, width, height, argb));
}

TEST(PageViewDecodingTest, VirtualKeysCarryTheirDomNames) {
  struct Case {
    unsigned vk;
    bool shift;
    const char* key;
    const char* code;
  };
  const Case cases[] = {
      {'A', false, "a", "KeyA"},           {'A', true, "A", "KeyA"},
      {'7', false, "7", "Digit7"},         {os::VK_RETURN, false, "Enter", "Enter"},
      {os::VK_BACK, false, "Backspace", "Backspace"}, {os::VK_LEFT, true, "ArrowLeft", "ArrowLeft"},
      {os::VK_F1 + 4, false, "F5", "F5"}, {os::VK_SPACE, false, " ", "Space"},
      {0xE7, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    const cef_chromium::DomKey names = cef_chromium::DomKeyOf(c.vk, c.shift);
    EXPECT_EQ(names.key, c.key);
    EXPECT_EQ(names.code, c.code);
  }
}

}  // namespace
