// Baselines for every other figure: the program's read of the file into a fresh document buffer,
// then memchr over it twice, the first pass paying the first touch of the buffer's pages.
#include <cstring>

#include "base/file_util.h"
#include "bench_common.h"
#include "core/provider.h"

namespace {

double MemchrSeconds(const base::DocumentBuffer& buffer) {
  bench::Stopwatch clock;
  // A byte that never occurs in generated text, so memchr runs over the whole buffer.
  const void* hit = std::memchr(buffer.data(), 0x01, buffer.size());
  asm volatile("" : : "r"(hit) : "memory");
  return clock.Seconds();
}

}  // namespace

BENCH_COMMAND(baseline, "baseline FILE") {
  if (args.size() != 1) return 2;
  base::ReadOptions options;
  options.chunk_size = static_cast<size_t>(core::TVProvider::kReadChunk);
  std::unique_ptr<base::DocumentBuffer> buffer;
  bench::Stopwatch read_clock;
  if (!base::ReadFileToBuffer(args[0], &buffer, options).ok()) return 1;
  bench::Report("read", buffer->size(), read_clock.Seconds(),
                {{"huge_page_mb", std::to_string(buffer->huge_page_bytes() >> 20)}});
  bench::Report("memchr_first", buffer->size(), MemchrSeconds(*buffer));
  bench::Report("memchr", buffer->size(), MemchrSeconds(*buffer));
  return 0;
}
