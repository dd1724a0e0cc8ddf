// Parsing of the attribute values of layouts: colours, rectangles, sizes and
// the image-modifier strings ("file='a.png' source='0,0,10,10' corner=...").
#pragma once

#include <cstdint>
#include <optional>

#include "uilib/dui_string.h"
#include "uilib/dui_types.h"
#include "uilib/ui_defs.h"

// An image to draw and how: what an image attribute of a layout describes.
// A plain path ("set/logo.png") is an image with no modifiers.
struct TDrawInfo {
  CDuiString sDrawString;  // the attribute text as given
  CDuiString sImageName;   // file='' or res='' (or the plain path)
  CDuiString sResType;     // restype=''
  CDuiRect rcDest;         // dest='l,t,r,b' (null: the whole control)
  CDuiRect rcSource;       // source='l,t,r,b' (null: the whole image)
  CDuiRect rcCorner;       // corner='l,t,r,b': the nine-grid edges
  CDuiRect rcPadding;      // padding='l,t,r,b'
  CDuiSize szImage;        // size='w,h'
  CDuiString sAlign;       // align='top,center' ...
  std::uint32_t dwMask = 0;  // mask='#AARRGGBB' (0: none)
  std::uint8_t uFade = 255;  // fade='0..255'
  bool bHole = false;
  bool bTiledX = false;
  bool bTiledY = false;
  bool bHSL = false;

  bool IsEmpty() const { return sImageName.IsEmpty(); }
};

// Parses an image attribute. Unknown keys are ignored; a value with no
// closing quote ends the string. Never fails: bad numbers read as 0.
TDrawInfo ParseDrawInfo(const CDuiString& text);

// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB" or a decimal number;
// nullopt for anything else.
std::optional<std::uint32_t> ParseColor(const wchar_t* text);
// "l,t,r,b": missing parts are 0; nullopt when the text holds no number.
std::optional<CDuiRect> ParseRect(const wchar_t* text);
std::optional<CDuiSize> ParseSize(const wchar_t* text);
// "true" (any case) or "1".
bool ParseBool(const wchar_t* text);
// A whole decimal integer (leading sign allowed); nullopt otherwise.
std::optional<long> ParseLong(const wchar_t* text);
