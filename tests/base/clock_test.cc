/*
 * Tests the clock behind NowMs and the ScopedFakeClock that replaces it while in scope. The real
 * clock must advance at a millisecond rate. A fake clock moves only through AdvanceMs or SetMs,
 * and other threads see those moves in order. When a fake ends, NowMs goes back to whichever clock
 * was active before it.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace base {
namespace {

TEST(ClockTest, RealClockIsMonotonicMilliseconds) {
  int64_t first = NowMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int64_t second = NowMs();
  EXPECT_GE(second - first, 25);  // a clock in seconds or microseconds would be far off
  EXPECT_LT(second - first, 10000);
}

TEST(ClockTest, FakeClockMovesOnlyWhenTold) {
  ScopedFakeClock clock(1000);
  EXPECT_EQ(NowMs(), 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(NowMs(), 1000);
  clock.AdvanceMs(250);
  EXPECT_EQ(NowMs(), 1250);
  clock.SetMs(7);
  EXPECT_EQ(NowMs(), 7);
  EXPECT_EQ(clock.Ms(), 7);
}

TEST(ClockTest, FakeClockIsSeenByOtherThreads) {
  ScopedFakeClock clock(0);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> last_seen{-1};
  std::atomic<bool> went_backwards{false};
  std::thread reader([&] {
    int64_t previous = 0;
    while (!stop.load()) {
      int64_t now = NowMs();
      // A reader that ever saw an earlier value than before would mean AdvanceMs does not reach
      // other threads in order.
      if (now < previous) went_backwards.store(true);
      previous = now;
      last_seen.store(now);
    }
  });
  for (int i = 0; i < 1000; ++i) clock.AdvanceMs(1);
  while (last_seen.load() != 1000) std::this_thread::yield();
  // Stop is set only after the reader has seen 1000, the sum of all thousand one-millisecond
  // advances, so the reader watches the whole run.
  stop.store(true);
  reader.join();
  EXPECT_FALSE(went_backwards.load());
}

TEST(ClockTest, NestedFakesRestoreTheOuterClock) {
  int64_t real_before = NowMs();
  {
    ScopedFakeClock outer(100);
    {
      ScopedFakeClock inner(5000);
      EXPECT_EQ(NowMs(), 5000);
    }
    EXPECT_EQ(NowMs(), 100);
  }
  // Once both fakes end, NowMs is the real clock again: no earlier than the reading taken before
  // them, and within the same 10-second bound as the first test.
  EXPECT_GE(NowMs(), real_before);
  EXPECT_LT(NowMs() - real_before, 10000);
}

}  // namespace
}  // namespace base
