#include "base/main_loop_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/main_loop.h"
#include "guarded_callback_fixture.h"
#include "main_loop_test_util.h"

namespace base {
namespace {

using std::chrono::milliseconds;

using MainLoopTimerTest = GuardedCallbackTest;

TEST_F(MainLoopTimerTest, FiresUntilDisabledAndMayDeleteItselfInItsHandler) {
  int ticks = 0;
  MainLoopTimer timer(5);
  timer.OnTimer = [&] {
    if (++ticks == 3) timer.SetEnabled(false);
  };
  timer.SetEnabled(true);
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return !timer.Enabled(); }));
  test_util::RunLoopFor(milliseconds(30));
  EXPECT_EQ(ticks, 3);

  auto* self_deleting = new MainLoopTimer(5);
  int runs = 0;
  self_deleting->OnTimer = [&] {
    ++runs;
    delete self_deleting;
  };
  self_deleting->SetEnabled(true);
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return runs > 0; }));
  test_util::RunLoopFor(milliseconds(40));
  EXPECT_EQ(runs, 1);

  // A destroyed timer's source is gone: nothing runs for a dead owner.
  int dead_runs = 0;
  {
    MainLoopTimer t(1);
    t.OnTimer = [&] { ++dead_runs; };
    t.SetEnabled(true);
  }
  test_util::RunLoopFor(milliseconds(20));
  EXPECT_EQ(dead_runs, 0);
}

// An exception thrown by the handler never crosses into GLib (which would end the process): it
// is reported and the timer keeps its period.
TEST_F(MainLoopTimerTest, ExceptionFromHandlerIsReportedAndTimerGoesOn) {
  int ticks = 0;
  MainLoopTimer timer(2);
  timer.OnTimer = [&] {
    ++ticks;
    throw std::runtime_error("tick failed");
  };
  timer.SetEnabled(true);
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return ticks >= 3; }));
  timer.SetEnabled(false);
  ASSERT_GE(errors_.size(), 3u);
  EXPECT_EQ(errors_[0], "tick failed");
}

}  // namespace
}  // namespace base
