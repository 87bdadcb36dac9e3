// Allocation of the document buffer: the text bytes are not zero-filled, so a gigabyte file costs
// one read into its final allocation and nothing more.
#include "base/document_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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
  return HugePageAdviceBytes(ReadHugePageSystem(), length);
}

}  // namespace

std::unique_ptr<DocumentBuffer> DocumentBuffer::AllocateMapped(size_t size) {
  // Fresh anonymous memory is zero, so the padding needs no writes, and the mapping starts on a
  // huge-page boundary so that every 2 MiB of it can be one page.
  const size_t length = RoundUp(size + kPadding, static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
  const size_t reserved = length + kHugePageSize;
  void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = RoundUp(first, kHugePageSize);
  if (start > first) ::munmap(raw, start - first);
  const size_t tail = first + reserved - (start + length);
  if (tail > 0) ::munmap(reinterpret_cast<char*>(start + length), tail);
  char* data = reinterpret_cast<char*>(start);
  ::madvise(data, length, MADV_DONTFORK);  // an advice: the buffer works without it
  const size_t huge = HugePageAdvice(length);
  auto* owner = new (std::nothrow) DocumentBuffer(data, size);
  if (!owner) {
    ::munmap(data, length);
    throw std::bad_alloc();
  }
  std::unique_ptr<DocumentBuffer> buffer(owner);
  buffer->mapped_ = length;
  if (huge > 0 && ::madvise(data, huge, MADV_HUGEPAGE) == 0) buffer->huge_page_bytes_ = huge;
  return buffer;
}

std::unique_ptr<DocumentBuffer> DocumentBuffer::Allocate(size_t size) {
  if (size > SIZE_MAX - kPadding - 2 * kHugePageSize) throw std::bad_alloc();
  if (size >= kMappedMinimum) return AllocateMapped(size);
  // 64-byte alignment lets block loops use aligned loads from the start.
  size_t total = (size + kPadding + 63) & ~size_t{63};
  char* data = static_cast<char*>(std::aligned_alloc(64, total));
  if (!data) throw std::bad_alloc();
  std::memset(data + size, 0, total - size);
  return std::unique_ptr<DocumentBuffer>(new DocumentBuffer(data, size));
}

std::shared_ptr<const DocumentBuffer> DocumentBuffer::FromString(std::string_view text) {
  auto buffer = Allocate(text.size());
  if (!text.empty()) std::memcpy(buffer->data_, text.data(), text.size());
  return buffer;
}

DocumentBuffer::~DocumentBuffer() {
  if (mapped_) {
    ::munmap(data_, mapped_);
  } else {
    std::free(data_);
  }
}

void DocumentBuffer::Truncate(size_t size) {
  if (size >= size_) return;
  std::memset(data_ + size, 0, size_ - size);
  size_ = size;
}

void DocumentBuffer::DropPrefix(size_t count) {
  if (count > size_) count = size_;
  std::memmove(data_, data_ + count, size_ - count);
  std::memset(data_ + size_ - count, 0, count);
  size_ -= count;
}

}  // namespace base
