// The file name an export proposes in its save dialog, and the dialog's filter.
//
// The name is made from the document's first name, the exported node's path and the text format:
// data.json exporting $.items[3] as formatted XML proposes "data - $.items[3] - Formatted.xml";
// the whole document as simple JSON proposes "data.json". It must always be a usable file name,
// whatever the member names hold: path separators (/ and \) and control bytes become "_", and the
// name is cut to the file system's limit of 255 bytes on a UTF-8 character boundary, extension
// kept. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/types.h"

namespace core {

// The save dialog's filter; its entries are numbered 1 (JSON), 2 (XML), 3 (CSV).
inline constexpr std::string_view kExportFilter = "JSON|*.json|XML|*.xml|CSV|*.csv";
// The longest file name (without folder) the file systems take, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;

// The filter entry of `format` (1 JSON, 2 XML, 3 CSV); 0 for vfNone and vfUnknown.
int ExportFilterIndex(TVFormat format);
// ".json", ".xml", ".csv"; empty for vfNone and vfUnknown.
std::string_view ExportExtension(TVFormat format);

// `document_name` is the first of the document's names as it was given (a path, a folder, or a
// clipboard document's display name): its folder and its last two extensions are dropped
// (report.json gives report, a.b.json gives a; a leading dot does not start an extension). Then
// " - " and `node_path` when it is not empty (the node is not the root), " - Minified" or
// " - Formatted" for those text formats, and the format's extension. Empty for vfNone and
// vfUnknown.
std::string ProposedExportFileName(std::string_view document_name, std::string_view node_path,
                                   TVFormat format, TVTextFormat text_format);

}  // namespace core
