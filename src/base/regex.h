// A compiled regular expression for the search thread and the tree's match painting.
//
// The engine is RE2 (linear time, no back-references or look-around; such patterns fail to
// compile). Patterns and texts are UTF-8; a text may hold invalid UTF-8 bytes, which never match
// a character class but do not stop matches after them. A Regex is immutable once built and may
// be used from several threads at once; share it as std::shared_ptr<const Regex>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace base {

class LinearRegex;

class Regex {
 public:
  struct Options {
    // Off: letters match regardless of case (Unicode simple case folding).
    bool case_sensitive = false;
    // Memory for the compiled program and its cached DFA states. When a search exhausts the DFA
    // budget the engine falls back to a slower matcher rather than failing.
    int64_t max_mem = 64 << 20;
    // Off: linear() is nullptr, so a caller that hands slow stretches to the linear matcher stays
    // with RE2 throughout (the reference it is compared with).
    bool linear_matcher = true;
  };

  explicit Regex(std::string_view pattern) : Regex(pattern, Options()) {}
  Regex(std::string_view pattern, const Options& options);
  ~Regex();
  // Owns a compiled program that may hold megabytes of cached states: share it, don't copy it.
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // False when the pattern did not compile; FindNext then never matches.
  bool ok() const;
  // Why the pattern did not compile (RE2's text, e.g. "missing ): (a"); empty when ok().
  const std::string& error() const { return error_; }
  const std::string& pattern() const { return pattern_; }

  // Finds the leftmost match that starts at or after byte `start_offset` of text[0, length).
  // On a match sets `*match_start` (an offset into text) and `*match_length` (possibly 0 for a
  // pattern that matches the empty string) and returns true. Context before `start_offset` is
  // seen by anchors such as \b and ^ (multi-line mode is off: ^ is the start of the text).
  // Returns false when there is no match, when start_offset > length, or when !ok().
  bool FindNext(const char* text, size_t length, size_t start_offset, size_t* match_start,
                size_t* match_length) const;
  // As FindNext, but the match must also end at or before `end_offset` (<= length), while the
  // bytes after it still count as context for \b and $. Lets a caller search a long text window
  // by window without treating a window's end as the end of the text. False when
  // start_offset > end_offset or end_offset > length.
  bool FindNextWithin(const char* text, size_t length, size_t start_offset, size_t end_offset,
                      size_t* match_start, size_t* match_length) const;
  // True when a match starts exactly at `start_offset` and ends by `end_offset` (<= length);
  // context as for FindNextWithin. Without `match_length` nothing is measured, which is cheaper;
  // with it, the length of the match found there (the one FindNextWithin would give).
  bool MatchesAt(const char* text, size_t length, size_t start_offset, size_t end_offset,
                 size_t* match_length = nullptr) const;
  // Bytes that every match begins with, as far as the engine can tell; empty when it cannot say
  // (for example when the pattern can match the empty string). A caller may find candidate starts
  // with a faster literal search and confirm each with MatchesAt.
  const std::string& required_prefix() const { return required_prefix_; }
  // The same pattern for the linear matcher (linear_regex.h), built on first use; nullptr when
  // !ok() or without Options::linear_matcher (every pattern RE2 accepts has one; see
  // regex_program.h for the one bound on its size). Lives as long as this Regex.
  const LinearRegex* linear() const;

 private:
  const std::string pattern_;
  std::unique_ptr<re2::RE2> re_;
  std::string error_;
  std::string required_prefix_;
  const bool case_sensitive_;
  const bool linear_matcher_;
  mutable std::once_flag linear_once_;
  mutable std::unique_ptr<LinearRegex> linear_;
};

}  // namespace base
