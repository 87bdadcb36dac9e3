// CSV out of the lenient JSON of a document, with one column per leaf key path that the
// statistics walk collected.
//
// A key path is the path of the enclosing object followed by the member's raw name (escapes as
// written); a container's children get its key followed by `.`; an array item adds an empty step
// (`d..e` is member e of an object in array d) and the scalar items of an array share the array's
// own key. The header row holds every key path as a JSON string, in column order. Data rows hold
// the raw JSON text of each scalar (strings with their quotes and escapes) or nothing.
//
// Rows: every scalar of a record reaches the CSV, and the rows an array makes carry the record's
// other cells. A record is a top-level object or an object item of an array. Its cells are the
// scalars reached from it through objects, wherever they stand (before, between or after its
// arrays); once they are all known, each array it holds writes its rows: a scalar item one row, an
// object item the rows of that item as a record (inside the outer one, so the outer cells repeat),
// an array item the rows of its own items. A record whose arrays wrote no row writes one row when
// it holds a cell of its own. A top-level array writes the rows of its items; a top-level scalar
// has no key path and gives no row; nothing writes a row without a cell (an empty `[]` or `{}`
// writes none). Rows end with CR LF.
//
// Cells stay as written unless RFC 4180 would not read them back as one field: a cell with a `"`
// that does not just enclose it, a raw line break, or a `,` outside a JSON string is written in
// double quotes with its quotes doubled.
#pragma once

#include <string_view>

#include "base/ordered_dictionary.h"
#include "core/export_result.h"
#include "core/text_writer.h"

namespace core {

// Writes the header and the rows for every top-level document that starts inside `text` to
// `writer`. The text is only read: it may be the document buffer itself or a span inside it (the
// memory must be NUL-terminated at or after the view's end). `prefix` is the key path prefix of the exported value: empty for the
// whole document, else the value's own key followed by `.`. `key_paths` maps key paths to column
// indexes; it must not change during the call (call it after the statistics thread has ended).
// Stops with kMissingKeyPath (message "Problem in CSV export: " and the key) at the first scalar
// whose key path is not a column, with kMalformed at a member without a name or a value that
// cannot be read, with kTooDeep past 501 nested containers, and with kWriteFailed when the writer
// fails; what was written before stays written.
ExportResult WriteCsv(TTextWriter& writer, std::string_view prefix,
                      const base::OrderedDictionary& key_paths, std::string_view text);

}  // namespace core
