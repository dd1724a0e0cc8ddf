// Feeds arbitrary row layouts, image modifiers and image sizes to the
// settings window's control factory, the dialog builder and the painting of
// its own controls: the tree is built with the window as the builder's
// callback (so "ClickLabel" and "ImagePanel" in any case become the
// window's controls), every control gets the input's image modifier over a
// cached image of the input's size, image panels the input's offset, and
// the tree is laid out and painted. What must hold: nothing crashes, a
// layout that builds holds a control, and painting stays inside the surface
// (images and surfaces are small, so memory stays bounded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "xml_input.h"
#include "os/codepage.h"
#include "ui/set_controls.h"
#include "ui/set_wnd.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/paint_manager.h"
#include "uilib/render_engine.h"

using fuzzing::Check;

namespace {

std::wstring Wide(std::string_view bytes) { return os::DecodeUtf8(bytes); }


// The window object as the builder's callback; it never gets a window and
// lives for the whole run.
CSetWnd& Factory() {
  static CSetWnd* const window = new CSetWnd();
  return *window;
}

void Decorate(CControlUI& root, const std::wstring& image, int offset) {
  root.FindControl(
      [&](CControlUI* control) -> CControlUI* {
        control->SetBkImage(image.c_str());
        if (auto* mask = dynamic_cast<CImageMaskUI*>(control)) mask->offset = CDuiSize(0, offset);
        return nullptr;
      },
      UIFIND_ALL);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No skin folder and no archive: a layout cannot make the library read a
  // file by a relative name.
  CPaintManagerUI::SetResourcePath(L"");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input(data, size);
  const int imageWidth = 1 + input.Byte() % 64;
  const int imageHeight = 1 + input.Byte() % 64;
  const int offset = static_cast<std::int8_t>(input.Byte()) * 4;
  const int surfaceWidth = 1 + input.Byte() % 128;
  const int surfaceHeight = 1 + input.Byte() % 128;
  const std::wstring modifier = Wide(input.Piece());
  const std::wstring layout = fuzzing::AsXmlText(input.Rest());

  // Any text as a tag: one of the window's controls or none, never a crash.
  delete Factory().CreateControl(modifier.c_str());

  CPaintManagerUI manager;
  manager.SetInitSize(surfaceWidth, surfaceHeight);
  manager.AddImage(L"img", CRenderEngine::CreateARGB32Bitmap(imageWidth, imageHeight), imageWidth, imageHeight, true);
  CDialogBuilder builder;
  CControlUI* root = builder.Create(layout.c_str(), nullptr, &Factory(), &manager);
  Check(root != nullptr || !builder.GetLastErrorMessage().IsEmpty());
  if (root == nullptr) return 0;
  Check(manager.AttachDialog(root));
  Decorate(*root, modifier.empty() ? std::wstring(L"img") : modifier, offset);
  manager.UpdateLayout();
  CArgbBitmap surface(surfaceWidth, surfaceHeight);
  manager.Paint(&surface);
  Check(surface.GetWidth() == surfaceWidth && surface.GetHeight() == surfaceHeight);
  // A second tree from the same document, into a container of its own.
  CVerticalLayoutUI parent;
  builder.Create(&Factory(), &manager, &parent);
  return 0;
}
