#include "uilib/pango_text_engine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>

#include "os/codepage.h"
#include "uilib/label_ui.h"

namespace uilib {
namespace {

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
void UnrefLayout(PangoLayout* layout) { g_object_unref(layout); }
using LayoutPtr = std::unique_ptr<PangoLayout, Freer<PangoLayout, UnrefLayout>>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;
using FontPtr = std::unique_ptr<PangoFontDescription, Freer<PangoFontDescription, pango_font_description_free>>;

// The calling thread's Pango context, made once.
PangoContext* ThreadContext() {
  struct Context {
    PangoContext* context = nullptr;
    Context() {
      context = pango_font_map_create_context(pango_cairo_font_map_get_default());
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
      pango_cairo_context_set_font_options(context, options);
      cairo_font_options_destroy(options);
    }
    ~Context() { g_object_unref(context); }
  };
  thread_local Context context;
  return context.context;
}

LayoutPtr MakeLayout(std::wstring_view text, const TextFont& font) {
  LayoutPtr layout(pango_layout_new(ThreadContext()));
  // The skin's face first; the desktop's sans-serif faces catch what it lacks.
  std::string families = font.family.empty() ? std::string() : os::EncodeUtf8(font.family) + ",";
  families += "Noto Sans,Noto Sans CJK SC,sans-serif";
  FontPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), families.c_str());
  pango_font_description_set_absolute_size(description.get(), std::max(font.pixels, 1) * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), description.get());
  const std::string utf8 = os::EncodeUtf8(text);
  pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  if (font.underline) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
  }
  return layout;
}

}  // namespace

CDuiSize PangoTextEngine::Measure(std::wstring_view text, const TextFont& font, int wrapWidth) {
  if (text.empty()) return {};
  const LayoutPtr layout = MakeLayout(text, font);
  if (wrapWidth > 0) {
    pango_layout_set_width(layout.get(), wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  return CDuiSize{width, height};
}

void PangoTextEngine::Draw(CArgbBitmap& target, const CDuiRect& rect, std::wstring_view text, const TextFont& font,
                           std::uint32_t argb, unsigned style) {
  const CDuiRect clip(std::max(rect.left, 0L), std::max(rect.top, 0L),
                      std::min<long>(rect.right, target.GetWidth()), std::min<long>(rect.bottom, target.GetHeight()));
  if (text.empty() || clip.GetWidth() <= 0 || clip.GetHeight() <= 0 || (argb >> 24) == 0) return;
  const LayoutPtr layout = MakeLayout(text, font);
  const int width = static_cast<int>(rect.GetWidth());
  const int height = static_cast<int>(rect.GetHeight());
  pango_layout_set_width(layout.get(), width * PANGO_SCALE);
  if ((style & DT_WORDBREAK_UI) != 0 && (style & DT_SINGLELINE_UI) == 0) {
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_single_paragraph_mode(layout.get(), (style & DT_SINGLELINE_UI) != 0);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  pango_layout_set_alignment(layout.get(), (style & DT_CENTER_UI) != 0  ? PANGO_ALIGN_CENTER
                                           : (style & DT_RIGHT_UI) != 0 ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_LEFT);
  int laidWidth = 0, laidHeight = 0;
  pango_layout_get_pixel_size(layout.get(), &laidWidth, &laidHeight);
  int y = 0;
  if ((style & DT_VCENTER_UI) != 0) y = (height - laidHeight) / 2;
  if ((style & DT_BOTTOM_UI) != 0) y = height - laidHeight;

  // The glyphs' coverage, then the colour blended through it.
  const SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
  {
    const CairoPtr cr(cairo_create(mask.get()));
    cairo_move_to(cr.get(), 0, y);
    pango_cairo_show_layout(cr.get(), layout.get());
  }
  cairo_surface_flush(mask.get());
  const unsigned char* coverage = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  for (long py = clip.top; py < clip.bottom; ++py) {
    const unsigned char* row = coverage + static_cast<std::ptrdiff_t>(py - rect.top) * stride;
    for (long px = clip.left; px < clip.right; ++px) {
      const unsigned char covered = row[px - rect.left];
      if (covered != 0) target.BlendPixel(static_cast<int>(px), static_cast<int>(py), argb, covered);
    }
  }
}

int PangoTextEngine::MissingGlyphs(std::wstring_view text, const TextFont& font) {
  const LayoutPtr layout = MakeLayout(text, font);
  return pango_layout_get_unknown_glyphs_count(layout.get());
}

}  // namespace uilib
