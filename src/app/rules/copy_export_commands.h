// The main window's copy and export commands as one table: which menu item copies or exports
// which node in which format and layout. The window dispatches every one of them through this
// table to the provider's CopyToClipboard or ExportToFile; the provider asks for a file name,
// writes and reports failures itself.
#pragma once

#include <array>
#include <string_view>

#include "core/types.h"

namespace app {

enum class TCopyExportAction { ceaCopy, ceaExport };
// The root stands for the whole document; the focused node is the selection.
enum class TCopyExportTarget { cetRoot, cetFocused };

struct TCopyExportCommand {
  std::string_view Item;     // menu item name
  std::string_view Handler;  // the handler's name, as logs and tests know it
  TCopyExportAction Action;
  TCopyExportTarget Target;
  core::TVFormat Format;
  core::TVTextFormat TextFormat;
};

extern const std::array<TCopyExportCommand, 18> kCopyExportCommands;

// The row of menu item `item`; nullptr when it is not a copy or export command.
const TCopyExportCommand* FindCopyExportCommand(std::string_view item);

}  // namespace app
