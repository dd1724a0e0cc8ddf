// Image files and the ways controls draw images: PNG and JPEG codecs, the
// nine-grid with a hole, and skin images decoded into the cache on first use.
#include <gtest/gtest.h>
#include <zlib.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <filesystem>
#include <string>

#include "os/file_io.h"
#include "skin_fixture.h"
#include "support/temp_folder.h"
#include "uilib/control_ui.h"
#include "uilib/image_codec.h"
#include "uilib/render_engine.h"

namespace {

CArgbBitmap Gradient(int width, int height) {
  CArgbBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto alpha = static_cast<std::uint32_t>((x * 37 + y * 11) % 256);
      bitmap.SetPixel(x, y, (alpha << 24) | (static_cast<std::uint32_t>(x * 7 % 256) << 16) |
                                (static_cast<std::uint32_t>(y * 13 % 256) << 8) | 0x5Au);
    }
  }
  return bitmap;
}

std::string Chunk(const std::string& type, const std::string& data) {
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::string body = type + data;
  return be32(static_cast<std::uint32_t>(data.size())) + body +
         be32(static_cast<std::uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A PNG with the given header fields and raw (unfiltered-marked) rows.
std::string HandMadePng(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                        const std::string& rows, const std::string& extra = {}) {
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::string ihdr = be32(width) + be32(height) + static_cast<char>(depth) + static_cast<char>(colourType) +
                           std::string(3, '\0');
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", packed) +
         Chunk("IEND", "");
}

TEST(ImageCodec, PngRoundTripKeepsEveryChannel) {
  const CArgbBitmap original = Gradient(37, 9);
  const auto bytes = uilib::EncodePng(original);
  ASSERT_TRUE(bytes);
  const auto decoded = uilib::DecodePng(*bytes);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->GetWidth(), 37);
  EXPECT_EQ(decoded->GetHeight(), 9);
  EXPECT_EQ(decoded->GetPixels(), original.GetPixels());
}

TEST(ImageCodec, PngDecoderExpandsOtherColourTypes) {
  struct Case {
    const char* what;
    std::string png;
    std::uint32_t first;
    std::uint32_t second;
  };
  const Case cases[] = {
      {"grey 8", HandMadePng(2, 1, 8, 0, std::string("\0\x10\xF0", 3)), 0xFF101010u, 0xFFF0F0F0u},
      {"grey+alpha 8", HandMadePng(2, 1, 8, 4, std::string("\0\x10\x80\xF0\xFF", 5)), 0x80101010u, 0xFFF0F0F0u},
      {"rgb 16", HandMadePng(1, 2, 16, 2, std::string("\0\x12\x00\x34\x00\x56\x00\0\xFF\xFF\x00\x00\x01\x00", 14)),
       0xFF123456u, 0xFFFF0001u},
      {"palette 1 bit", HandMadePng(2, 1, 1, 3, std::string("\0\x40", 2), Chunk("PLTE", "\x11\x22\x33\xAA\xBB\xCC")),
       0xFF112233u, 0xFFAABBCCu},
  };
  for (const Case& c : cases) {
    const auto decoded = uilib::DecodePng(c.png);
    ASSERT_NE(decoded, nullptr) << c.what;
    const bool wide = decoded->GetWidth() == 2;
    EXPECT_EQ(decoded->GetPixel(0, 0), c.first) << c.what;
    EXPECT_EQ(wide ? decoded->GetPixel(1, 0) : decoded->GetPixel(0, 1), c.second) << c.what;
  }
}

TEST(ImageCodec, PngDecoderRefusesBadInput) {
  const std::string good = *uilib::EncodePng(Gradient(5, 5));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string badCrc = good;
  badCrc[20] ^= 0x01;  // inside IHDR
  const Case cases[] = {
      {"empty", ""},
      {"not a PNG", "GIF89a........"},
      {"signature only", good.substr(0, 8)},
      {"cut in the data", good.substr(0, good.size() / 2)},
      {"header checksum", badCrc},
      {"too wide", HandMadePng(CRenderEngine::kMaxBitmapSide + 1, 1, 8, 0, std::string(1, '\0'))},
      {"too many pixels", HandMadePng(4097, 4096, 1, 0, std::string(4096 * 514, '\0'))},
      // A few hundred bytes promising 4096 x 4096 pixels.
      {"more pixels than the bytes hold", HandMadePng(4096, 4096, 1, 0, std::string(100, '\0'))},
      {"rows missing", HandMadePng(4, 4, 8, 6, std::string(17, '\0'))},
  };
  for (const Case& c : cases) EXPECT_EQ(uilib::DecodePng(c.bytes), nullptr) << c.what;
}

TEST(ImageCodec, JpegIsBaselineAtDefaultQualityAndKeepsTheColours) {
  CArgbBitmap image(64, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) image.SetPixel(x, y, x < 32 ? 0xFFC03020u : 0x00208040u);  // alpha dropped
  }
  const auto bytes = uilib::EncodeJpeg(image);
  ASSERT_TRUE(bytes);
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  jpeg_save_markers(&info, JPEG_APP0, 0xFFFF);
  ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
  EXPECT_EQ(info.image_width, 64u);
  EXPECT_EQ(info.image_height, 32u);
  EXPECT_FALSE(info.progressive_mode);
  // Quality 75 is libjpeg's standard luminance table scaled by 50 %: its
  // first entry 16 becomes 8.
  ASSERT_NE(info.quant_tbl_ptrs[0], nullptr);
  EXPECT_EQ(info.quant_tbl_ptrs[0]->quantval[0], 8);
  jpeg_start_decompress(&info);
  std::vector<unsigned char> row(64 * 3);
  std::vector<unsigned char> middle;
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    if (info.output_scanline == 16) middle = row;
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
  EXPECT_TRUE(near(middle[8 * 3], 0xC0) && near(middle[8 * 3 + 1], 0x30) && near(middle[8 * 3 + 2], 0x20));
  EXPECT_TRUE(near(middle[56 * 3], 0x20) && near(middle[56 * 3 + 1], 0x80) && near(middle[56 * 3 + 2], 0x40));
}

TEST(ImageCodec, EncodersAreFoundByMimeType) {
  const struct {
    const char* mime;
    const char* expected;  // the encoder's type, null for none
  } cases[] = {{"image/png", "image/png"},
               {"IMAGE/JPEG", "image/jpeg"},
               {"image/jpg", nullptr},
               {"image/bmp", nullptr},
               {"", nullptr}};
  for (const auto& c : cases) {
    const uilib::ImageEncoder* encoder = uilib::FindImageEncoder(c.mime);
    if (c.expected == nullptr) {
      EXPECT_EQ(encoder, nullptr) << c.mime;
    } else {
      ASSERT_NE(encoder, nullptr) << c.mime;
      EXPECT_STREQ(encoder->mimeType, c.expected);
    }
  }
  EXPECT_FALSE(uilib::EncodePng(CArgbBitmap(0, 0)));
  EXPECT_FALSE(uilib::EncodeJpeg(CArgbBitmap(0, 3)));
}

TEST(ImageCodec, SaveImageWritesTheFileWholeOrNotAtAll) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "talvex_image_save";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const CArgbBitmap image = Gradient(6, 4);
  ASSERT_TRUE(uilib::SaveImage(image, "image/png", folder / "a.png"));
  const auto written = os::ReadRegularFile(folder / "a.png", 1 << 20);
  ASSERT_TRUE(written);
  EXPECT_EQ(uilib::DecodePng(*written)->GetPixels(), image.GetPixels());
  EXPECT_FALSE(uilib::SaveImage(image, "image/gif", folder / "b.gif"));
  EXPECT_FALSE(uilib::SaveImage(image, "image/png", folder / "missing" / "c.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "b.gif"));
  std::filesystem::remove_all(folder);
}

// ---- the nine-grid ----

std::string Cells(const CArgbBitmap& bitmap) {
  std::string out;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const std::uint32_t p = bitmap.GetPixel(x, y);
      out += p == 0 ? '.' : static_cast<char>('a' + (p & 0xFF));
    }
    out += '\n';
  }
  return out;
}

TEST(CRenderEngine, NineGridKeepsCornersStretchesEdgesAndLeavesTheHole) {
  // A 3 x 3 source whose pixel values name their cell (a..i).
  CArgbBitmap source(3, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) source.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(y * 3 + x));
  }
  struct Case {
    CDuiRect destCorner;
    bool hole;
    const char* picture;
  };
  const Case cases[] = {
      {{1, 2, 3, 1}, true,
       "abbbccc\n"
       "abbbccc\n"
       "d...fff\n"
       "d...fff\n"
       "ghhhiii\n"},
      {{1, 2, 3, 1}, false,
       "abbbccc\n"
       "abbbccc\n"
       "deeefff\n"
       "deeefff\n"
       "ghhhiii\n"},
      // Insets of 0 on a side: that side's corner and edge cells vanish.
      {{0, 0, 2, 4}, true,
       ".....ff\n"
       "hhhhhii\n"
       "hhhhhii\n"
       "hhhhhii\n"
       "hhhhhii\n"},
  };
  for (const Case& c : cases) {
    CArgbBitmap target(7, 5);
    EXPECT_TRUE(CRenderEngine::DrawNineGrid(&target, source, CDuiRect(0, 0, 7, 5), CDuiRect(), CDuiRect(1, 1, 1, 1),
                                            c.destCorner, c.hole));
    EXPECT_EQ(Cells(target), c.picture);
  }
}

// The mask of the capture overlay: the dimming image as big as the control,
// its corners the mark's insets; only the mark stays clear.
TEST(CControlUI, BackgroundWithCornersAndHoleLeavesTheMarkUndimmed) {
  CPaintManagerUI pm;
  pm.SetNeedDPI(false);
  auto mask = std::make_shared<CArgbBitmap>(12, 8);
  mask->Fill(0x4F000000u);
  pm.AddImage(L"mask", mask, 12, 8, true);
  auto* control = new CControlUI();
  pm.AttachDialog(control);
  control->SetPos(CDuiRect(0, 0, 12, 8));
  control->SetBkImage(L"file='mask' corner='2,1,3,4' hole='true'");
  CArgbBitmap target(12, 8);
  control->DoPaint(&target, CDuiRect(0, 0, 12, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inMark = x >= 2 && x < 9 && y >= 1 && y < 4;
      EXPECT_EQ(target.GetPixel(x, y) == 0, inMark) << x << "," << y;
    }
  }
}

// ---- skin images ----

class SkinImages : public uitest::SkinTest {};

TEST_F(SkinImages, PngsOfTheSkinAreDecodedOnFirstUseAndCached) {
  ASSERT_TRUE(OpenSkinZip());
  CPaintManagerUI pm;
  EXPECT_EQ(pm.GetImage(L"capture/sizedot.png"), nullptr);
  const TImageInfo* dot = pm.GetImageEx(L"capture/sizedot.png");
  ASSERT_NE(dot, nullptr);
  EXPECT_GT(dot->nX, 0);
  EXPECT_EQ(dot->bitmap->GetWidth(), dot->nX);
  EXPECT_TRUE(dot->bAlpha);
  // Cached: the same entry again, now also seen by GetImage.
  EXPECT_EQ(pm.GetImageEx(L"capture/sizedot.png"), dot);
  EXPECT_EQ(pm.GetImage(L"capture/sizedot.png"), dot);
  // A missing file and a file that is not a PNG give nothing.
  EXPECT_EQ(pm.GetImageEx(L"capture/none.png"), nullptr);
  EXPECT_EQ(pm.GetImageEx(L"res.xml"), nullptr);
  // An image a window registered under a name wins over the skin's file.
  auto own = std::make_shared<CArgbBitmap>(1, 1);
  pm.AddImage(L"capture/none.png", own, 1, 1, false);
  ASSERT_NE(pm.GetImageEx(L"capture/none.png"), nullptr);
  EXPECT_EQ(pm.GetImageEx(L"capture/none.png")->bitmap, own);
}

TEST_F(SkinImages, DroppingAnImageReadsItsFileAgainAlsoAfterAMiss) {
  testsupport::TempFolder folder;
  const std::wstring path = os::PathToWide(folder.path() / "picture.png");
  CPaintManagerUI pm;
  EXPECT_EQ(pm.GetImageEx(path.c_str()), nullptr);  // not downloaded yet
  CArgbBitmap red(2, 1);
  red.Fill(0xFFFF0000u);
  testsupport::WriteFileBytes(folder.path() / "picture.png", *uilib::EncodePng(red));
  EXPECT_EQ(pm.GetImageEx(path.c_str()), nullptr);  // the miss is remembered
  pm.RemoveImage(path.c_str());
  const TImageInfo* read = pm.GetImageEx(path.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->nX, 2);

  // A file written anew replaces the cached image once it is dropped.
  CArgbBitmap wide(5, 1);
  wide.Fill(0xFF00FF00u);
  testsupport::WriteFileBytes(folder.path() / "picture.png", *uilib::EncodePng(wide));
  EXPECT_EQ(pm.GetImageEx(path.c_str())->nX, 2);
  pm.RemoveImage(path.c_str());
  EXPECT_EQ(pm.GetImageEx(path.c_str())->nX, 5);
}

TEST_F(SkinImages, AControlDrawsASkinPngByItsPath) {
  ASSERT_TRUE(OpenSkinZip());
  CPaintManagerUI pm;
  auto* control = new CControlUI();
  pm.AttachDialog(control);
  control->SetPos(CDuiRect(0, 0, 8, 8));
  control->SetBkImage(L"capture/sizedot.png");
  CArgbBitmap target(8, 8);
  control->DoPaint(&target, CDuiRect(0, 0, 8, 8));
  EXPECT_NE(target.GetPixel(4, 4), 0u);  // the dot's centre
  EXPECT_EQ(target.GetPixel(0, 0), 0u);  // its transparent corner
}

}  // namespace
