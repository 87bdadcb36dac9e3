// The top-level entries listed while a file is read, kept until the root's listing takes them.
//
// Threads: one thread at a time.
#pragma once

#include <cstddef>

#include "base/huge_page_mapping.h"
#include "core/entry_reader.h"

namespace core {

// Entries kept in order in memory reserved for a budget of bytes. A mapping of its own: a
// gigabyte's top level is tens of megabytes of entries, written while the file is read on the
// thread that lists it, where small pages would cost a fault every 4 KiB.
class PrelistedEntries {
 public:
  explicit PrelistedEntries(size_t budget)
      : memory_(budget), capacity_(budget / sizeof(ListingEntry)) {}

  size_t size() const { return count_; }
  const ListingEntry& operator[](size_t i) const { return Entries()[i]; }
  // False, nothing added, when the budget is spent.
  bool Add(const ListingEntry& e) {
    if (count_ == capacity_) return false;
    Entries()[count_++] = e;
    return true;
  }
  void Clear() { count_ = 0; }

 private:
  ListingEntry* Entries() const { return reinterpret_cast<ListingEntry*>(memory_.data()); }

  base::HugePageMapping memory_;
  size_t capacity_;
  size_t count_ = 0;
};

}  // namespace core
