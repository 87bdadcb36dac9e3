// The entries of one listing in the order the listing gives them, handed out one at a time:
// those listed ahead (while the file was read, then by ranges at once) where they are the
// listing's, else read one at a time.
//
// Threads: the calling thread; a listing by ranges uses threads of its own, joined before the
// source is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/entry_reader.h"
#include "core/prelisted_entries.h"
#include "core/range_listing.h"

namespace core {

class ListedEntrySource {
 public:
  // Goes on from `reader`, which has begun the listing; `prelisted` (none: nullptr) are the
  // listing's entries before the reader's position and must outlive the source.
  ListedEntrySource(const EntryReader& reader, const PrelistedEntries* prelisted);

  // Lists what is left, up to `end`, by `count` ranges at once (RangeListing) before any entry is
  // handed out; `start` is where the text begins and `poll` is RangeListing::List's. False when
  // stopped.
  bool ListRanges(const char* start, const char* end, unsigned count,
                  const std::function<bool(const char*)>& poll);
  // Before the first Next: the entries listed ahead, about as many as Next hands out without
  // reading them.
  uint64_t Ahead() const;

  // The next entry (kEntry), or the step that ends the listing: kEnd, kEndAfterComma or kFail.
  EntryReader::Step Next(ListingEntry* e);
  // The listing's reader, after the entries handed out so far.
  const EntryReader& Reader() const { return reader_; }

 private:
  // Joins the range the listing has reached, once it agrees with the listing; false when none
  // does here.
  bool JoinRange();

  EntryReader reader_;
  // The entries listed ahead, in order: the prelisting's, then those of a listing by ranges.
  std::vector<RangeListing::Span> spans_;
  size_t span_ = 0;      // the span handed out now
  size_t replayed_ = 0;  // its entries handed out
  std::unique_ptr<RangeListing> ranges_;
  size_t next_range_ = 0;
};

}  // namespace core
