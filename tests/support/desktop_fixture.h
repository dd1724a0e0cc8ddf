// A test fixture that starts and ends with a clean desktop: no windows, no
// input state, an empty clipboard and no scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include "os/clipboard.h"
#include "os/dialogs.h"
#include "os/input.h"
#include "os/window_system.h"

namespace testsupport {

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDesktop(); }
  void TearDown() override { ResetDesktop(); }

  static void ResetDesktop() {
    os::testing::ResetWindowSystem();
    os::testing::ResetInput();
    os::GetInProcessClipboard().Reset();
    os::testing::ResetDialogs();
  }
};

}  // namespace testsupport
