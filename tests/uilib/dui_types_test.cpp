#include "uilib/dui_types.h"

#include <gtest/gtest.h>

#include <climits>

#include "uilib/dpi.h"

namespace {

TEST(CDuiRect, NormalizeSwapsReversedSides) {
  CDuiRect r(10, 20, 0, 5);
  r.Normalize();
  EXPECT_EQ(r, CDuiRect(0, 5, 10, 20));
  EXPECT_EQ(r.GetWidth(), 10);
  EXPECT_EQ(r.GetHeight(), 15);
}

TEST(CDuiRect, UnionIgnoresEmptyRectanglesButJoinDoesNot) {
  struct Case {
    CDuiRect a, b, union_, join;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 15}, {0, 0, 20, 15}, {0, 0, 20, 15}},
      {{0, 0, 0, 0}, {5, 5, 20, 15}, {5, 5, 20, 15}, {0, 0, 20, 15}},
      {{5, 5, 20, 15}, {30, 30, 30, 40}, {5, 5, 20, 15}, {5, 5, 30, 40}},
      {{1, 1, 1, 5}, {7, 7, 9, 7}, {0, 0, 0, 0}, {1, 1, 9, 7}},
  };
  for (const Case& c : cases) {
    CDuiRect u = c.a;
    u.Union(c.b);
    EXPECT_EQ(u, c.union_);
    CDuiRect j = c.a;
    j.Join(c.b);
    EXPECT_EQ(j, c.join);
  }
}

TEST(CDuiRect, OffsetInflateAndReset) {
  CDuiRect r(1, 2, 5, 8);
  r.Inflate(1, 2);
  EXPECT_EQ(r, CDuiRect(0, 0, 6, 10));
  r.Deflate(1, 2);
  r.Offset(10, 20);
  EXPECT_EQ(r, CDuiRect(11, 22, 15, 28));
  r.ResetOffset();
  EXPECT_EQ(r, CDuiRect(0, 0, 4, 6));
  EXPECT_FALSE(r.IsNull());
  r.Empty();
  EXPECT_TRUE(r.IsNull());
  EXPECT_EQ(CDuiPoint().x, 0);
  EXPECT_EQ(CDuiPoint(3, 4).y, 4);
}

// Lengths come from layouts: one beyond what the DPI leaves room for
// saturates rather than wrapping round to a negative size.
TEST(CDPI, ScalesLengthsAndSaturatesHugeOnes) {
  struct Case {
    int dpi, value, scaled;
  };
  const Case cases[] = {
      {96, 10, 10},          {144, 10, 15},          {192, -7, -14},
      {96, 222222222, 222222222},  // an inset a fuzzed layout gave
      {192, INT_MAX / 2 + 1, INT_MAX}, {192, INT_MIN / 2 - 1, INT_MIN},
  };
  for (const Case& c : cases) {
    CDPI dpi;
    dpi.SetDPI(c.dpi);
    EXPECT_EQ(dpi.Scale(c.value), c.scaled) << c.dpi << " dpi, " << c.value;
  }
}

}  // namespace
