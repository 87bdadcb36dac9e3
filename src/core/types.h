// Enumerations shared by the document core, the tree control and the shell.
#pragma once

#include <cstdint>

namespace core {

// Document and export format; indexes the class registry and selects the export writer.
enum class TVFormat { vfNone, vfUnknown, vfJSON, vfXML, vfCSV };

// Text layout of a copy or an export.
enum class TVTextFormat { vtfSimple, vtfMinified, vtfFormatted };

// Error kinds a view reports to its window.
enum class TVViewErrorType {
  vveNone,
  vveFileNotValid,
  vvePasteFromClipboard,
  vveFilesReadError,
  vveNoFilesError,
  vveCopyToClipBoard,
  vveExportToFile,
};

// What a load reads.
enum class TVFileKind { vfkFile, vfkClipboard, vfkDirectory };

// How the tree draws its rows.
enum class TVViewMode { vvmSimple, vvmSimpleColored, vvmNameValue };

// Search options, a bit set in 32 bits.
using TVStringFinderOptions = uint32_t;
inline constexpr TVStringFinderOptions vsfoCaseSensitive = 1;
inline constexpr TVStringFinderOptions vsfoRegex = 2;
inline constexpr TVStringFinderOptions vsfoWholeWord = 4;
inline constexpr TVStringFinderOptions vsfoPath = 8;

}  // namespace core
