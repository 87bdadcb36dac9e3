// The monotonic millisecond clock every timer of the program reads, and its test double.
//
// NowMs() counts milliseconds from an unspecified origin and never goes backwards (wall-clock
// changes do not move it). Tests that check timings replace it process-wide with a
// ScopedFakeClock, whose time moves only when the test says so; every thread sees the fake
// while it exists.
#pragma once

#include <cstdint>

namespace base {

// Milliseconds on the monotonic clock, or on the fake clock while one exists. Any thread.
int64_t NowMs();
// The same, up to one tick of the kernel's clock (a few milliseconds) behind NowMs(), for a loop
// that checks an interval at every item: it costs a fifth of NowMs() on a virtual machine, where a
// precise reading is some thirty nanoseconds, the time to list a small value. Compare its
// readings only with each other.
int64_t CoarseNowMs();

// Replaces the clock for the whole process while it lives. Fakes may nest: destroying the inner
// one brings back the outer fake (or the real clock). Create and destroy on one thread while no
// other thread is being started or stopped; SetMs/AdvanceMs and NowMs may race freely.
class ScopedFakeClock {
 public:
  explicit ScopedFakeClock(int64_t start_ms = 0);
  ~ScopedFakeClock();
  // It restores global state on destruction: a copy would restore it twice.
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

  void SetMs(int64_t now_ms);
  void AdvanceMs(int64_t delta_ms);
  int64_t Ms() const;

 private:
  bool outer_active_;
  int64_t outer_ms_;
};

}  // namespace base
