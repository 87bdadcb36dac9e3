// Test texts for the reader and its users: nested texts at a chosen depth, and texts placed where
// an over-read shows: at the very end of an exactly sized heap block (for AddressSanitizer) or
// against an inaccessible page (for the aligned block loads, which the sanitizer does not see).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace testing_util {

// `depth` times `open`, then `inner`, then `depth` times `close`.
inline std::string Nested(int depth, const std::string& open, const std::string& inner,
                          const std::string& close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// The text and its NUL at the end of a heap block of exactly that size.
class ExactText {
 public:
  explicit ExactText(std::string_view text) : size_(text.size()), bytes_(new char[text.size() + 1]) {
    std::memcpy(bytes_.get(), text.data(), text.size());
    bytes_[size_] = '\0';
  }
  char* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  // Offset of a result inside the text, -1 for nullptr.
  long Offset(const char* p) const { return p ? static_cast<long>(p - bytes_.get()) : -1; }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// One readable page between two inaccessible ones. Text is placed either so that its NUL is the
// page's last byte, or so that it starts at the page's first byte; a load outside the page faults.
class GuardedPage {
 public:
  GuardedPage() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* mem = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = mem == MAP_FAILED ? nullptr : static_cast<char*>(mem);
    if (base_) mprotect(base_ + page_, page_, PROT_READ | PROT_WRITE);
  }
  ~GuardedPage() {
    if (base_) munmap(base_, 3 * page_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool ok() const { return base_ != nullptr; }
  size_t page_size() const { return page_; }

  // Text whose NUL is followed by `after_nul` more bytes ('x') and then the end of the page, so
  // the NUL can sit anywhere in the page's last block. Returns the text.
  char* AtEnd(std::string_view text, size_t after_nul = 0) {
    std::memset(base_ + page_, 'x', page_);
    char* start = base_ + 2 * page_ - 1 - after_nul - text.size();
    std::memcpy(start, text.data(), text.size());
    start[text.size()] = '\0';
    return start;
  }
  // Text starting on the page's first byte; the rest of the page is filled with `fill` bytes.
  char* AtStart(std::string_view text, char fill = 'x') {
    char* start = base_ + page_;
    std::memset(start, fill, page_);
    std::memcpy(start, text.data(), text.size());
    start[text.size()] = '\0';
    return start;
  }

 private:
  size_t page_;
  char* base_ = nullptr;
};

}  // namespace testing_util
