// Baselines for every other figure: a plain read of the file and memchr over the loaded buffer.
#include <cstring>

#include "bench_common.h"

BENCH_COMMAND(baseline, "baseline FILE") {
  if (args.size() != 1) return 2;
  bench::Stopwatch read_clock;
  auto buffer = bench::LoadFile(args[0]);
  double read_seconds = read_clock.Seconds();
  bench::Report("read", buffer->size(), read_seconds);

  bench::Stopwatch scan_clock;
  // A byte that never occurs in generated text, so memchr runs over the whole buffer.
  const void* hit = std::memchr(buffer->data(), 0x01, buffer->size());
  bench::Report("memchr", buffer->size(), scan_clock.Seconds(),
                {{"found", hit ? "true" : "false"}});
  return 0;
}
