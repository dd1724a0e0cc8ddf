// Feeds arbitrary layouts to the dialog builder, with a paint manager and
// without, then lays the tree out and paints it, and checks what must hold:
// nothing crashes, a layout that builds holds a control, and what one input
// leaves in the library's shared styles and fonts is cleared before the
// next.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "xml_input.h"
#include "uilib/container_ui.h"
#include "uilib/dialog_builder.h"
#include "uilib/paint_manager.h"
#include "uilib/render_engine.h"

using fuzzing::Check;

namespace {

// Controls of tags the library does not know, as a window's callback makes them.
class Callback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(const wchar_t* pstrClass) override {
    const std::wstring tag = pstrClass != nullptr ? pstrClass : L"";
    if (tag == L"Custom") return new CControlUI;
    if (tag == L"CustomLayout") return new CVerticalLayoutUI;
    return nullptr;
  }
};


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No skin folder and no archive: a layout cannot make the library read a
  // file by a relative name.
  CPaintManagerUI::SetResourcePath(L"");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring layout = fuzzing::AsXmlText(std::string_view(reinterpret_cast<const char*>(data), size));
  Callback callback;
  {
    CDialogBuilder builder;
    CControlUI* alone = builder.Create(layout.c_str(), nullptr, &callback);
    Check(alone != nullptr || !builder.GetLastErrorMessage().IsEmpty());
    delete alone;
  }
  {
    CPaintManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(layout.c_str(), nullptr, &callback, &manager);
    if (root != nullptr) {
      Check(manager.AttachDialog(root));
      manager.UpdateLayout();
      CArgbBitmap surface(64, 48);
      manager.Paint(&surface);
      // A second tree from the same document, into a container of its own.
      CVerticalLayoutUI parent;
      builder.Create(&callback, &manager, &parent);
    }
  }
  CPaintManagerUI::Term();
  return 0;
}
