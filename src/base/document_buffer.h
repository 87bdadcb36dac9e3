// The whole document as one immutable byte string.
//
// Every reader in the core walks raw positions in this buffer and stops at the first NUL, so the
// buffer always ends with a NUL followed by padding zero bytes: reading up to kPadding bytes past
// size() is always safe, which lets SIMD loops load whole blocks near the end without bounds
// checks. Once a buffer is shared (std::shared_ptr<const DocumentBuffer>) it never changes;
// threads that read it hold their own reference, and "emptying" a document drops a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/huge_page_mapping.h"

namespace base {

class DocumentBuffer {
 public:
  // Zero bytes guaranteed after the last byte of text (the first of them is the terminating NUL).
  static constexpr size_t kPadding = 64;
  // Buffers of this size and more are anonymous mappings of their own, aligned to huge pages,
  // advised with huge pages where that wins (base/huge_page_policy.h) and left out of forked
  // children, which would otherwise share a gigabyte copy-on-write with a helper they exec.
  static constexpr size_t kMappedMinimum = size_t{64} << 20;

  // Allocates room for `size` bytes of text plus padding. The text bytes are left uninitialised
  // (callers read a file straight into them); the padding is zeroed. Throws std::bad_alloc.
  static std::unique_ptr<DocumentBuffer> Allocate(size_t size);
  // A buffer holding a copy of `text`.
  static std::shared_ptr<const DocumentBuffer> FromString(std::string_view text);

  ~DocumentBuffer();
  // Owns a large allocation: copying would double the memory of a gigabyte document.
  DocumentBuffer(const DocumentBuffer&) = delete;
  DocumentBuffer& operator=(const DocumentBuffer&) = delete;

  const char* data() const { return data_; }
  char* mutable_data() { return data_; }
  size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }
  // Bytes of the buffer advised with huge pages (0 for none); for benchmark reports.
  size_t huge_page_bytes() const { return mapping_.huge_page_bytes(); }

  // Shortens the text to `size` bytes (never grows it) and zeroes the new tail so the NUL and
  // padding rule holds again. Used when fewer bytes than planned were read or a BOM is dropped.
  void Truncate(size_t size);
  // Removes `count` bytes from the front (a byte-order mark) by moving the text down.
  void DropPrefix(size_t count);

 private:
  DocumentBuffer(char* data, size_t size) : data_(data), size_(size) {}
  static std::unique_ptr<DocumentBuffer> AllocateMapped(size_t size);

  char* data_;
  size_t size_;
  HugePageMapping mapping_;  // empty for a heap allocation
};

using DocumentBufferPtr = std::shared_ptr<const DocumentBuffer>;

}  // namespace base
