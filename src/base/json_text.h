// JSON text for what the program sends and stores (the timing log, the usage report): strings
// escaped so that the result is valid JSON whatever bytes went in.
//
// Any thread; no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Appends `text` as a JSON string: '"' and the backslash escaped, control bytes as \n, \t, ... or
// \u00xx, valid UTF-8 copied, and every byte that is not part of a valid UTF-8 sequence written
// as \ufffd, so the output is always valid JSON.
void AppendJsonString(std::string& out, std::string_view text);

// Length of the valid UTF-8 sequence starting at text[i] (1 to 4), or 0 when none starts there
// (no overlong forms, no surrogates, nothing above U+10FFFF). `i` must be below text.size().
size_t Utf8SequenceLength(std::string_view text, size_t i);

// True when all of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace base
