// What a window looks like on the screen: its controls painted through its
// paint manager into a bitmap of the client size, with the window's region
// (pixels outside it are transparent) and its opacity (applied to every
// pixel's alpha). Overlays are compared by these pixels.
#pragma once

#include "uilib/paint_manager.h"
#include "uilib/render_engine.h"

CArgbBitmap RenderWindowImage(CPaintManagerUI& pm);

// Whether the client point (x, y) lies inside the window's region (always
// true without one).
bool IsInsideWindowRegion(const os::WindowRegion& region, int x, int y);

// Makes the pixels of image outside the region transparent, row by row.
void ClipToWindowRegion(CArgbBitmap& image, const os::WindowRegion& region);
