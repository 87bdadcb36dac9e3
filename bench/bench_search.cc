// The search thread over a whole file: plain (exact or case-folded), regular expression or JSON
// path, beside memchr over the same buffer in the same run. Each figure is the best of three
// runs; the hit count is checked against a slow reference before the timing is trusted.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/main_loop.h"
#include "base/regex.h"
#include "bench_common.h"
#include "core/json_finder.h"
#include "core/match_painter.h"
#include "core/substring_search_kernels.h"

namespace {

constexpr int kRuns = 3;

struct SearchFigures {
  double seconds = 0;
  uint64_t hits = 0;
  int batches = 0;
  bool error = false;
  bool capped = false;
};

// One search through the real thread, pumping the main loop like the program does.
SearchFigures RunFinder(const base::DocumentBufferPtr& buffer, const std::string& pattern,
                        core::TVStringFinderOptions options) {
  SearchFigures figures;
  bool done = false;
  auto sink = base::ThreadSink::Create();
  bench::Stopwatch clock;
  auto finder = core::TVJSONFinder::Create(
      sink, buffer, pattern,
      [&](core::TVStringFinder& f) {
        figures.hits += f.Results().size();
        figures.batches++;
        figures.error = f.Error();
        figures.capped = f.Capped();
      },
      [&](core::TVStringFinder&) { done = true; }, 1, options, 100);
  if (!finder) {
    std::fprintf(stderr, "cannot start the search thread\n");
    std::exit(2);
  }
  finder.reset();
  while (!done) g_main_context_iteration(nullptr, TRUE);
  figures.seconds = clock.Seconds();
  sink->Detach();
  return figures;
}

// Hits by a slow, obviously right loop: the byte-by-byte kernel, or RE2 over the whole text
// without windows. Returns false when there is no reference for the mode.
bool ReferenceHits(const base::DocumentBuffer& buffer, const std::string& pattern,
                   core::TVStringFinderOptions options, uint64_t* hits, double* seconds) {
  if (options & core::vsfoPath) return false;
  bench::Stopwatch clock;
  uint64_t count = 0;
  const char* text = buffer.data();
  const size_t size = buffer.size();
  if (options & core::vsfoRegex) {
    base::Regex::Options regex_options;
    regex_options.case_sensitive = (options & core::vsfoCaseSensitive) != 0;
    base::Regex regex(pattern, regex_options);
    size_t pos = 0, start = 0, length = 0;
    while (pos < size && regex.FindNext(text, size, pos, &start, &length) && start < size) {
      ++count;
      pos = start + std::max<size_t>(length, 1);
    }
  } else {
    std::string bytes = pattern, mask(pattern.size(), '\0');
    if (!(options & core::vsfoCaseSensitive)) {
      for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (static_cast<unsigned char>((c | 0x20) - 'a') < 26) {
          bytes[i] = static_cast<char>(c | 0x20);
          mask[i] = 0x20;
        }
      }
    }
    core::substring_kernels::Pattern p;
    p.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
    p.mask = reinterpret_cast<const uint8_t*>(mask.data());
    p.length = bytes.size();
    const auto& scalar = core::substring_kernels::ScalarKernel();
    for (size_t pos = scalar.find(text, size, 0, p); pos != static_cast<size_t>(-1);
         pos = scalar.find(text, size, pos + 1, p)) {
      ++count;
    }
  }
  *hits = count;
  *seconds = clock.Seconds();
  return true;
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

BENCH_COMMAND(search, "search FILE PATTERN [--ci] [--regex] [--path]") {
  if (args.size() < 2) return 2;
  core::TVStringFinderOptions options = core::vsfoCaseSensitive;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--ci") {
      options &= ~core::vsfoCaseSensitive;
    } else if (args[i] == "--regex") {
      options |= core::vsfoRegex;
    } else if (args[i] == "--path") {
      options |= core::vsfoPath;
    } else {
      return 2;
    }
  }
  base::MarkMainThread();
  auto buffer = bench::LoadFile(args[0]);
  const double bytes = static_cast<double>(buffer->size());

  double memchr_seconds = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    bench::Stopwatch clock;
    // A byte that never occurs in text, so memchr reads the whole buffer.
    const void* hit = std::memchr(buffer->data(), 0x01, buffer->size());
    asm volatile("" : : "r"(hit) : "memory");
    memchr_seconds = std::min(memchr_seconds, clock.Seconds());
  }
  bench::Report("memchr", bytes, memchr_seconds,
                {{"gb_per_s", Number(bytes / memchr_seconds / 1e9)}});

  SearchFigures best;
  best.seconds = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    SearchFigures figures = RunFinder(buffer, args[1], options);
    if (figures.seconds < best.seconds) best = figures;
  }
  const char* mode = (options & core::vsfoPath)    ? "path"
                     : (options & core::vsfoRegex) ? "regex"
                     : (options & core::vsfoCaseSensitive) ? "plain"
                                                          : "plain-ci";
  bench::Report("search", bytes, best.seconds,
                {{"mode", bench::Quote(mode)},
                 {"pattern", bench::Quote(args[1])},
                 {"kernel", bench::Quote(core::substring_kernels::ActiveKernel().name)},
                 {"hits", std::to_string(best.hits)},
                 {"batches", std::to_string(best.batches)},
                 {"error", best.error ? "true" : "false"},
                 {"capped", best.capped ? "true" : "false"},
                 {"gb_per_s", Number(bytes / best.seconds / 1e9)},
                 {"ratio_to_memchr", Number(memchr_seconds / best.seconds)}});

  uint64_t reference_hits = 0;
  double reference_seconds = 0;
  if (!best.capped && ReferenceHits(*buffer, args[1], options, &reference_hits,
                                    &reference_seconds)) {
    bench::Report("search-reference", bytes, reference_seconds,
                  {{"hits", std::to_string(reference_hits)},
                   {"agrees", reference_hits == best.hits ? "true" : "false"},
                   {"gb_per_s", Number(bytes / reference_seconds / 1e9)}});
    if (reference_hits != best.hits) return 1;
  }
  return 0;
}

namespace {

// A minified document (one line) of about `bytes` bytes, made of small records.
base::DocumentBufferPtr MinifiedDocument(size_t bytes) {
  std::string text = "[";
  for (uint64_t id = 0; text.size() < bytes; ++id)
    text += "{\"id\":" + std::to_string(id) + ",\"k\":\"abc\",\"z\":{\"q\":\"abc 42\"}},";
  text.back() = ']';
  return base::DocumentBuffer::FromString(text);
}

// An array of ones, [1,1,...,1], of about `bytes` bytes.
base::DocumentBufferPtr CommaDocument(size_t bytes) {
  std::string text = "[";
  text.reserve(bytes);
  while (text.size() + 4 <= bytes) text += "1,";
  text += "1]";
  return base::DocumentBuffer::FromString(text);
}

// The search as it was: each next match sought one byte after the previous match's start.
double OneByteOnSeconds(const base::DocumentBuffer& buffer, const std::string& pattern) {
  bench::Stopwatch clock;
  base::Regex regex(pattern);
  size_t pos = 0, start = 0, length = 0;
  while (pos < buffer.size() &&
         regex.FindNext(buffer.data(), buffer.size(), pos, &start, &length) &&
         start < buffer.size()) {
    pos = start + 1;
  }
  return clock.Seconds();
}

// One screen painted by the tree's painter: 40 cells of 3 KiB, on a canvas that only counts.
double PainterScreenSeconds(const base::DocumentBuffer& buffer, const std::string& pattern) {
  struct CountingCanvas : core::MatchCanvas {
    int XAt(uint64_t position, bool) override { return static_cast<int>(position); }
    int EllipsisWidth() override { return 3; }
    void FillMatch(int, int, bool) override { ++fills; }
    uint64_t fills = 0;
  } canvas;
  bench::Stopwatch clock;
  core::FindRegexCache cache;
  constexpr size_t kCell = 3 << 10;
  for (size_t cell = 0; cell < 40 && (cell + 1) * kCell <= buffer.size(); ++cell) {
    const std::vector<int64_t> ranges = {1, static_cast<int64_t>(kCell)};
    core::CellMatchQuery query;
    query.text = std::string_view(buffer.data() + cell * kCell, kCell);
    query.length = kCell;
    query.ranges = ranges;
    query.pattern = pattern;
    query.options = core::vsfoRegex;
    core::PaintCellMatches(canvas, query, cache);
  }
  asm volatile("" : : "r"(canvas.fills) : "memory");
  return clock.Seconds();
}

// One screen of painting: 40 cells of 3 KiB (2 KiB visible and the look-ahead), every match of
// each found again the way the painter does.
double PaintScreenSeconds(const base::DocumentBuffer& buffer, const std::string& pattern) {
  bench::Stopwatch clock;
  core::FindRegexCache cache;
  constexpr size_t kCell = 3 << 10;
  uint64_t matches = 0;
  for (size_t cell = 0; cell < 40 && (cell + 1) * kCell <= buffer.size(); ++cell) {
    std::string_view text(buffer.data() + cell * kCell, kCell);
    for (int64_t start = 1;;) {
      int64_t len = 0;
      int step = 0;
      const int64_t pos =
          core::FindMatch(text, pattern, len, step, cache, start, core::vsfoRegex);
      if (pos == 0) break;
      ++matches;
      start = pos + step;
    }
  }
  asm volatile("" : : "r"(matches) : "memory");
  return clock.Seconds();
}

}  // namespace

// The time class of the regular-expression search: the same patterns over 1, 4 and 16 MiB of a
// minified document. A linear search keeps its MB/s as the size grows (ratio_to_1mib near 1);
// the old loop, which sought each next match one byte after the last match's start, is timed on
// small sizes beside it, since it grows with the square of the size for long matches. Last,
// patterns that RE2 alone would search in quadratic time, over an array of 1, 4 and 16 MiB: the
// given PATTERNs alone, or by default one of each kind of syntax.
BENCH_COMMAND(regex_scaling, "regex_scaling [PATTERN...]") {
  base::MarkMainThread();
  std::vector<std::string> patterns;
  if (args.empty()) patterns = {".+", "\"[^\"]*\"", "\\d+", "abc", "[a-z]+\\s*\\d*"};
  for (const std::string& pattern : patterns) {
    double rate_1mib = 0;
    for (size_t mib : {1, 4, 16}) {
      auto buffer = MinifiedDocument(mib << 20);
      const double bytes = static_cast<double>(buffer->size());
      double seconds = 1e30;
      SearchFigures figures;
      for (int run = 0; run < kRuns; ++run) {
        figures = RunFinder(buffer, pattern, core::vsfoRegex);
        seconds = std::min(seconds, figures.seconds);
      }
      const double rate = bytes / seconds / 1e6;
      if (mib == 1) rate_1mib = rate;
      bench::Report("regex-scaling", bytes, seconds,
                    {{"pattern", bench::Quote(pattern)},
                     {"mib", std::to_string(mib)},
                     {"hits", std::to_string(figures.hits)},
                     {"mb_per_s", Number(rate)},
                     {"ratio_to_1mib", Number(rate / rate_1mib)},
                     {"paint_screen_ms", Number(PaintScreenSeconds(*buffer, pattern) * 1e3)},
                     {"painter_screen_ms",
                      Number(PainterScreenSeconds(*buffer, pattern) * 1e3)}});
    }
    for (size_t kib : {16, 32}) {
      auto buffer = MinifiedDocument(kib << 10);
      bench::Report("regex-one-byte-on", static_cast<double>(buffer->size()),
                    OneByteOnSeconds(*buffer, pattern),
                    {{"pattern", bench::Quote(pattern)}, {"kib", std::to_string(kib)}});
    }
  }
  // Patterns whose preferred alternative reads far and then fails (no '#', so each comma first
  // tries what leads to ".*#"): RE2's match-by-match search reads to the window's end for every
  // match, so windows that turn slow go to the linear matcher. The hit count is every comma.
  const std::vector<std::string> lookahead =
      args.empty() ? std::vector<std::string>{",.*#|,",     "(?P<n>,.*#)|,", "\\Q,\\E.*#|,",
                                              "\\054.*#|,", "\\p{N}+.*#|,",  ",.*#\\pL{1000}|,"}
                   : args;
  for (const std::string& pattern : lookahead) {
    double lookahead_rate_1mib = 0;
    for (size_t mib : {1, 4, 16}) {
      auto buffer = CommaDocument(mib << 20);
      const double bytes = static_cast<double>(buffer->size());
      SearchFigures figures = RunFinder(buffer, pattern, core::vsfoRegex);
      const double rate = bytes / figures.seconds / 1e6;
      if (mib == 1) lookahead_rate_1mib = rate;
      const uint64_t commas =
          static_cast<uint64_t>(std::count(buffer->data(), buffer->data() + buffer->size(), ','));
      bench::Report("regex-lookahead", bytes, figures.seconds,
                    {{"pattern", bench::Quote(pattern)},
                     {"mib", std::to_string(mib)},
                     {"hits", std::to_string(figures.hits)},
                     {"hits_right", figures.hits == commas ? "true" : "false"},
                     {"mb_per_s", Number(rate)},
                     {"ratio_to_1mib", Number(rate / lookahead_rate_1mib)},
                     {"painter_screen_ms", Number(PainterScreenSeconds(*buffer, pattern) * 1e3)}});
    }
  }
  return 0;
}
