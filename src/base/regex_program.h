// A regular expression compiled into a byte-level Thompson NFA of our own, for a matcher that must
// stay linear where RE2's match-by-match search does not (see linear_regex.h).
//
// The syntax is RE2's, read exactly as RE2 reads it (UTF-8, Perl classes, leftmost first):
// literals and escapes (\a \f \t \n \r \v, octal \123, \xHH, \x{H...}, escaped punctuation,
// \Q...\E), `.`, \C (any byte), classes `[...]` with ranges, negation, \d \s \w and their
// negations, POSIX names such as [[:alpha:]] and Unicode classes \pL, \p{Greek}, \P{...},
// \p{^...} (unicode_groups.h), groups `(...)`, `(?:...)` and `(?P<name>...)` (nothing is
// captured), alternation, `* + ? {n} {n,} {n,m}` greedy or lazy, the anchors `^ $ \A \z \b \B`,
// and the flags i, m, s and U in `(?flags)` and `(?flags:...)`. With case ignored letters fold as
// RE2 folds them (Unicode simple case folding, so k also matches the Kelvin sign and s the long
// s). Compile expects a pattern RE2 accepted; it does not diagnose errors (another text may be
// refused or read some other way). Neither parsing nor compiling recurses on the pattern's
// nesting, which RE2 allows many thousands deep.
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
    kByteTable,   // the byte's slot in byte map `arg` picks target `out` + slot - 1 (slot 0: none)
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

  // Instructions and table targets a program may hold. RE2's own budget (64 MiB, two thirds of
  // it for the forward program) holds about 1.4 million of its instructions, and a pattern takes
  // no more of ours than of RE2's, classes being tries with many-way branches and alternatives
  // that begin alike being factored as RE2 factors them; the bound only keeps memory finite for a
  // text that RE2 would refuse.
  static constexpr size_t kMaxSize = size_t{1} << 22;

  // nullptr when the pattern is not one RE2 accepts, or needs more than kMaxSize.
  static std::unique_ptr<const RegexProgram> Compile(std::string_view pattern,
                                                      bool case_sensitive);

  const std::vector<Inst>& insts() const { return insts_; }
  uint32_t start() const { return start_; }
  bool InSet(uint32_t set, uint8_t byte) const {
    return (sets_[set][byte >> 6] >> (byte & 63)) & 1;
  }
  uint32_t TableNext(const Inst& inst, uint8_t byte) const {
    const uint8_t slot = maps_[inst.arg][byte];
    return slot == 0 ? 0 : targets_[inst.out + slot - 1];
  }

  // The conditions that hold at `pos` of text[0, size): text boundaries, line boundaries (after
  // or before '\n') and ASCII word boundaries, from the bytes on either side.
  static uint8_t EmptyFlagsAt(const char* text, size_t size, size_t pos);

 private:
  friend class RegexCompiler;
  RegexProgram() = default;

  std::vector<Inst> insts_;
  std::vector<std::array<uint64_t, 4>> sets_;
  // Byte maps are shared by every table that splits the bytes alike (the copies of a repeated
  // class); each table has its own run of targets.
  std::vector<std::array<uint8_t, 256>> maps_;
  std::vector<uint32_t> targets_;
  uint32_t start_ = 0;
};

}  // namespace base
