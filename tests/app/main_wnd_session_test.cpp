// The main window's tip operation against the recording tip windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window_fixture.h"
#include "support/neighbour_doubles.h"

namespace {

// The real main window with recording twins of the tips.
class MainWindowTest : public apptest::MainWindowTest {
 protected:
  testsupport::RecordedNeighbours neighbours_;
};
using testsupport::Neighbours;

TEST_F(MainWindowTest, TipStateHidesTheVoiceTipAfterTheDelay) {
  CreateMainWindow();
  Neighbours().tipCalls.clear();
  EXPECT_TRUE(main_->OnTipState(3, true, 500));
  EXPECT_TRUE(main_->OnTipState(3, true, 100));
  ASSERT_GE(Neighbours().tipCalls.size(), 2u);
  const std::vector<std::string> last(Neighbours().tipCalls.end() - 2, Neighbours().tipCalls.end());
  EXPECT_EQ(last, (std::vector<std::string>{"voice hide_timer 500", "voice hide_timer 100"}));
}

TEST_F(MainWindowTest, TipStateWithoutHidingIgnoresOtherTipCodes) {
  CreateMainWindow();
  Neighbours().tipCalls.clear();
  for (const int code : {0, 1, 2, 4, 10}) EXPECT_TRUE(main_->OnTipState(code, false, 500));
  EXPECT_TRUE(Neighbours().tipCalls.empty());
}

}  // namespace
