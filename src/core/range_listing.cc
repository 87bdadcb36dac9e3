// The root's listing by ranges listed at once.
#include "core/range_listing.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "core/json_reader.h"

namespace core {

RangeListing::RangeListing(const char* start, const EntryReader& from, const char* end,
                           unsigned count)
    : start_(start), reader_(from) {
  const char* at = from.Position();
  ranges_.push_back(Range{from, at, end});
  ranges_[0].segments.push_back({0, at});
  for (unsigned k = 1; k < count; ++k) {
    const char* cut = at + (end - at) / count * k;
    if (cut <= ranges_.back().begin) continue;
    ranges_.back().end = cut;
    ranges_.push_back(Range{from, cut, end});
  }
}

RangeListing::~RangeListing() {
  stop_.store(true, std::memory_order_relaxed);
  for (std::thread& thread : threads_) thread.join();
}

size_t RangeListing::EntryCount() const {
  size_t count = 0;
  for (const Range& range : ranges_) count += range.entries.size();
  return count;
}

bool RangeListing::List(const std::function<bool(const char*)>& poll) {
  threads_.reserve(ranges_.size());
  size_t started = 1;
  for (; started < ranges_.size(); ++started) {
    try {
      threads_.emplace_back([this, started] {
        Range& range = ranges_[started];
        try {
          ListRange(range, nullptr);
        } catch (const std::bad_alloc&) {
          // Its entries are left to the listing that reads one entry at a time.
          range.whole = false;
        }
      });
    } catch (const std::system_error&) {
      break;  // no thread to spare: this thread lists the rest too
    }
  }
  if (!ListRange(ranges_[0], &poll)) return false;
  for (size_t k = started; k < ranges_.size(); ++k) {
    if (!ListRange(ranges_[k], &poll)) return false;
  }
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  return true;
}

bool RangeListing::Join(size_t k, EntryReader* reader, Span* span, bool* goes_on) const {
  const Range& range = ranges_[k];
  if (!range.whole) return false;
  const std::vector<ListingEntry>& entries = range.entries;
  const uint64_t at = static_cast<uint64_t>(reader->Position() - start_);
  size_t first = 0;
  size_t segment = 0;  // the guess whose entries `first` continues
  auto after =
      std::lower_bound(entries.begin(), entries.end(), at,
                       [](const ListingEntry& e, uint64_t pos) { return e.end_pos < pos; });
  if (after != entries.end() && after->end_pos == at) {
    first = static_cast<size_t>(after - entries.begin()) + 1;
    segment = SegmentOf(range, first - 1);
  } else {
    // At the start of a guess, with nothing but blanks and comments between.
    const char* blank_end = SkipJsonBlanksAndComments(reader->Position());
    auto s = std::upper_bound(range.segments.begin(), range.segments.end(), blank_end,
                              [](const char* pos, const Segment& g) { return pos < g.start; });
    if (s == range.segments.begin()) return false;
    --s;
    if (SkipJsonBlanksAndComments(s->start) != blank_end) return false;
    first = s->first;
    segment = static_cast<size_t>(s - range.segments.begin());
  }
  // A guess's last entry is followed by the end or failure that ended it, not by the next guess.
  const bool last = segment + 1 == range.segments.size();
  const size_t stop = last ? entries.size() : range.segments[segment + 1].first;
  *span = Span{entries.data() + first, stop - first};
  if (stop > first) *reader = reader_.At(start_ + entries[stop - 1].end_pos);
  *goes_on = last && range.reached_end;
  return true;
}

size_t RangeListing::SegmentOf(const Range& range, size_t index) {
  auto s = std::upper_bound(range.segments.begin(), range.segments.end(), index,
                            [](size_t i, const Segment& g) { return i < g.first; });
  return static_cast<size_t>(s - range.segments.begin()) - 1;
}

const char* RangeListing::Guess(const char* from, const char* end) const {
  if (from >= end) return nullptr;
  if (!reader_.ListsItems()) {
    const void* line_feed = std::memchr(from, '\n', static_cast<size_t>(end - from));
    return line_feed ? static_cast<const char*>(line_feed) + 1 : nullptr;
  }
  for (const char* p = from; p < end; ++p) {
    if (*p == '\n') return p + 1;
    if (*p == ',' && p > from && (p[1] == '{' || p[1] == '[') && (p[-1] == '}' || p[-1] == ']')) {
      return p;
    }
  }
  return nullptr;
}

bool RangeListing::ListRange(Range& range, const std::function<bool(const char*)>* poll) {
  // A range keeps entries for a quarter of its bytes at most: past that the listing reads the
  // rest itself, so a top level of many small values does not double its memory.
  const size_t bytes = static_cast<size_t>(range.end - range.begin);
  const size_t capacity = bytes / (4 * sizeof(ListingEntry)) + 1;
  range.entries.reserve(std::min(capacity, bytes / 256));
  const bool guessed = &range != &ranges_[0];
  if (guessed) {
    const char* guess = Guess(range.begin, range.end);
    if (!guess) return true;
    range.reader = reader_.At(guess);
    range.segments.push_back({0, guess});
  }
  ListingEntry e;
  for (size_t n = 1;; ++n) {
    if (n % 1024 == 0) {
      if (poll && !(*poll)(range.reader.Position())) stop_.store(true, std::memory_order_relaxed);
      if (stop_.load(std::memory_order_relaxed)) return false;
    }
    if (range.reader.Next(&e, nullptr) == EntryReader::Step::kEntry) {
      if (range.entries.size() == capacity) return true;
      range.entries.push_back(e);
      if (range.reader.Position() < range.end) continue;
      range.reached_end = true;
      return true;
    }
    if (!guessed) return true;
    const char* guess = Guess(range.reader.Position() + 1, range.end);
    if (!guess) return true;
    range.reader = reader_.At(guess);
    range.segments.push_back({range.entries.size(), guess});
  }
}

}  // namespace core
