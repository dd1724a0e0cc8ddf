#include "browser/page_view.h"

#include <png.h>

#include <array>
#include <bit>
#include <cstring>

#include "browser/cef_chromium.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/window_display.h"

namespace cef_chromium {

namespace {

constexpr unsigned kWmChar = os::WM_CHAR;
constexpr unsigned kWmSysChar = 0x0106;
constexpr int kMaxSide = 16384;
constexpr double kPixelsPerWheelNotch = 100;  // of a 120 wheel delta, as the desktop browser scrolls
constexpr long kWheelDelta = 120;

// The protocol's modifier bits.
constexpr int kAlt = 1, kControl = 2, kShift = 8;

int Low(os::Lparam value) { return static_cast<std::int16_t>(value & 0xFFFF); }
int High(os::Lparam value) { return static_cast<std::int16_t>((value >> 16) & 0xFFFF); }

int ButtonsOf(os::Wparam keys) {
  int buttons = 0;
  if ((keys & os::MK_LBUTTON) != 0) buttons |= 1;
  if ((keys & os::MK_RBUTTON) != 0) buttons |= 2;
  if ((keys & os::MK_MBUTTON) != 0) buttons |= 4;
  return buttons;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string& text) {
  static const std::array<std::int8_t, 256> values = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
  }();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '=') --end;
  if (text.size() - end > 2) return std::nullopt;
  for (std::size_t i = 0; i < end; ++i) {
    const std::int8_t value = values[static_cast<unsigned char>(text[i])];
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
      bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
      bytes.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  if (count == 1) return std::nullopt;  // six bits make no byte
  if (count == 2) bytes.push_back(static_cast<std::uint8_t>(bits >> 4));
  if (count == 3) {
    bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
  }
  return bytes;
}

bool DecodePng(const std::vector<std::uint8_t>& png, int& width, int& height, std::vector<std::uint32_t>& argb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return false;
  }
  // 0xAARRGGBB words in the host's order are B, G, R, A bytes on a little-endian host.
  image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  argb.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  if (png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

DomKey DomKeyOf(unsigned vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') {
    const char letter = static_cast<char>(shift ? vk : vk - 'A' + 'a');
    return {std::string(1, letter), std::string("Key") + static_cast<char>(vk)};
  }
  if (vk >= '0' && vk <= '9' && !shift) {
    const std::string digit(1, static_cast<char>(vk));
    return {digit, "Digit" + digit};
  }
  if (vk >= os::VK_F1 && vk <= os::VK_F12) {
    const std::string name = "F" + std::to_string(vk - os::VK_F1 + 1);
    return {name, name};
  }
  struct Named {
    unsigned vk;
    const char* key;
    const char* code;
  };
  static constexpr Named kNamed[] = {
      {os::VK_BACK, "Backspace", "Backspace"}, {os::VK_TAB, "Tab", "Tab"},
      {os::VK_RETURN, "Enter", "Enter"},       {os::VK_SHIFT, "Shift", "ShiftLeft"},
      {os::VK_CONTROL, "Control", "ControlLeft"}, {os::VK_MENU, "Alt", "AltLeft"},
      {os::VK_ESCAPE, "Escape", "Escape"},     {os::VK_SPACE, " ", "Space"},
      {os::VK_PRIOR, "PageUp", "PageUp"},      {os::VK_NEXT, "PageDown", "PageDown"},
      {os::VK_END, "End", "End"},              {os::VK_HOME, "Home", "Home"},
      {os::VK_LEFT, "ArrowLeft", "ArrowLeft"}, {os::VK_UP, "ArrowUp", "ArrowUp"},
      {os::VK_RIGHT, "ArrowRight", "ArrowRight"}, {os::VK_DOWN, "ArrowDown", "ArrowDown"},
      {os::VK_INSERT, "Insert", "Insert"},     {os::VK_DELETE, "Delete", "Delete"},
      {os::VK_CAPITAL, "CapsLock", "CapsLock"},
  };
  for (const Named& named : kNamed) {
    if (named.vk == vk) return {named.key, named.code};
  }
  return {};
}

PageView::PageView(std::shared_ptr<Page> page, os::WindowHandle window)
    : page_(std::move(page)), window_(window), decoder_([this] { Decode(); }) {}

PageView::~PageView() { Stop(); }

void PageView::Stop() {
  {
    os::MutexLock lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (decoder_.joinable()) decoder_.join();
}

void PageView::Shown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  page_->SetScreencast(shown);
}

void PageView::Sized(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (width > 0 && height > 0) page_->SetViewSize(width, height);
}

void PageView::Frame(std::string pngBase64, int ackId) {
  std::optional<int> superseded;
  {
    os::MutexLock lock(mutex_);
    if (stopping_) return;
    if (waiting_) superseded = waiting_->ackId;
    waiting_ = Waiting{std::move(pngBase64), ackId};
  }
  wake_.notify_one();
  // A frame never decoded is acknowledged all the same, or the page would wait for it.
  if (superseded) page_->AckFrame(*superseded);
}

void PageView::Decode() {
  std::vector<std::uint32_t> pixels;
  for (;;) {
    Waiting frame;
    {
      os::MutexLock lock(mutex_);
      lock.Wait(wake_, [this]() REQUIRES(mutex_) { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      frame = std::move(*waiting_);
      waiting_.reset();
    }
    int width = 0;
    int height = 0;
    const std::optional<std::vector<std::uint8_t>> png = DecodeBase64(frame.png);
    if (png && DecodePng(*png, width, height, pixels)) {
      const os::WindowFrame shown{width, height, pixels.data()};
      os::GetWindowDisplay().Present(window_, shown, os::Rect{0, 0, width, height});
    }
    // Acknowledged once shown: the page sends no faster than the window takes them.
    page_->AckFrame(frame.ackId);
  }
}

int PageView::Modifiers(os::Wparam mouseKeys) const {
  int modifiers = alt_ ? kAlt : 0;
  if (control_ || (mouseKeys & os::MK_CONTROL) != 0) modifiers |= kControl;
  if (shift_ || (mouseKeys & os::MK_SHIFT) != 0) modifiers |= kShift;
  return modifiers;
}

void PageView::Mouse(const char* type, const char* button, int clickCount, os::Wparam keys, os::Lparam lParam) {
  Json::Value params(Json::objectValue);
  params["type"] = type;
  params["x"] = Low(lParam);
  params["y"] = High(lParam);
  params["button"] = button;
  params["buttons"] = ButtonsOf(keys);
  params["clickCount"] = clickCount;
  params["modifiers"] = Modifiers(keys);
  page_->DispatchInput("Input.dispatchMouseEvent", std::move(params));
}

void PageView::Key(const char* type, unsigned vk) {
  Json::Value params(Json::objectValue);
  params["type"] = type;
  params["windowsVirtualKeyCode"] = vk;
  params["nativeVirtualKeyCode"] = vk;
  const DomKey names = DomKeyOf(vk, shift_);
  if (!names.key.empty()) params["key"] = names.key;
  if (!names.code.empty()) params["code"] = names.code;
  params["modifiers"] = Modifiers(0);
  page_->DispatchInput("Input.dispatchKeyEvent", std::move(params));
}

void PageView::Char(char16_t unit) {
  char32_t character = unit;
  if (unit >= 0xD800 && unit < 0xDC00) {
    highSurrogate_ = unit;  // the rest comes with the next WM_CHAR
    return;
  }
  if (unit >= 0xDC00 && unit < 0xE000) {
    if (highSurrogate_ == 0) return;
    character = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
  }
  highSurrogate_ = 0;
  Json::Value params(Json::objectValue);
  params["type"] = "char";
  params["text"] = os::EncodeUtf8(std::wstring(1, static_cast<wchar_t>(character)));
  params["unmodifiedText"] = params["text"];
  params["modifiers"] = Modifiers(0);
  page_->DispatchInput("Input.dispatchKeyEvent", std::move(params));
}

bool PageView::HandleMessage(unsigned message, os::Wparam wParam, os::Lparam lParam) {
  switch (message) {
    case os::WM_MOUSEMOVE: {
      const char* button = (wParam & os::MK_LBUTTON) != 0   ? "left"
                           : (wParam & os::MK_RBUTTON) != 0 ? "right"
                           : (wParam & os::MK_MBUTTON) != 0 ? "middle"
                                                            : "none";
      Mouse("mouseMoved", button, 0, wParam, lParam);
      return true;
    }
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONDBLCLK:
      // A click gives the window the keyboard, as the desktop's browser windows take it.
      if (os::GetFocus() != window_) os::SetFocus(window_);
      clickCount_ = message == os::WM_LBUTTONDBLCLK ? 2 : 1;
      Mouse("mousePressed", "left", clickCount_, wParam, lParam);
      return true;
    case os::WM_LBUTTONUP:
      Mouse("mouseReleased", "left", clickCount_, wParam, lParam);
      return true;
    case os::WM_RBUTTONDOWN:
    case os::WM_RBUTTONUP:
      Mouse(message == os::WM_RBUTTONDOWN ? "mousePressed" : "mouseReleased", "right", 1, wParam, lParam);
      return true;
    case os::WM_MBUTTONDOWN:
    case os::WM_MBUTTONUP:
      Mouse(message == os::WM_MBUTTONDOWN ? "mousePressed" : "mouseReleased", "middle", 1, wParam, lParam);
      return true;
    case os::WM_MOUSEWHEEL: {
      // The wheel's point is on the screen; its delta is wParam's high word.
      const os::Point at = os::ScreenToClient(window_, os::Point{Low(lParam), High(lParam)});
      const long delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
      Json::Value params(Json::objectValue);
      params["type"] = "mouseWheel";
      params["x"] = static_cast<int>(at.x);
      params["y"] = static_cast<int>(at.y);
      params["deltaX"] = 0;
      params["deltaY"] = -static_cast<double>(delta) * kPixelsPerWheelNotch / kWheelDelta;
      params["modifiers"] = Modifiers(wParam);
      page_->DispatchInput("Input.dispatchMouseEvent", std::move(params));
      return true;
    }
    case os::WM_KEYDOWN:
    case os::WM_SYSKEYDOWN:
    case os::WM_KEYUP:
    case os::WM_SYSKEYUP: {
      const bool down = message == os::WM_KEYDOWN || message == os::WM_SYSKEYDOWN;
      const auto vk = static_cast<unsigned>(wParam);
      if (vk == os::VK_SHIFT) shift_ = down;
      if (vk == os::VK_CONTROL) control_ = down;
      if (vk == os::VK_MENU) alt_ = down;
      Key(down ? "rawKeyDown" : "keyUp", vk);
      return true;
    }
    case kWmChar:
    case kWmSysChar:
      Char(static_cast<char16_t>(wParam));
      return true;
    case os::WM_SETFOCUS:
    case os::WM_KILLFOCUS:
      page_->SetFocused(message == os::WM_SETFOCUS);
      return true;
    default:
      return false;
  }
}

}  // namespace cef_chromium
