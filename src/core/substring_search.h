// Plain substring search over the document text: exact, or with ASCII letters compared without
// regard to case.
//
// The folding rule is the one the find bar promises and the tree's match painting repeats: when
// case is ignored, only A-Z and a-z match their other case; every other byte (digits,
// punctuation, every byte of a UTF-8 sequence) must be equal. A pattern without ASCII letters is
// therefore always searched exactly, and "ä" never finds "Ä".
//
// Speed: the text is filtered 32 or 64 bytes at a time with SIMD compares of two of the pattern's
// bytes, and only the candidates that pass both are compared in full, so a search runs close to
// memory bandwidth. The kernel (SSE2, or AVX2 where the processor has it) is picked once on first
// use; substring_search_kernels.h exposes each kernel for tests.
//
// Reads: only text[0, size) is read, whatever the alignment; no padding is needed.
// Threads: a SubstringSearcher is immutable after construction and may be used by any number of
// threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

class SubstringSearcher {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  // `case_sensitive` false folds ASCII letters as described above. Copies the pattern.
  SubstringSearcher(std::string_view pattern, bool case_sensitive);

  // The first position at or after `from` where the pattern occurs wholly inside text[0, size);
  // npos when there is none, when from > size, and for an empty pattern (an empty pattern has no
  // occurrence: searching for nothing must not report every byte).
  size_t Find(const char* text, size_t size, size_t from) const;
  size_t Find(std::string_view text, size_t from) const { return Find(text.data(), text.size(), from); }

  size_t length() const { return bytes_.size(); }
  // True when bytes are compared exactly: case-sensitive, or no ASCII letter in the pattern.
  bool exact() const { return !folds_; }

 private:
  static int Commonness(uint8_t c);
  void ChooseFilterBytes();

  std::string bytes_;  // the pattern; letters lower-cased when folding
  std::string mask_;   // per byte, OR-ed into the text byte before comparing: 0x20 or 0
  size_t first_ = 0;   // offsets of the two bytes the block filter compares (first_ < second_,
  size_t second_ = 0;  // or both 0 for a one-byte pattern)
  bool folds_ = false;
};

}  // namespace core
