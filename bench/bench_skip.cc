// viewer-bench skip FILE: the top-level pass of a load, SkipJsonValue from one top-level value to
// the next until the end of the buffer, as the lazy scanner lists the root level; then the same
// pass with the listing's own skip (SkipListedJsonValue), which also holds objects to members,
// with its time against the first.
#include <string>

#include "bench_common.h"
#include "core/json_reader.h"
#include "core/json_reader_kernels.h"

namespace {

struct Pass {
  double seconds = 0;
  const char* end = nullptr;
  long long values = 0;
  bool malformed = false;
};

template <typename SkipFn>
Pass SkipAll(const char* text, SkipFn skip) {
  Pass pass;
  bench::Stopwatch clock;
  const char* p = text;
  while (*p) {
    const char* next = skip(p);
    if (!next) {
      pass.malformed = true;
      break;
    }
    ++pass.values;
    p = next;
  }
  pass.seconds = clock.Seconds();
  pass.end = p;
  return pass;
}

}  // namespace

BENCH_COMMAND(skip, "skip FILE") {
  if (args.size() != 1) return 2;
  auto buffer = bench::LoadFile(args[0]);
  core::InitJsonCharClasses();
  const char* text = buffer->data();
  const std::string kernel = bench::Quote(core::json_kernels::ActiveKernel().name);

  const Pass skip = SkipAll(text, [](const char* p) { return core::SkipJsonValue(p); });
  bench::Report("skip", static_cast<double>(skip.end - text), skip.seconds,
                {{"values", std::to_string(skip.values)},
                 {"malformed", skip.malformed ? "true" : "false"},
                 {"kernel", kernel}});
  const Pass listed = SkipAll(text, [](const char* p) { return core::SkipListedJsonValue(p, 0); });
  bench::Report(
      "skip_listed", static_cast<double>(listed.end - text), listed.seconds,
      {{"values", std::to_string(listed.values)},
       {"malformed", listed.malformed ? "true" : "false"},
       {"kernel", kernel},
       {"vs_skip", std::to_string(skip.seconds > 0 ? listed.seconds / skip.seconds : 0)}});
  return skip.malformed ? 1 : 0;
}
