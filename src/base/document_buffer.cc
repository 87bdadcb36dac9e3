// Allocation of the document buffer: the text bytes are not zero-filled, so a gigabyte file costs
// one read into its final allocation and nothing more.
#include "base/document_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/huge_page_policy.h"

namespace base {

std::unique_ptr<DocumentBuffer> DocumentBuffer::AllocateMapped(size_t size) {
  // Fresh anonymous memory is zero, so the padding needs no writes.
  HugePageMapping mapping(size + kPadding);
  std::unique_ptr<DocumentBuffer> buffer(new DocumentBuffer(mapping.data(), size));
  buffer->mapping_ = std::move(mapping);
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
  if (!mapping_.data()) std::free(data_);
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
