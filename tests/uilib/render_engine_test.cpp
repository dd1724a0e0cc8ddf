#include "uilib/render_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bitmap's pixels as rows of '#' (opaque pen colour) and '.' (untouched).
std::string Picture(const CArgbBitmap& bitmap) {
  std::string out;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) out += bitmap.GetPixel(x, y) == 0 ? '.' : '#';
    out += '\n';
  }
  return out;
}

TEST(CRenderEngine, CreateARGB32BitmapRefusesUnusableSizes) {
  const auto bitmap = CRenderEngine::CreateARGB32Bitmap(3, 2);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetPixels().size(), 6u);
  EXPECT_EQ(bitmap->GetPixel(2, 1), 0u);
  EXPECT_EQ(CRenderEngine::CreateARGB32Bitmap(0, 5), nullptr);
  EXPECT_EQ(CRenderEngine::CreateARGB32Bitmap(-1, 5), nullptr);
  EXPECT_EQ(CRenderEngine::CreateARGB32Bitmap(CRenderEngine::kMaxBitmapSide + 1, 1), nullptr);
}

TEST(CRenderEngine, DrawLineRunsFromLeftTopToRightBottom) {
  struct Case {
    CDuiRect rc;
    int width;
    int style;
    const char* picture;
  };
  const Case cases[] = {
      {{1, 1, 5, 1}, 1, PS_SOLID, "......\n.#####\n......\n"},
      {{0, 0, 2, 2}, 1, PS_SOLID, "#.....\n.#....\n..#...\n"},
      {{5, 2, 0, 2}, 1, PS_SOLID, "......\n......\n######\n"},  // right to left
      {{0, 1, 5, 1}, 1, PS_DOT, "......\n#.#.#.\n......\n"},
      {{0, 1, 5, 1}, 1, PS_DASH, "......\n###.##\n......\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto bitmap = CRenderEngine::CreateARGB32Bitmap(6, 3);
    CRenderEngine::DrawLine(bitmap.get(), c.rc, c.width, 0xFF102030u, c.style);
    EXPECT_EQ(Picture(*bitmap), c.picture) << "case " << i;
  }
  // A wide pen covers a square around each point; the colour is kept.
  auto wide = CRenderEngine::CreateARGB32Bitmap(6, 3);
  CRenderEngine::DrawLine(wide.get(), {1, 1, 3, 1}, 3, 0xFF102030u);
  EXPECT_EQ(Picture(*wide), "#####.\n#####.\n#####.\n");
  EXPECT_EQ(wide->GetPixel(2, 1), 0xFF102030u);
  // Off the bitmap nothing is written, and a null target is ignored.
  CRenderEngine::DrawLine(wide.get(), {-10, -10, -2, -2}, 1, 0xFFFFFFFFu);
  CRenderEngine::DrawLine(nullptr, {0, 0, 1, 1}, 1, 0xFFFFFFFFu);
  EXPECT_EQ(Picture(*wide), "#####.\n#####.\n#####.\n");
}

TEST(CRenderEngine, TranslucentColoursBlendOverWhatIsThere) {
  auto bitmap = CRenderEngine::CreateARGB32Bitmap(2, 1);
  bitmap->Fill(0xFFFFFFFFu);
  CRenderEngine::DrawLine(bitmap.get(), {0, 0, 0, 0}, 1, 0x80000000u);
  EXPECT_EQ(bitmap->GetPixel(0, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(bitmap->GetPixel(1, 0), 0xFFFFFFFFu);
  CRenderEngine::DrawColor(bitmap.get(), {0, 0, 2, 1}, 0x00FF0000u);  // fully transparent: no change
  EXPECT_EQ(bitmap->GetPixel(1, 0), 0xFFFFFFFFu);
  CRenderEngine::FillRect(bitmap.get(), {1, 0, 5, 1}, 0x20FF0000u);  // replaces, clipped
  EXPECT_EQ(bitmap->GetPixel(1, 0), 0x20FF0000u);
}

TEST(CRenderEngine, DrawRectOutlinesInside) {
  auto bitmap = CRenderEngine::CreateARGB32Bitmap(5, 4);
  CRenderEngine::DrawRect(bitmap.get(), {0, 0, 5, 4}, 1, 0xFF00FF00u);
  EXPECT_EQ(Picture(*bitmap), "#####\n#...#\n#...#\n#####\n");
}

TEST(CRenderEngine, DrawBitmapScalesTheSourceIntoTheDestination) {
  CArgbBitmap image(2, 1);
  image.SetPixel(0, 0, 0xFF0000FFu);
  image.SetPixel(1, 0, 0xFFFF0000u);
  auto target = CRenderEngine::CreateARGB32Bitmap(4, 2);
  ASSERT_TRUE(CRenderEngine::DrawBitmap(target.get(), image, {0, 0, 4, 2}, CDuiRect()));
  EXPECT_EQ(target->GetPixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(target->GetPixel(2, 0), 0xFFFF0000u);
  EXPECT_FALSE(CRenderEngine::DrawBitmap(target.get(), image, {0, 0, 0, 0}, CDuiRect()));
  EXPECT_FALSE(CRenderEngine::DrawBitmap(target.get(), image, {0, 0, 4, 2}, {5, 5, 9, 9}));
}

}  // namespace
