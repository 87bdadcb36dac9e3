// The Unicode classes that RE2 names in \p{...} and \P{...}, as code point ranges, for the
// linear matcher (regex_program.h), which must match exactly the characters RE2 matches.
//
// RE2 names the general categories by their one- or two-letter abbreviations (L, Lu, Nd, ...;
// no Cn or LC), the scripts by their long names with underscores (Greek, Old_Italic, ...) and all
// code points by Any. The ranges come from GLib's tables (g_unichar_type, g_unichar_get_script),
// which on this platform hold the same Unicode version as RE2's; a one-letter category holds its
// two-letter ones, so C is Cc, Cf, Co and Cs, without the unassigned code points.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace base {

struct CodePointRange {
  uint32_t lo;
  uint32_t hi;
};

// The ranges of the class RE2 calls `name` (case-sensitive, as RE2 spells it: "Lu", "Greek",
// "Any"), sorted, disjoint and not adjacent; nullptr when RE2 knows no such name. The tables are
// built once, on first use, from any thread, and live as long as the program.
const std::vector<CodePointRange>* UnicodeGroup(std::string_view name);

// Every name UnicodeGroup knows, in no particular order.
std::vector<std::string_view> UnicodeGroupNames();

}  // namespace base
