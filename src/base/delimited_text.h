// A list of texts as one comma-delimited text, the form in which a later launch of the program
// hands its command line to the running one.
//
// Joining: items are joined by "," with nothing around it; an item holding a byte from 0x00 to
// 0x20, a double quote or a comma is written between double quotes with each double quote inside
// doubled; any other item, bytes from 0x80 up included, is written unchanged. No items give the
// empty text; exactly one empty item gives two double quotes.
//
// Splitting reads that form back and is lenient with any other text: blanks and control bytes
// around an item are skipped; an item starting with a double quote runs to the next double quote
// that is not doubled (or to the end), doubled quotes made single; any other item runs to the
// next comma or the next byte from 0x00 to 0x20; a comma separates items, so a comma at the end
// leaves one empty item after it. Split(Join(items)) == items for every list.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

std::string JoinDelimited(const std::vector<std::string>& items);
std::vector<std::string> SplitDelimited(std::string_view text);

}  // namespace base
