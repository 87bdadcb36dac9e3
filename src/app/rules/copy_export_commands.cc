// The copy and export command table.
#include "app/rules/copy_export_commands.h"

namespace app {

using core::TVFormat;
using core::TVTextFormat;
using enum CommandId;
using enum CopyExportAction;
using enum CopyExportTarget;

// The array size must equal the number of rows: more rows do not compile, and fewer leave
// value-initialised routes at the end whose Id is CommandId's first value, kFileMacMi. Each
// command id appears in one row only, so the lookup below finds at most one route per id.
const std::array<CopyExportRoute, 18> kCopyExportRoutes = {{
    // File > Export Data As: the whole document.
    {kFileExportDataAsJsonMi, kExport, kRoot, TVFormat::vfJSON, TVTextFormat::vtfSimple},
    {kFileExportDataAsMinifiedMi, kExport, kRoot, TVFormat::vfJSON, TVTextFormat::vtfMinified},
    {kFileExportDataAsFormattedMi, kExport, kRoot, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
    {kFileExportDataAsMinifiedXmlMi, kExport, kRoot, TVFormat::vfXML, TVTextFormat::vtfMinified},
    {kFileExportDataAsFormattedXmlMi, kExport, kRoot, TVFormat::vfXML,
     TVTextFormat::vtfFormatted},
    {kFileExportDataAsCsvMi, kExport, kRoot, TVFormat::vfCSV, TVTextFormat::vtfSimple},
    // File > Export Selection As: the focused node.
    {kFileExportSelectionAsJsonMi, kExport, kFocused, TVFormat::vfJSON, TVTextFormat::vtfSimple},
    {kFileExportSelectionAsMinifiedMi, kExport, kFocused, TVFormat::vfJSON,
     TVTextFormat::vtfMinified},
    {kFileExportSelectionAsFormattedMi, kExport, kFocused, TVFormat::vfJSON,
     TVTextFormat::vtfFormatted},
    {kFileExportSelectionAsMinifiedXmlMi, kExport, kFocused, TVFormat::vfXML,
     TVTextFormat::vtfMinified},
    {kFileExportSelectionAsFormattedXmlMi, kExport, kFocused, TVFormat::vfXML,
     TVTextFormat::vtfFormatted},
    {kFileExportSelectionAsCsvMi, kExport, kFocused, TVFormat::vfCSV, TVTextFormat::vtfSimple},
    // Edit > Copy Data: the whole document onto the clipboard.
    {kEditCopyDataMi, kCopy, kRoot, TVFormat::vfJSON, TVTextFormat::vtfSimple},
    {kEditCopyDataAsMinifiedMi, kCopy, kRoot, TVFormat::vfJSON, TVTextFormat::vtfMinified},
    {kEditCopyDataAsFormattedMi, kCopy, kRoot, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
    // Edit > Copy Selection Value: the focused node onto the clipboard.
    {kEditCopySelectionValueMi, kCopy, kFocused, TVFormat::vfJSON, TVTextFormat::vtfSimple},
    {kEditCopySelectionValueAsMinifiedMi, kCopy, kFocused, TVFormat::vfJSON,
     TVTextFormat::vtfMinified},
    {kEditCopySelectionValueAsFormattedMi, kCopy, kFocused, TVFormat::vfJSON,
     TVTextFormat::vtfFormatted},
}};

const CopyExportRoute* CopyExportRouteOf(CommandId id) {
  // A linear scan over the 18 rows; the pointer points into the static table, so it stays valid
  // for the program's life. Ids without a row, such as menus, separators, Copy Selection Name and
  // Copy Selection Path, give nullptr.
  for (const CopyExportRoute& route : kCopyExportRoutes) {
    if (route.Id == id) return &route;
  }
  return nullptr;
}

}  // namespace app
