#include "base/main_loop_idle.h"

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

using MainLoopIdleTest = GuardedCallbackTest;

TEST_F(MainLoopIdleTest, RunsOncePerScheduleAndNeverForADeadOwner) {
  int runs = 0;
  MainLoopIdle idle;
  idle.OnIdle = [&] { ++runs; };
  idle.Schedule();
  idle.Schedule();
  EXPECT_TRUE(idle.Pending());
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return runs > 0; }));
  test_util::RunLoopFor(milliseconds(20));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(idle.Pending());

  // Scheduled again from its own handler, it runs again.
  idle.OnIdle = [&] {
    if (++runs < 4) idle.Schedule();
  };
  idle.Schedule();
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return runs == 4; }));

  idle.Schedule();
  idle.Cancel();
  test_util::RunLoopFor(milliseconds(20));
  EXPECT_EQ(runs, 4);

  // The handler may destroy its owner.
  auto* self_deleting = new MainLoopIdle;
  self_deleting->OnIdle = [&] {
    ++runs;
    delete self_deleting;
  };
  self_deleting->Schedule();
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return runs == 5; }));

  {
    MainLoopIdle dead;
    dead.OnIdle = [&] { ++runs; };
    dead.Schedule();
  }
  test_util::RunLoopFor(milliseconds(20));
  EXPECT_EQ(runs, 5);
}

// An exception thrown by the handler never crosses into GLib (which would end the process): it is
// reported, and the loop and the idle call go on working.
TEST_F(MainLoopIdleTest, ExceptionFromHandlerIsReportedAndTheLoopGoesOn) {
  int runs = 0;
  MainLoopIdle idle;
  idle.OnIdle = [&] {
    ++runs;
    throw std::runtime_error("idle failed");
  };
  idle.Schedule();
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return runs == 1; }));
  ASSERT_EQ(errors_, std::vector<std::string>{"idle failed"});
  idle.Schedule();
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return runs == 2; }));
  EXPECT_EQ(errors_.size(), 2u);
}

}  // namespace
}  // namespace base
