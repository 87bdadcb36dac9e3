// XML out of the lenient JSON of a document or of one value, minified or formatted.
//
// There is no root element and no declaration (the caller writes `<?xml ...?>` first). An object
// gives one element per member, named after the decoded member name (XML-escaped, not otherwise
// made into a valid XML name); an array gives elements named 0, 1, 2 ..., except that the items
// of an array that is a member value become repeated elements named after the member, with no
// element around them; empty arrays and objects give no element. A string is its decoded text
// (a leading U+FFF0 or U+FFF1 left out), null is the text "null", numbers, booleans, call forms
// and regular-expression literals are their text as written.
//
// Formatted output ends every element with CR LF and indents with TABs: an object or array that
// is the content of an element starts on a new line one TAB deeper (an empty object still breaks
// the line) and the element's closing tag then stands on a line of its own at the opening tag's
// indentation. The first value of a document starts without a line break, so `{"a":1}` gives
// `<a>1</a>` CR LF.
//
// Several top-level documents follow each other directly, except that CR LF sets a scalar document
// apart from its neighbours.
#pragma once

#include <string_view>

#include "core/export_result.h"
#include "core/text_writer.h"

namespace core {

// Write every top-level document that starts inside `text` to `writer`. The text is only read
// (escapes are decoded in a scratch copy), so it may be the document buffer itself or a node's
// span inside it: the memory must be NUL-terminated at or after the view's end, and a value that
// starts inside the view is read to its end. Stop at the first value they cannot read
// (kMalformed), at the 502nd nested container (kTooDeep) or when the writer fails
// (kWriteFailed); what was written before stays written. writer.XmlLevel and
// writer.XmlValueCount are 0 after every document.
ExportResult WriteXmlMinifiedDocuments(TTextWriter& writer, std::string_view text);
ExportResult WriteXmlFormattedDocuments(TTextWriter& writer, std::string_view text);

}  // namespace core
