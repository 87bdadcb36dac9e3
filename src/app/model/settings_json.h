// Config.json text of a settings object, both ways.
//
// Written form: one JSON object, one member per line, nested members indented by one TAB per
// level, "key": value with one blank after the colon, LF line ends and a final LF. Texts are
// JSON strings (only '"', '\\' and control bytes escaped, other bytes as they are), integers and
// colours decimal numbers, booleans true/false, enumerations their name as a string, a list an
// array with one item per line ("[]" when empty), a kept int (KeptIntValue) holding another value
// that value's text as the file held it. Members come in the order VisitMembers names them.
//
// Reading is tolerant, since people edit the file by hand: // and /* */ comments, a UTF-8
// byte-order mark, trailing or missing commas, single-quoted strings, bare member names and '='
// for ':' are accepted; member names match without regard to ASCII case; a member the object
// does not have, or a value of a type its member cannot take (a fraction or an out-of-range
// number for an int, an unknown enumeration name, ...), is skipped and leaves the member as it
// was, except that a kept int takes any value (see KeptIntValue); a number or a boolean may be
// given as a JSON string; members are applied in file order, each as soon as it is read, so on an
// error the members before it stay applied.
#pragma once

#include <string>
#include <string_view>

#include "app/model/settings_visitor.h"

namespace app {

// The text of `object`'s members in the written form. The object is not changed. `expected_size`
// (the size of the text written last time, say) is room made up front.
std::string WriteSettingsJson(SettingsObject& object, size_t expected_size = 0);

// The bytes `text` takes as a JSON string in the written form, quotes and escapes included.
size_t WrittenTextSize(std::string_view text);

// Applies the members of the JSON object in `text` to `object`. Returns false when the text is
// not one well-formed (by the tolerant rules) object with nothing but blanks and comments after
// it; the members read before the fault stay applied. Never throws on bad text.
bool ReadSettingsJson(std::string_view text, SettingsObject& object);

}  // namespace app
