// A regular expression compiled into a byte-level Thompson NFA of our own, for a matcher that must
// stay linear where RE2's match-by-match search does not (see linear_regex.h).
//
// The syntax is a subset of RE2's, read exactly as RE2 reads it (UTF-8, Perl classes, leftmost
// first): literals and escapes (\a \f \t \n \r \v \xHH \x{H...} and escaped punctuation), `.`,
// classes `[...]` with ranges, negation, \d \s \w and their negations, POSIX names such as
// [[:alpha:]], groups `(...)` and `(?:...)` (nothing is captured), alternation, `* + ? {n} {n,}
// {n,m}` greedy or lazy, the anchors `^ $ \A \z \b \B`, and the flags i, m, s and U in `(?flags)`
// and `(?flags:...)`. With case ignored letters fold as RE2 folds them (Unicode simple case
// folding, so k also matches the Kelvin sign and s the long s). Anything else (\p{...}, named
// groups, \C, \Q...\E, octal escapes) is outside the subset: Compile then gives nullptr and the
// caller stays with RE2. Compile expects a pattern RE2 accepted; it does not diagnose errors.
//
// A character class becomes the UTF-8 byte sequences of its code points, split the way RE2 splits
// them, so a byte that is not part of a valid sequence never matches a class or `.`. A program is
// immutable once built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace base {

class RegexProgram {
 public:
  enum class Op : uint8_t {
    kByteRange,   // the byte in [lo, hi] leads to out
    kByteSet,     // the byte in set `arg` leads to out
    kByteTable,   // the byte leads to table `arg`'s entry for it (0: no match)
    kMatch,       // a match ends here
    kSplit,       // out first, then arg (the priority of a leftmost-first search)
    kEmptyWidth,  // out when every condition in `empty` holds at the position
    kFail,        // never matches (an empty class)
  };
  // Conditions of the empty-width assertions at a position of the text.
  enum : uint8_t {
    kBeginText = 1,
    kEndText = 2,
    kBeginLine = 4,
    kEndLine = 8,
    kWordBoundary = 16,
    kNotWordBoundary = 32,
  };
  struct Inst {
    Op op = Op::kFail;
    uint8_t lo = 0;
    uint8_t hi = 0;
    uint8_t empty = 0;
    uint32_t out = 0;
    uint32_t arg = 0;
  };

  // Instructions a program may hold; a larger pattern is left to RE2.
  static constexpr size_t kMaxInsts = 1 << 16;

  // nullptr when the pattern is outside the subset or too large.
  static std::unique_ptr<const RegexProgram> Compile(std::string_view pattern,
                                                      bool case_sensitive);

  const std::vector<Inst>& insts() const { return insts_; }
  uint32_t start() const { return start_; }
  bool InSet(uint32_t set, uint8_t byte) const {
    return (sets_[set][byte >> 6] >> (byte & 63)) & 1;
  }
  uint32_t TableNext(uint32_t table, uint8_t byte) const { return tables_[table][byte]; }

  // The conditions that hold at `pos` of text[0, size): text boundaries, line boundaries (after
  // or before '\n') and ASCII word boundaries, from the bytes on either side.
  static uint8_t EmptyFlagsAt(const char* text, size_t size, size_t pos);

 private:
  friend class RegexCompiler;
  RegexProgram() = default;

  std::vector<Inst> insts_;
  std::vector<std::array<uint64_t, 4>> sets_;
  std::vector<std::array<uint32_t, 256>> tables_;
  uint32_t start_ = 0;
};

}  // namespace base
