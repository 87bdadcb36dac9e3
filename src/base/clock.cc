// CLOCK_MONOTONIC behind a process-wide switch to a fake time. The switch and the fake time are
// atomics, so the real clock costs one relaxed load more than clock_gettime.
#include "base/clock.h"

#include <time.h>

#include <atomic>

namespace base {
namespace {

std::atomic<bool> g_fake_active{false};
std::atomic<int64_t> g_fake_ms{0};

}  // namespace

int64_t NowMs() {
  if (g_fake_active.load(std::memory_order_acquire)) return g_fake_ms.load(std::memory_order_relaxed);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

int64_t CoarseNowMs() {
  if (g_fake_active.load(std::memory_order_acquire)) return g_fake_ms.load(std::memory_order_relaxed);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

ScopedFakeClock::ScopedFakeClock(int64_t start_ms)
    : outer_active_(g_fake_active.load()), outer_ms_(g_fake_ms.load()) {
  g_fake_ms.store(start_ms);
  g_fake_active.store(true, std::memory_order_release);
}

ScopedFakeClock::~ScopedFakeClock() {
  g_fake_ms.store(outer_ms_);
  g_fake_active.store(outer_active_, std::memory_order_release);
}

void ScopedFakeClock::SetMs(int64_t now_ms) { g_fake_ms.store(now_ms); }

void ScopedFakeClock::AdvanceMs(int64_t delta_ms) { g_fake_ms.fetch_add(delta_ms); }

int64_t ScopedFakeClock::Ms() const { return g_fake_ms.load(); }

}  // namespace base
