// The search thread, and the one-shot matcher the tree paints matches with.
//
// A search runs on a worker thread of its own (one finder per search), so the window stays
// responsive while a gigabyte is scanned. TVStringFinder searches one text (the document buffer,
// which it keeps alive through its own reference) for a plain pattern, exact or with ASCII letters
// folded, or for a regular expression, and hands the byte offsets of the hits to the main thread
// in batches: the first plain hit at once, then at most one batch per Interval milliseconds, each
// with the fraction of the text searched so far. The report order is fixed:
//   1. an empty batch with Progress() 0 as soon as the thread runs;
//   2. the batches of the search;
//   3. a final batch (possibly empty) with Progress() 1 and Error() as the search left it, also
//      after Terminate() and after a failure;
//   4. the termination event.
// Batches never repeat earlier hits; the receiver appends them. Hits are ascending.
//
// What a hit is:
// - plain: every start offset of the pattern, overlapping ("aa" in "aaaa" gives 0, 1 and 2);
//   with case ignored only ASCII letters fold (substring_search.h); an empty pattern finds nothing.
// - regular expression (vsfoRegex): the starts of the successive leftmost matches, each next
//   match sought from the end of the previous one (one byte on after an empty match, so a pattern
//   that matches the empty string hits every byte offset where nothing longer matches). A start
//   inside an earlier match (the "2345" of "12345" for \d+) is not a hit of its own, it is
//   highlighted as part of that match. The engine is RE2; where its match-by-match search of a
//   window turns slow (a preferred alternative that reads far and then fails, as `,.*#|,` over
//   commas), the rest goes to base::LinearRegex, which finds the same hits in one pass, so the
//   search is linear in the text for every pattern RE2 accepts (regex_program.h reads all of
//   RE2's syntax). UTF-8 mode, letters folded unless vsfoCaseSensitive; invalid UTF-8 bytes in
//   the text do not stop matches elsewhere. A pattern the engine rejects sets Error() and finds
//   nothing. The text is searched in windows of 1 MiB (so Terminate() is honoured promptly); a
//   match is seen when it ends at most 256 KiB past the end of the window it starts in, so only a
//   match longer than 256 KiB that starts near a window's end can be missed. When every match
//   begins with a literal of three bytes or more, candidates are found with the plain search and
//   confirmed by the engine.
// - hits lie inside the text: every offset is below the text's length.
// At most kMaxResults hits are reported: the search then ends as if it had reached the end of the
// text and Capped() is true, so that a pattern like `x*` on a large document cannot exhaust memory.
//
// Threads: Create() and Terminate() from the main thread (Terminate() from any). The batch handler
// and the termination event run on the main thread; only while the batch handler runs may the
// main thread read Results(), Progress(), Error() and Capped() (the search thread is blocked in
// its hand-over meanwhile). The owner detaches the sink when it stops listening: late batches and
// the termination event are then dropped, and the search stops at its next test of the flag.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/document_buffer.h"
#include "base/regex.h"
#include "base/thread.h"
#include "core/types.h"

namespace core {

// Byte offsets of hits in the searched text (0-based, from the first byte of the document
// buffer), ascending.
using TVStringFinderResults = std::vector<uint64_t>;

class TVStringFinder : public base::Thread {
 public:
  using FoundEvent = std::function<void(TVStringFinder& finder)>;
  using TerminateEvent = std::function<void(TVStringFinder& finder)>;

  // Hits a search reports at most (800 MB of offsets).
  static constexpr uint64_t kMaxResults = 100'000'000;
  // The terminate flag is tested at least once per this many bytes of text.
  static constexpr size_t kChunkBytes = size_t{1} << 20;

  // Creates a finder over `text` and starts its thread. `start_pos` is the 1-based position where
  // a plain search starts (the view passes 1; regular-expression and path searches always cover
  // the whole text); `interval` is the minimum time in milliseconds between two batches after the
  // first. `on_found` runs for every batch, `on_terminate` once at the end, both on the main
  // thread, both dropped once `sink` is detached. Returns nullptr when no thread could be started
  // (then neither event ever runs). A null `text` is searched as an empty text.
  static std::shared_ptr<TVStringFinder> Create(std::shared_ptr<base::ThreadSink> sink,
                                                base::DocumentBufferPtr text, std::string pattern,
                                                FoundEvent on_found, TerminateEvent on_terminate,
                                                int64_t start_pos, TVStringFinderOptions options,
                                                int32_t interval);

  // Readable by the batch handler (see the file comment).
  // The hits found since the previous batch.
  const TVStringFinderResults& Results() const { return results_; }
  // Fraction of the text searched, 0 to 1, as of this batch.
  double Progress() const { return progress_; }
  // The pattern could not be used (invalid regular expression or path), or the search failed.
  bool Error() const { return error_; }
  // The search stopped at kMaxResults hits; there may be more.
  bool Capped() const { return capped_; }

  // Constant after construction; any thread.
  const std::string& Pattern() const { return pattern_; }
  TVStringFinderOptions Options() const { return options_; }
  int64_t StartPos() const { return start_pos_; }
  int32_t Interval() const { return interval_; }
  const base::DocumentBufferPtr& Text() const { return text_; }

 protected:
  TVStringFinder(std::shared_ptr<base::ThreadSink> sink, base::DocumentBufferPtr text,
                 std::string pattern, FoundEvent on_found, TerminateEvent on_terminate,
                 int64_t start_pos, TVStringFinderOptions options, int32_t interval);

  // Starts the thread of a fully constructed finder; nullptr when that failed.
  static std::shared_ptr<TVStringFinder> Launch(std::shared_ptr<TVStringFinder> finder);

  void Execute() override;
  void OnTerminate() override;
  // The search proper: the regular-expression search with vsfoRegex, else the plain search.
  // Runs on the search thread; may throw (Execute turns any exception into Error()).
  virtual void DoFind();

  // For DoFind implementations (search thread only):
  // Appends one hit at `offset` (ascending, below the text's length) and sends the batch when it
  // is due; `report_now` sends it whatever the interval. Returns false when the search must end:
  // asked to terminate or nobody listens any more (the hit is then dropped), or the cap was
  // reached with this hit (Capped() then holds).
  bool AddHit(uint64_t offset, bool report_now);
  // Sends the batch (possibly empty) when the interval has passed; `position` is how far the
  // search got, for Progress(). Call between chunks of text.
  void ReportIfDue(uint64_t position);
  // Terminate() was called or the owner detached the sink.
  bool StopRequested() const;
  void SetError() { error_ = true; }
  // Lowers the cap below kMaxResults (tests); call before Start.
  void SetMaxResults(uint64_t max_results) { max_results_ = max_results; }
  const char* TextData() const { return text_->data(); }
  size_t TextSize() const { return text_->size(); }

 private:
  void Report();
  void SetProgress(uint64_t position);
  bool IntervalPassed() const;
  void FindPlain();
  void FindRegex();

  // Constant after construction.
  const base::DocumentBufferPtr text_;
  const std::string pattern_;
  const int64_t start_pos_;
  const int32_t interval_;
  const TVStringFinderOptions options_;
  const FoundEvent on_found_;
  const TerminateEvent on_terminate_;

  // Search thread only, except while the batch handler runs (the search thread then waits).
  int64_t last_tick_ = 0;
  uint64_t hit_count_ = 0;
  uint64_t max_results_ = kMaxResults;
  TVStringFinderResults results_;
  double progress_ = 0;
  bool error_ = false;
  bool capped_ = false;
};

// The factory the view's class registry holds for a format: TVStringFinder::Create or
// TVJSONFinder::Create.
using StringFinderClass = std::shared_ptr<TVStringFinder> (*)(
    std::shared_ptr<base::ThreadSink> sink, base::DocumentBufferPtr text, std::string pattern,
    TVStringFinder::FoundEvent on_found, TVStringFinder::TerminateEvent on_terminate,
    int64_t start_pos, TVStringFinderOptions options, int32_t interval);

// The compiled pattern FindMatch keeps between calls; its owner (the tree control) resets it when
// the search changes.
using FindRegexCache = std::unique_ptr<base::Regex>;

// The one-shot matcher for painting matches inside one cell's text (main thread; any thread may
// call it with its own cache). `start` is 1-based; returns the 1-based position of the first
// match at or after it, 0 for none. On a match `match_len` is its length in bytes (the pattern's
// length for a plain search, possibly 0 for a regular expression) and `step` is how far the next
// match is sought from this one: 1 for a plain search (overlapping hits), the match's length for
// a non-empty regular-expression match, 1 for an empty one. Otherwise `match_len` is the
// pattern's length and `step` 0. The rules are the search thread's: plain
// exact with vsfoCaseSensitive, ASCII letters folded without; with vsfoRegex the pattern is
// compiled into `cache` when it is empty (a pattern that does not compile gives 0 and leaves
// `cache` empty). So iterating FindMatch from `pos + step` over a text yields the thread's hits.
int64_t FindMatch(std::string_view text, std::string_view pattern, int64_t& match_len, int& step,
                  FindRegexCache& cache, int64_t start, TVStringFinderOptions options);

}  // namespace core
