// Allocation of the document buffer: the text bytes are not zero-filled, so a gigabyte file costs
// one read into its final allocation and nothing more.
#include "base/document_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace base {

namespace {

// Above this size the buffer is its own mapping backed by transparent huge pages where the
// system allows them: reading a gigabyte file then costs a few hundred page faults instead of
// a quarter of a million, which is most of the difference between a load and a plain `cat`.
constexpr size_t kMappedSize = size_t{32} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

char* AllocateBytes(size_t total) {
  if (total < kMappedSize) return static_cast<char*>(std::aligned_alloc(64, total));
  void* data = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  madvise(data, total, MADV_HUGEPAGE);
  return static_cast<char*>(data);
}

void FreeBytes(char* data, size_t total) {
  if (total < kMappedSize) {
    std::free(data);
  } else {
    munmap(data, total);
  }
}

size_t TotalFor(size_t size) {
  size_t total = (size + DocumentBuffer::kPadding + 63) & ~size_t{63};
  return total < kMappedSize ? total : (total + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

std::unique_ptr<DocumentBuffer> DocumentBuffer::Allocate(size_t size) {
  if (size > SIZE_MAX - kPadding - kHugePage) throw std::bad_alloc();
  // 64-byte alignment lets block loops use aligned loads from the start.
  size_t total = TotalFor(size);
  char* data = AllocateBytes(total);
  if (!data) throw std::bad_alloc();
  // Only the tail is zeroed (a fresh mapping is zero already, a malloc block is not).
  if (total < kMappedSize) std::memset(data + size, 0, total - size);
  return std::unique_ptr<DocumentBuffer>(new DocumentBuffer(data, size, total));
}

std::shared_ptr<const DocumentBuffer> DocumentBuffer::FromString(std::string_view text) {
  auto buffer = Allocate(text.size());
  if (!text.empty()) std::memcpy(buffer->data_, text.data(), text.size());
  return buffer;
}

DocumentBuffer::~DocumentBuffer() { FreeBytes(data_, capacity_); }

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
