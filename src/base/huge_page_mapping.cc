#include "base/huge_page_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/huge_page_policy.h"

namespace base {
namespace {

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) & ~(unit - 1); }

size_t HugePageAdvice(size_t length) {
  switch (GetHugePageOverride()) {
    case HugePageOverride::kAlways:
      return length;
    case HugePageOverride::kNever:
      return 0;
    case HugePageOverride::kAuto:
      break;
  }
  if (length < kHugePageSize) return 0;  // no huge page fits: spare the system's files
  return HugePageAdviceBytes(ReadHugePageSystem(), length);
}

// Linux 5.14 and later; older kernels answer EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// What one thread populates at a time: a few huge pages, so that the threads share the work
// evenly and a range's end is never far from a piece's.
constexpr size_t kPopulatePiece = 2 * kHugePageSize;

}  // namespace

void PopulateAtOnce(std::span<const MemoryRange> ranges, unsigned threads) {
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Whole pages, in address order, and ranges that meet or share a page as one: two threads
  // populating one huge page would wait for each other.
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;
  for (const MemoryRange& range : ranges) {
    if (range.length == 0) continue;
    const uintptr_t start = reinterpret_cast<uintptr_t>(range.data);
    spans.push_back({start & ~(page - 1), RoundUp(start + range.length, page)});
  }
  std::sort(spans.begin(), spans.end());
  std::vector<MemoryRange> pieces;
  for (size_t i = 0; i < spans.size();) {
    uintptr_t at = spans[i].first;
    uintptr_t end = spans[i].second;
    for (++i; i < spans.size() && spans[i].first <= end; ++i) end = std::max(end, spans[i].second);
    // Pieces end on piece boundaries, so that each holds whole huge pages where the memory has
    // them.
    while (at < end) {
      const uintptr_t next = std::min<uintptr_t>(RoundUp(at + 1, kPopulatePiece), end);
      pieces.push_back({reinterpret_cast<char*>(at), next - at});
      at = next;
    }
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> unsupported{false};
  auto work = [&] {
    for (size_t i; !unsupported.load(std::memory_order_relaxed) &&
                   (i = next.fetch_add(1, std::memory_order_relaxed)) < pieces.size();) {
      if (::madvise(pieces[i].data, pieces[i].length, MADV_POPULATE_WRITE) != 0 &&
          errno == EINVAL) {
        unsupported.store(true, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min<size_t>(std::max(threads, 1u), pieces.size());
  for (size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads there are share the work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

HugePageMapping::HugePageMapping(size_t length) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  if (length > SIZE_MAX - 2 * kHugePageSize) throw std::bad_alloc();
  length = RoundUp(length, page);
  // Reserve a huge page more than needed and cut the ends off, so that the kept part starts on a
  // huge-page boundary and every 2 MiB of it can be one page.
  const size_t reserved = length + kHugePageSize;
  void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = RoundUp(first, kHugePageSize);
  if (start > first) ::munmap(raw, start - first);
  const size_t tail = first + reserved - (start + length);
  if (tail > 0) ::munmap(reinterpret_cast<char*>(start + length), tail);
  data_ = reinterpret_cast<char*>(start);
  length_ = length;
  ::madvise(data_, length_, MADV_DONTFORK);  // an advice: the memory works without it
  const size_t huge = HugePageAdvice(length_);
  if (huge > 0 && ::madvise(data_, huge, MADV_HUGEPAGE) == 0) huge_page_bytes_ = huge;
}

HugePageMapping::~HugePageMapping() {
  if (data_) ::munmap(data_, length_);
}

HugePageMapping::HugePageMapping(HugePageMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      huge_page_bytes_(std::exchange(other.huge_page_bytes_, 0)) {}

HugePageMapping& HugePageMapping::operator=(HugePageMapping&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(data_, length_);
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    huge_page_bytes_ = std::exchange(other.huge_page_bytes_, 0);
  }
  return *this;
}

}  // namespace base
