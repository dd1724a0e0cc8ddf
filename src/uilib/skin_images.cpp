// Skin images: a control's image attribute names a file of the skin
// ("capture/sizedot.png"); the first paint that asks for it decodes it into
// the window's image cache, so each file is read and decoded once per window.
#include "uilib/image_codec.h"
#include "uilib/paint_manager.h"

const TImageInfo* CPaintManagerUI::GetImageEx(const wchar_t* bitmap) {
  if (bitmap == nullptr || *bitmap == L'\0') return nullptr;
  if (const TImageInfo* cached = GetImage(bitmap)) return cached;
  const CDuiString name(bitmap);
  if (m_undecodableImages.count(name) != 0) return nullptr;
  const std::optional<std::string> bytes = LoadSkinFile(name);
  std::shared_ptr<CArgbBitmap> decoded = bytes ? uilib::DecodePng(*bytes) : nullptr;
  if (!decoded) {
    m_undecodableImages.insert(name);
    return nullptr;
  }
  const int width = decoded->GetWidth();
  const int height = decoded->GetHeight();
  // Stored without the invalidation AddImage makes: this runs while painting.
  TImageInfo& stored = m_images[name];
  stored = TImageInfo{std::move(decoded), width, height, true, false};
  return &stored;
}
