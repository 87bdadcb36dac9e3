// A signal reaches its handler on the main loop, not where the system interrupted the program;
// the next one ends the process at once; without the object the signal has its default action.
#include "base/main_loop_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>

#include "guarded_callback_fixture.h"
#include "main_loop_test_util.h"

namespace base {
namespace {

using MainLoopSignalTest = GuardedCallbackTest;

TEST_F(MainLoopSignalTest, TheFirstSignalIsHandledOnTheMainLoop) {
  int handled = 0;
  {
    MainLoopSignal watch(SIGUSR1);
    ASSERT_TRUE(watch.Installed());
    watch.OnSignal = [&] { ++handled; };
    ASSERT_EQ(raise(SIGUSR1), 0);
    // The process goes on; the handler waits for the loop.
    EXPECT_EQ(handled, 0);
    ASSERT_TRUE(test_util::RunLoopUntil([&] { return handled == 1; }));
    test_util::RunLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(handled, 1);
  }
  // The default action is back: a process that gets the signal now ends by it.
  EXPECT_EXIT(raise(SIGUSR1), ::testing::KilledBySignal(SIGUSR1), "");
}

// A process whose main loop does not come round to the first one still goes when asked again.
TEST_F(MainLoopSignalTest, ASecondSignalEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        MainLoopSignal watch(SIGUSR1);
        watch.OnSignal = [] { std::exit(3); };
        raise(SIGUSR1);
        raise(SIGUSR1);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGUSR1), "");
}

}  // namespace
}  // namespace base
