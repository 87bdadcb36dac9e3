// RE2 set up the way the search needs it: UTF-8, no capture groups (only the whole match is
// wanted, which keeps RE2 on its DFA paths), and quiet, because a lower layer never prints.
#include "base/regex.h"

#include <re2/re2.h>

#include "base/linear_regex.h"

namespace base {
namespace {

// How many leading bytes of the possible matches are examined for a common prefix.
constexpr int kPrefixProbeLength = 32;

}  // namespace

Regex::Regex(std::string_view pattern, const Options& options)
    : pattern_(pattern),
      case_sensitive_(options.case_sensitive),
      linear_matcher_(options.linear_matcher) {
  RE2::Options re2_options;
  re2_options.set_encoding(RE2::Options::EncodingUTF8);
  re2_options.set_case_sensitive(options.case_sensitive);
  re2_options.set_max_mem(options.max_mem);
  re2_options.set_never_capture(true);
  re2_options.set_log_errors(false);
  re_ = std::make_unique<RE2>(re2::StringPiece(pattern_.data(), pattern_.size()), re2_options);
  if (!re_->ok()) {
    error_ = re_->error();
    return;
  }
  // Every anchored match lies between min and max, so it starts with their common prefix.
  std::string min, max;
  if (re_->PossibleMatchRange(&min, &max, kPrefixProbeLength)) {
    size_t common = 0;
    while (common < min.size() && common < max.size() && min[common] == max[common]) ++common;
    required_prefix_ = min.substr(0, common);
  }
}

Regex::~Regex() = default;

bool Regex::MatchesAt(const char* text, size_t length, size_t start_offset, size_t end_offset,
                      size_t* match_length) const {
  if (!re_->ok() || start_offset > end_offset || end_offset > length) return false;
  re2::StringPiece match;
  if (!re_->Match(re2::StringPiece(text, length), start_offset, end_offset, RE2::ANCHOR_START,
                  match_length ? &match : nullptr, match_length ? 1 : 0)) {
    return false;
  }
  if (match_length) *match_length = match.size();
  return true;
}

bool Regex::ok() const { return re_->ok(); }

const LinearRegex* Regex::linear() const {
  std::call_once(linear_once_, [this] {
    if (!re_->ok() || !linear_matcher_) return;
    auto linear = std::make_unique<LinearRegex>(pattern_, case_sensitive_);
    if (linear->ok()) linear_ = std::move(linear);
  });
  return linear_.get();
}

bool Regex::FindNext(const char* text, size_t length, size_t start_offset, size_t* match_start,
                     size_t* match_length) const {
  return FindNextWithin(text, length, start_offset, length, match_start, match_length);
}

bool Regex::FindNextWithin(const char* text, size_t length, size_t start_offset,
                           size_t end_offset, size_t* match_start, size_t* match_length) const {
  if (!re_->ok() || start_offset > end_offset || end_offset > length) return false;
  re2::StringPiece whole(text, length);
  re2::StringPiece match;
  if (!re_->Match(whole, start_offset, end_offset, RE2::UNANCHORED, &match, 1)) return false;
  *match_start = static_cast<size_t>(match.data() - text);
  *match_length = match.size();
  return true;
}

}  // namespace base
