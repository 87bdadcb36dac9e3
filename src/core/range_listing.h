// The root's listing of a large text: what is left to list cut into ranges listed at once by
// threads of their own, and handed back only where a range agrees with the one listing.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "core/entry_reader.h"

namespace core {

// The rest of the root's listing cut into ranges listed at once. Each range but the first starts
// where an entry of the root most likely begins after its cut: on the next line, and in an array
// without line feeds at the next comma between two containers. That is a guess: the cut may fall
// in a string, a comment or a nested value. A reader's state is its position alone, though, so
// once a range's reader reaches a position the root's listing reaches, it lists from there what
// that listing lists. The listing joins a range at the first entry the range read from the
// listing's own position, and reads on one entry at a time while no range agrees. A range that
// runs into an end or a failure guesses again further on: only the first range's are the root's.
//
// The calling thread lists the first range, with the progress and cancellation of the listing;
// the other ranges have a thread each, stopped and joined however the listing is left.
class RangeListing {
 public:
  // A run of entries in order.
  struct Span {
    const ListingEntry* first;
    size_t count;
  };

  RangeListing(const char* start, const EntryReader& from, const char* end, unsigned count);
  ~RangeListing();
  // Its threads read the ranges in place.
  RangeListing(const RangeListing&) = delete;
  RangeListing& operator=(const RangeListing&) = delete;

  size_t Count() const { return ranges_.size(); }
  // After List: the entries all ranges kept, about as many as the listing joins.
  size_t EntryCount() const;
  const char* Begin(size_t k) const { return ranges_[k].begin; }
  const char* End(size_t k) const { return ranges_[k].end; }

  // Lists every range; `poll` is called on this thread now and then with where it lists, and
  // stops the listing when it answers false. False when stopped.
  bool List(const std::function<bool(const char*)>& poll);

  // After List: the entries range `k` read from the position of the listing's `reader` on, as
  // far as they are the listing's, and `reader` moved after them; false when the range never read
  // from that position. `goes_on` tells whether the listing goes on into the next range.
  bool Join(size_t k, EntryReader* reader, Span* span, bool* goes_on) const;

 private:
  // Where a range's reader starts again: the entries from `first` on were read from `start`.
  struct Segment {
    size_t first;
    const char* start;
  };
  struct Range {
    EntryReader reader;  // where the range's listing goes on
    const char* begin;   // the cut before the range; its first guess is after it
    const char* end;     // the range's last entry is the first to reach this
    std::vector<ListingEntry> entries = {};
    std::vector<Segment> segments = {};
    bool reached_end = false;  // its last entry reached `end`
    bool whole = true;         // false when its entries could not all be kept
  };

  // The guess whose entries hold entry `index`.
  static size_t SegmentOf(const Range& range, size_t index);
  // Where an entry of the root most likely begins after `from`, before `end`; nullptr when
  // nowhere.
  const char* Guess(const char* from, const char* end) const;
  // False when stopped.
  bool ListRange(Range& range, const std::function<bool(const char*)>* poll);

  const char* const start_;
  const EntryReader reader_;  // the listing's, where the ranges begin
  std::vector<Range> ranges_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
};

}  // namespace core
