#include "uilib/dui_types.h"

#include <algorithm>
#include <utility>

namespace {

bool HasNoArea(const CDuiRect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

}  // namespace

void CDuiRect::Join(const CDuiRect& other) {
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

void CDuiRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

void CDuiRect::Offset(long cx, long cy) {
  left += cx;
  right += cx;
  top += cy;
  bottom += cy;
}

void CDuiRect::Inflate(long cx, long cy) {
  left -= cx;
  right += cx;
  top -= cy;
  bottom += cy;
}

void CDuiRect::Union(const CDuiRect& other) {
  const bool thisEmpty = HasNoArea(*this);
  const bool otherEmpty = HasNoArea(other);
  if (thisEmpty && otherEmpty) {
    Empty();
  } else if (thisEmpty) {
    *this = other;
  } else if (!otherEmpty) {
    Join(other);
  }
}
