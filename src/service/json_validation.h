// Strict JSON validation without building anything: a usage report's data is megabytes of JSON
// that the service stores as it came, so it is only checked, in one pass with no allocation per
// token.
#pragma once

#include <string_view>

namespace service {

// True when `text` is one JSON value (RFC 8259), blanks around it allowed, nested at most
// `max_depth` levels, its strings valid UTF-8 whose \u escapes pair their surrogates (what a
// strict reader such as nlohmann's takes, but for numbers too large for a double, which it
// refuses and this accepts). Linear, no recursion.
bool IsJsonText(std::string_view text, int max_depth);

}  // namespace service
