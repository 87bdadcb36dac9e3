// Running the default GLib main context from a test until something has happened, or for a
// while to give wrong deliveries their chance. Header-only, shared by the suites of every layer.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace test_util {

// Generous, for sanitizer builds on a loaded machine: only a failing test waits it out.
inline constexpr std::chrono::milliseconds kLoopDeadline{std::chrono::seconds(60)};

// Runs the default main context until `done` holds or `deadline` passes; returns done(). Sleeps
// briefly while nothing is pending, so a worker thread gets the processor.
inline bool RunLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds deadline = kLoopDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done() && std::chrono::steady_clock::now() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
  }
  return done();
}

// Runs the default main context for `duration`, for events that must not come.
inline void RunLoopFor(std::chrono::milliseconds duration) {
  RunLoopUntil([] { return false; }, duration);
}

}  // namespace test_util
