// A private anonymous mapping that starts on a huge-page boundary and is advised with huge pages
// where the system's state says that wins (base/huge_page_policy.h).
//
// For large memory that is filled front to back once: on a virtual machine a fault on a small
// page costs about ten microseconds, so fifty megabytes of small pages cost half a second of
// faults where twenty-five huge pages cost a few milliseconds. The memory starts zeroed and is
// left out of forked children, which would otherwise share it copy-on-write with a helper they
// exec. Pages count towards the resident size only once touched; with huge pages, that is 2 MiB
// at a time.
#pragma once

#include <cstddef>
#include <span>

namespace base {

struct MemoryRange {
  char* data;
  size_t length;
};

// Faults in the pages of `ranges` on up to `threads` threads at once, the calling thread among
// them, and returns when they are in. Fresh memory that one thread is about to fill front to back
// costs it a fault per page, and on a virtual machine the faults of a large block take longer
// than filling it; several threads take them side by side. The content is left as it is. Where
// the system cannot populate ahead, or a thread cannot start, the rest faults in on first use.
void PopulateAtOnce(std::span<const MemoryRange> ranges, unsigned threads);

class HugePageMapping {
 public:
  HugePageMapping() = default;
  // Maps `length` bytes (rounded up to whole pages). Throws std::bad_alloc.
  explicit HugePageMapping(size_t length);
  ~HugePageMapping();
  HugePageMapping(HugePageMapping&& other) noexcept;
  HugePageMapping& operator=(HugePageMapping&& other) noexcept;
  HugePageMapping(const HugePageMapping&) = delete;
  HugePageMapping& operator=(const HugePageMapping&) = delete;

  char* data() const { return data_; }
  // The mapped length, a whole number of pages; 0 for none.
  size_t length() const { return length_; }
  // Bytes at the front advised with huge pages (0 for none).
  size_t huge_page_bytes() const { return huge_page_bytes_; }

 private:
  char* data_ = nullptr;
  size_t length_ = 0;
  size_t huge_page_bytes_ = 0;
};

}  // namespace base
