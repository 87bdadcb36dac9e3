// The copy and export command table.
#include "app/rules/copy_export_commands.h"

namespace app {

using core::TVFormat;
using core::TVTextFormat;
using enum TCopyExportAction;
using enum TCopyExportTarget;

const std::array<TCopyExportCommand, 18> kCopyExportCommands = {{
    // File > Export Data As: the whole document.
    {"FileExportDataAsJsonMi", "FileExportDataAsJsonMiClick", ceaExport, cetRoot,
     TVFormat::vfJSON, TVTextFormat::vtfSimple},
    {"FileExportDataAsMinifiedMi", "FileExportDataAsMinifiedMiClick", ceaExport, cetRoot,
     TVFormat::vfJSON, TVTextFormat::vtfMinified},
    {"FileExportDataAsFormattedMi", "FileExportDataAsFormattedMiClick", ceaExport, cetRoot,
     TVFormat::vfJSON, TVTextFormat::vtfFormatted},
    {"FileExportDataAsMinifiedXmlMi", "FileExportDataAsMinifiedXmlMiClick", ceaExport, cetRoot,
     TVFormat::vfXML, TVTextFormat::vtfMinified},
    {"FileExportDataAsFormattedXmlMi", "FileExportDataAsFormattedXmlMiClick", ceaExport, cetRoot,
     TVFormat::vfXML, TVTextFormat::vtfFormatted},
    {"FileExportDataAsCsvMi", "FileExportDataAsCsvMiClick", ceaExport, cetRoot, TVFormat::vfCSV,
     TVTextFormat::vtfSimple},
    // File > Export Selection As: the focused node.
    {"FileExportSelectionAsJsonMi", "FileExportSelectionAsJsonMiClick", ceaExport, cetFocused,
     TVFormat::vfJSON, TVTextFormat::vtfSimple},
    {"FileExportSelectionAsMinifiedMi", "FileExportSelectionAsMinifiedMiClick", ceaExport,
     cetFocused, TVFormat::vfJSON, TVTextFormat::vtfMinified},
    {"FileExportSelectionAsFormattedMi", "FileExportSelectionAsFormattedMiClick", ceaExport,
     cetFocused, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
    {"FileExportSelectionAsMinifiedXmlMi", "FileExportSelectionAsMinifiedXmlMiClick", ceaExport,
     cetFocused, TVFormat::vfXML, TVTextFormat::vtfMinified},
    {"FileExportSelectionAsFormattedXmlMi", "FileExportSelectionAsFormattedXmlMiClick",
     ceaExport, cetFocused, TVFormat::vfXML, TVTextFormat::vtfFormatted},
    {"FileExportSelectionAsCsvMi", "FileExportSelectionAsCsvMiClick", ceaExport, cetFocused,
     TVFormat::vfCSV, TVTextFormat::vtfSimple},
    // Edit > Copy Data: the whole document onto the clipboard.
    {"EditCopyDataMi", "EditCopyDataMiClick", ceaCopy, cetRoot, TVFormat::vfJSON,
     TVTextFormat::vtfSimple},
    {"EditCopyDataAsMinifiedMi", "EditCopyDataAsMinifiedMiClick", ceaCopy, cetRoot,
     TVFormat::vfJSON, TVTextFormat::vtfMinified},
    {"EditCopyDataAsFormattedMi", "EditCopyDataAsFormattedMiClick", ceaCopy, cetRoot,
     TVFormat::vfJSON, TVTextFormat::vtfFormatted},
    // Edit > Copy Selection Value: the focused node onto the clipboard.
    {"EditCopySelectionValueMi", "EditCopySelectionValueMiClick", ceaCopy, cetFocused,
     TVFormat::vfJSON, TVTextFormat::vtfSimple},
    {"EditCopySelectionValueAsMinifiedMi", "EditCopySelectionValueAsMinifiedMiClick", ceaCopy,
     cetFocused, TVFormat::vfJSON, TVTextFormat::vtfMinified},
    {"EditCopySelectionValueAsFormattedMi", "EditCopySelectionValueAsFormattedMiClick", ceaCopy,
     cetFocused, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
}};

const TCopyExportCommand* FindCopyExportCommand(std::string_view item) {
  for (const TCopyExportCommand& command : kCopyExportCommands) {
    if (command.Item == item) return &command;
  }
  return nullptr;
}

}  // namespace app
