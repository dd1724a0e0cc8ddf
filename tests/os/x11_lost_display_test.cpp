// A display that goes away while the X11 backends use it (the user's session
// ends, the server crashes): every call comes back, with a failure or an
// empty answer, and nothing ends the process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "os/clipboard.h"
#include "os/input.h"
#include "os/x11_clipboard.h"
#include "os/x11_hot_keys.h"
#include "os/x11_input_synthesis.h"
#include "os/x11_window_server.h"
#include "support/x11_test_client.h"

namespace {

TEST(X11LostDisplayTest, EveryBackendFailsSoftlyOnceTheServerIsGone) {
  testsupport::PrivateXServer server;
  if (server.Display() == nullptr) GTEST_SKIP() << "Xvfb (Debian package xvfb) is not installed";
  auto synthesizer = os::X11InputSynthesizer::Connect(server.Display());
  auto windows = os::X11WindowServer::Connect(server.Display());
  auto clipboard = os::X11Clipboard::Connect(server.Display());
  auto hotKeys = os::X11HotKeys::Connect(server.Display());
  ASSERT_TRUE(synthesizer && windows && clipboard && hotKeys);
  synthesizer->TypeCharacter(nullptr, u'语');  // a binding is held when the server goes
  ASSERT_TRUE(clipboard->Open(nullptr));
  clipboard->Empty();
  clipboard->SetData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(L"kept"));
  clipboard->Close();

  server.Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  EXPECT_FALSE(synthesizer->TypeCharacter(nullptr, u'a'));
  synthesizer->KeyEvent('A', 0, 0, 0);
  synthesizer->MouseEvent(0x0201, os::Point{1, 1}, 0, 0);
  EXPECT_EQ(windows->GetForegroundWindow(), nullptr);
  windows->GetCursorPos();
  EXPECT_TRUE(windows->CaptureScreen(os::Rect{0, 0, 10, 10}).argb.empty());
  EXPECT_FALSE(hotKeys->Grab(os::MOD_CONTROL, 'K'));
  ASSERT_TRUE(clipboard->Open(nullptr));
  clipboard->GetData(os::CF_UNICODETEXT);
  clipboard->Close();
  EXPECT_FALSE(clipboard->IsFormatAvailable(os::CF_HDROP));
  synthesizer.reset();  // restoring the keymap of a server that is gone
  windows.reset();
  clipboard.reset();
  hotKeys.reset();
}

}  // namespace
