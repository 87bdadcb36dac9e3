// viewer-bench stats FILE: the statistics walk over a whole document (counters and distinct leaf
// key paths), beside two passes measured in the same run: memchr over the buffer (memory speed)
// and SkipJsonValue from one top-level value to the next (the reader's fastest whole-text pass).
// The walk runs once directly and once on its thread, through the done event.
#include <glib.h>

#include <cstring>
#include <string>

#include "base/main_loop.h"
#include "base/ordered_dictionary.h"
#include "bench_common.h"
#include "core/json_info_thread.h"
#include "core/json_reader.h"

namespace {

const char* OutcomeName(core::JSONInfoOutcome outcome) {
  switch (outcome) {
    case core::JSONInfoOutcome::kRunning: return "running";
    case core::JSONInfoOutcome::kDone: return "done";
    case core::JSONInfoOutcome::kStopped: return "stopped";
    case core::JSONInfoOutcome::kMalformed: return "malformed";
    case core::JSONInfoOutcome::kTooDeep: return "too_deep";
    case core::JSONInfoOutcome::kFailed: return "failed";
  }
  return "?";
}

}  // namespace

BENCH_COMMAND(stats, "stats FILE") {
  if (args.size() != 1) return 2;
  auto buffer = bench::LoadFile(args[0]);
  const double bytes = static_cast<double>(buffer->size());
  core::InitJsonCharClasses();

  bench::Stopwatch memchr_clock;
  const void* hit = std::memchr(buffer->data(), 0x01, buffer->size());
  const double memchr_seconds = memchr_clock.Seconds();
  bench::Report("memchr", bytes, memchr_seconds, {{"found", hit ? "true" : "false"}});

  bench::Stopwatch skip_clock;
  const char* p = buffer->data();
  while (*p) {
    const char* next = core::SkipJsonValue(p);
    if (!next) break;
    p = next;
  }
  const double skip_seconds = skip_clock.Seconds();
  bench::Report("skip", bytes, skip_seconds);

  base::OrderedDictionary key_paths;
  core::JSONInfoCounters c;
  bench::Stopwatch walk_clock;
  core::JSONInfoResult result = core::WalkJsonInfo(*buffer, key_paths, c);
  const double walk_seconds = walk_clock.Seconds();
  bench::Report(
      "stats", bytes, walk_seconds,
      {{"outcome", bench::Quote(OutcomeName(result.Outcome))},
       {"keys", std::to_string(c.KeyCount)},
       {"objects", std::to_string(c.ObjectCount)},
       {"arrays", std::to_string(c.ArrayCount)},
       {"strings", std::to_string(c.StringCount)},
       {"numbers", std::to_string(c.NumberCount)},
       {"booleans", std::to_string(c.BooleanCount)},
       {"nulls", std::to_string(c.NullCount)},
       {"documents", std::to_string(c.DocumentCount)},
       {"key_paths", std::to_string(key_paths.Count())},
       {"vs_memchr", std::to_string(walk_seconds / memchr_seconds)},
       {"vs_skip", std::to_string(walk_seconds / skip_seconds)}});

  // The same walk on its thread, from start to the done event on a plain main loop.
  base::MarkMainThread();
  bool done = false;
  core::JSONInfoCounters thread_counters;
  bench::Stopwatch thread_clock;
  auto thread = core::TVJSONInfoThread::Create(
      buffer, nullptr, nullptr, [&](const core::TVJSONInfoThread& sender) {
        thread_counters = sender.Counters();
        done = true;
      });
  if (!thread) return 1;
  while (!done && thread->Result().Outcome == core::JSONInfoOutcome::kRunning)
    g_main_context_iteration(nullptr, TRUE);
  while (!done && g_main_context_iteration(nullptr, FALSE)) {
  }
  const double thread_seconds = thread_clock.Seconds();
  bench::Report("stats_thread", bytes, thread_seconds,
                {{"done", done ? "true" : "false"},
                 {"same_counters", thread_counters == c ? "true" : "false"}});
  return result.Outcome == core::JSONInfoOutcome::kDone ? 0 : 1;
}
