// The entries of one listing, from those listed ahead or read one at a time.
#include "core/listed_entry_source.h"

namespace core {

ListedEntrySource::ListedEntrySource(const EntryReader& reader, const PrelistedEntries* prelisted)
    : reader_(reader) {
  // An empty prelisting adds no span, so Next goes straight to the ranges or to the reader.
  if (prelisted && prelisted->size() > 0) spans_.push_back({&(*prelisted)[0], prelisted->size()});
}

bool ListedEntrySource::ListRanges(const char* start, const char* end, unsigned count,
                                   const std::function<bool(const char*)>& poll) {
  ranges_ = std::make_unique<RangeListing>(start, reader_, end, count);
  return ranges_->List(poll);
}

uint64_t ListedEntrySource::Ahead() const {
  uint64_t ahead = ranges_ ? ranges_->EntryCount() : 0;
  for (const RangeListing::Span& listed : spans_) ahead += listed.count;
  return ahead;
}

EntryReader::Step ListedEntrySource::Next(ListingEntry* e) {
  for (;;) {
    // Moves past every span whose entries are all handed out, so a span of zero entries is skipped
    // here too.
    while (span_ < spans_.size() && replayed_ == spans_[span_].count) {
      ++span_;
      replayed_ = 0;
    }
    // Once the spans are used up, a range the reader has reached is joined as a new span, and the
    // loop hands out its entries.
    if (span_ == spans_.size() && ranges_ && JoinRange()) continue;
    if (span_ == spans_.size()) return reader_.Next(e, nullptr);
    *e = spans_[span_].first[replayed_++];
    return EntryReader::Step::kEntry;
  }
}

bool ListedEntrySource::JoinRange() {
  // Ranges ending at or before the reader's position are passed over; the reader has already read
  // through them.
  while (next_range_ < ranges_->Count() && reader_.Position() >= ranges_->End(next_range_)) {
    ++next_range_;
  }
  RangeListing::Span joined;
  bool goes_on = false;
  if (next_range_ < ranges_->Count() && reader_.Position() >= ranges_->Begin(next_range_) &&
      ranges_->Join(next_range_, &reader_, &joined, &goes_on)) {
    spans_.push_back(joined);
    // Unless the joined range goes on into the next, no later range is tried and the reader reads
    // the rest.
    next_range_ = goes_on ? next_range_ + 1 : ranges_->Count();
    return true;
  }
  return false;
}

}  // namespace core
