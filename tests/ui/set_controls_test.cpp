// The settings window's own controls, on a paint manager of their own.
#include "ui/set_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "uilib/container_ui.h"
#include "uilib/paint_manager.h"

namespace {

LPARAM At(long x, long y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

// A pixel that tells where in the image it came from.
std::uint32_t Marker(int x, int y) { return 0xFF000000u | (static_cast<std::uint32_t>(x) << 12) | y; }

std::shared_ptr<CArgbBitmap> MarkedImage(int width, int height) {
  auto image = CRenderEngine::CreateARGB32Bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image->SetPixel(x, y, Marker(x, y));
  }
  return image;
}

struct Recorder : INotifyUI {
  void Notify(TNotifyUI& msg) override {
    if (msg.sType != DUI_MSGTYPE_WINDOWINIT) seen.push_back(msg.sType.str());
  }
  std::vector<std::wstring> seen;
};

// One control alone in a 100 x 100 window's root.
class ControlFixture : public ::testing::Test {
 protected:
  template <typename Control>
  Control* Attach(Control* control) {
    auto* root = new CVerticalLayoutUI;
    root->Add(control);
    pm_.SetInitSize(100, 100);
    pm_.AttachDialog(root);
    pm_.AddNotifier(&recorder_);
    pm_.UpdateLayout();
    return control;
  }

  CPaintManagerUI pm_;
  Recorder recorder_;
};

struct MaskCase {
  int imageWidth, imageHeight, offsetY;
  int left, top, right, bottom;  // the source rectangle drawn over the control
};

void PrintTo(const MaskCase& c, std::ostream* out) {
  *out << c.imageWidth << "x" << c.imageHeight << " offset " << c.offsetY;
}

class ImageMaskTest : public ControlFixture, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ImageMaskTest, DrawsTheCentredWindowOfTheImageOverTheWholeControl) {
  const MaskCase c = GetParam();
  CImageMaskUI* mask = Attach(new CImageMaskUI);
  mask->SetBkImage(L"mask.png");
  mask->offset = CDuiSize(0, c.offsetY);
  ASSERT_NE(pm_.AddImage(L"mask.png", MarkedImage(c.imageWidth, c.imageHeight), c.imageWidth, c.imageHeight, false),
            nullptr);
  CArgbBitmap surface(100, 100);
  pm_.Paint(&surface);
  // Nearest-pixel scaling: the corners and the middle show the source's.
  const auto sourceAt = [&](int x, int y) {
    return Marker(c.left + x * (c.right - c.left) / 100, c.top + y * (c.bottom - c.top) / 100);
  };
  for (const auto& [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}, {50, 50}}) {
    EXPECT_EQ(surface.GetPixel(x, y), sourceAt(x, y)) << "at " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(SourceRectangles, ImageMaskTest,
                         ::testing::Values(MaskCase{400, 300, 0, 150, 100, 250, 200},
                                           MaskCase{400, 300, 70, 150, 65, 250, 165},
                                           // Smaller than the control: the whole image, stretched.
                                           MaskCase{50, 40, 0, 0, 0, 50, 40},
                                           // An offset beyond the image's spare height starts at its top.
                                           MaskCase{400, 300, 400, 150, 0, 250, 100}));

TEST_F(ImageMaskTest, PaintsNothingForAnImageThePaintManagerDoesNotHold) {
  CImageMaskUI* mask = Attach(new CImageMaskUI);
  mask->SetBkImage(L"missing.png");
  mask->SetBkColor(0xFF102030);
  CArgbBitmap surface(100, 100);
  pm_.Paint(&surface);
  // The background colour is the library's; no image is drawn over it.
  EXPECT_EQ(surface.GetPixel(50, 50), 0xFF102030u);
}

using ClickLabelTest = ControlFixture;

TEST_F(ClickLabelTest, ADoubleClickOnAnEnabledLabelSendsDbclickAndAClickNothing) {
  CClickLabelUI* label = Attach(new CClickLabelUI);
  LRESULT result = 0;
  pm_.MessageHandler(os::WM_LBUTTONDOWN, 0, At(10, 10), result);
  pm_.MessageHandler(os::WM_LBUTTONUP, 0, At(10, 10), result);
  EXPECT_TRUE(recorder_.seen.empty());

  pm_.MessageHandler(os::WM_LBUTTONDBLCLK, 0, At(10, 10), result);
  EXPECT_EQ(recorder_.seen, std::vector<std::wstring>{L"dbclick"});

  // Disabled: neither the window's routing nor an event handed to the label
  // makes it report.
  recorder_.seen.clear();
  label->SetEnabled(false);
  pm_.MessageHandler(os::WM_LBUTTONDBLCLK, 0, At(10, 10), result);
  TEventUI event;
  event.Type = UIEVENT_DBLCLICK;
  event.pSender = label;
  label->Event(event);
  EXPECT_FALSE(label->Activate());
  EXPECT_TRUE(recorder_.seen.empty());
}

TEST(ClickLabelAloneTest, ActivatesWithoutAPaintManager) {
  CClickLabelUI label;
  EXPECT_TRUE(label.Activate());
  label.SetVisible(false);
  EXPECT_FALSE(label.Activate());
}

}  // namespace
