// The lines of a value's tooltip: the start of the text laid out in a box that the screen can
// show. A container of a large document holds megabytes of JSON without a line break, or
// hundreds of thousands of short lines; either would make a tooltip window far taller or wider
// than any monitor, and laying all of it out would stall the main loop.
//
// The text's own line breaks are kept (CR LF and a lone CR count as one break), a tab shows as
// four blanks, and a line wider than the box is broken between tokens: after a blank, a comma or
// a colon, so a number or a word is never split unless it alone is wider than the box. Blanks at
// such a break are dropped. The text stops at the box's last line with "...".
//
// Widths come from the caller (pixels, Pango units, or one per character in tests), so this
// stays headless. Pure; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace core {

struct TooltipBox {
  int max_width = 0;  // widest line, in the units of the advance function; at least one character
  int max_lines = 1;  // at least 1
};

// The advance width of one character (a Unicode code point; an invalid UTF-8 byte comes as '?').
using CharAdvance = std::function<int(char32_t)>;

// `text` laid out in `box` as described above, lines joined by '\n'. Reads `text` only up to
// the first character that no longer fits, so the work follows the box, not the text: a text of
// any size costs at most about max_lines x max_width characters. Invalid UTF-8 bytes are passed
// through (one character each) for the caller to replace.
std::string LayOutTooltip(std::string_view text, const TooltipBox& box, const CharAdvance& advance);

}  // namespace core
