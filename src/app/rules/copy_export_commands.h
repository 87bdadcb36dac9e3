// The main window's copy and export commands as one table: which command copies or exports which
// node in which format and layout. The window runs every one of them through this table, by the
// command's id, to the provider's CopyToClipboard or ExportToFile; the provider asks for a file
// name, writes and reports failures itself.
#pragma once

#include <array>

#include "app/rules/command_id.h"
#include "core/types.h"

namespace app {

enum class CopyExportAction { kCopy, kExport };
// The root stands for the whole document; the focused node is the selection.
enum class CopyExportTarget { kRoot, kFocused };

struct CopyExportRoute {
  CommandId Id;
  CopyExportAction Action;
  CopyExportTarget Target;
  core::TVFormat Format;  // vfJSON: the document's own format (the provider's)
  core::TVTextFormat TextFormat;
};

extern const std::array<CopyExportRoute, 18> kCopyExportRoutes;

// The route of command `id`; nullptr when it is not a copy or export command.
const CopyExportRoute* CopyExportRouteOf(CommandId id);

}  // namespace app
