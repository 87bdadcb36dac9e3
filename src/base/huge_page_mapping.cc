#include "base/huge_page_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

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

}  // namespace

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
