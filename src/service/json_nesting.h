// How deeply a JSON text nests, measured without parsing it. The service copies the data file's
// answers and embeds the reports' data into the reports file, whose readers recurse once per
// level; both are kept to a modest depth.
#pragma once

#include <string_view>

namespace service {

// The deepest nesting the service takes in the data file and embeds from a report.
inline constexpr int kMaxJsonDepth = 64;

// Nesting depth of a JSON text: the most brackets open at once, outside strings. Any text is
// measured (for an invalid one the figure is only a bound); linear, no recursion.
int JsonNestingDepth(std::string_view text);

}  // namespace service
