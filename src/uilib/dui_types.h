// The UI library's point and rectangle value types (Windows POINT and RECT
// semantics: right and bottom are exclusive).
#pragma once

struct CDuiPoint {
  CDuiPoint() = default;
  CDuiPoint(long px, long py) : x(px), y(py) {}

  long x = 0;
  long y = 0;
};

struct CDuiRect {
  CDuiRect() = default;
  CDuiRect(long l, long t, long r, long b) : left(l), top(t), right(r), bottom(b) {}

  long GetWidth() const { return right - left; }
  long GetHeight() const { return bottom - top; }
  void Empty() { left = top = right = bottom = 0; }
  // True when all four sides are zero.
  bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Grows to take in `other`'s sides, whether either rectangle is empty or not.
  void Join(const CDuiRect& other);
  // Moves the rectangle so its left-top corner is at 0,0.
  void ResetOffset() { Offset(-left, -top); }
  // Swaps sides so left <= right and top <= bottom.
  void Normalize();
  void Offset(long cx, long cy);
  // Inflate moves every side outwards by cx (left, right) and cy (top,
  // bottom); Deflate moves them inwards.
  void Inflate(long cx, long cy);
  void Deflate(long cx, long cy) { Inflate(-cx, -cy); }
  // The smallest rectangle holding both; an empty rectangle (no width or no
  // height) takes no part, and two empty ones give the null rectangle.
  void Union(const CDuiRect& other);

  friend bool operator==(const CDuiRect& a, const CDuiRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend bool operator!=(const CDuiRect& a, const CDuiRect& b) { return !(a == b); }

  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
};
