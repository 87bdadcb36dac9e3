// Minified and formatted JSON out of the lenient JSON of a document or of one value.
//
// Layout: minified output has no blank outside strings; formatted output breaks lines with CR LF
// and indents one TAB per level (TTextWriter::AddLineBreakAndIndent): an array starts on a line
// of its own (so a document that is an array starts with CR LF, and an array that is a member
// value follows the name's ": " on the next line), `{` stays on its line, every item and member
// starts a line one TAB deeper, closing brackets stand on their own line, `[]` stays empty and
// an empty object is `{`, CR LF, its level + 1 TABs, `}`. Members are separated by `,` only.
//
// The output is always JSON: member names are decoded and escaped again; string values keep
// their escapes as written, except that raw control bytes are escaped and an escape JSON does not
// know is written as what the reader decodes it to; single-quoted strings, call forms such as
// `new Date(1)`, regular-expression literals and number runs that are no JSON number (`0123`,
// `1.2.3`) become JSON strings of their text. Comments and extra commas are dropped, a missing
// comma is supplied.
//
// Several top-level documents (JSON Lines, or files loaded together) are set apart by one line
// break: a line feed in minified output, so that minified JSON Lines are JSON Lines again; the
// layout's CR LF in formatted output, where a document that is a non-empty array starts with that
// line break already. A single document is written with no line break before or after it.
#pragma once

#include <string_view>

#include "core/export_result.h"
#include "core/text_writer.h"

namespace core {

// Writes every top-level document that starts inside `text` to `writer`. The text is only read
// (escapes are decoded in a scratch copy), so it may be the document buffer itself or a node's
// span inside it: the memory must be NUL-terminated at or after the view's end, and a value that
// starts inside the view is read to its end. Stops at the first value it cannot read
// (kMalformed), at the 502nd nested container (kTooDeep) or when the writer fails
// (kWriteFailed); what was written before stays written. Leaves writer.IndentLevel as it found
// it. A text of blanks and comments writes nothing.
ExportResult ReformatJsonDocuments(TTextWriter& writer, std::string_view text, bool formatted);

}  // namespace core
