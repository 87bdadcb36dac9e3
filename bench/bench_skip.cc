// viewer-bench skip FILE: the top-level pass of a load, SkipJsonValue from one top-level value to
// the next until the end of the buffer, as the lazy scanner lists the root level.
#include <string>

#include "bench_common.h"
#include "core/json_reader.h"
#include "core/json_reader_kernels.h"

BENCH_COMMAND(skip, "skip FILE") {
  if (args.size() != 1) return 2;
  auto buffer = bench::LoadFile(args[0]);
  core::InitJsonCharClasses();

  bench::Stopwatch clock;
  const char* p = buffer->data();
  long long values = 0;
  bool malformed = false;
  while (*p) {
    const char* next = core::SkipJsonValue(p);
    if (!next) {
      malformed = true;
      break;
    }
    ++values;
    p = next;
  }
  double seconds = clock.Seconds();
  bench::Report("skip", static_cast<double>(p - buffer->data()), seconds,
                {{"values", std::to_string(values)},
                 {"malformed", malformed ? "true" : "false"},
                 {"kernel", bench::Quote(core::json_kernels::ActiveKernel().name)}});
  return malformed ? 1 : 0;
}
