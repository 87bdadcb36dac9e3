// The main window's command table: one row per entry of its menu bar, in menu order and in the
// order of CommandId, with the entry's name, caption, UI text, shortcut, visibility and handler.
// The menu bar is built from it, menu items are found by id through it, and every command runs
// through it (TMainForm::RunCommand), so a command behaves the same from the menu, its shortcut
// or a test. Which commands are enabled is not the table's: rules/menu_state.h decides it.
//
// The copy and export commands have no handler of their own here: their row in
// rules/copy_export_commands.h routes them, by the same id, through TMainForm::RunCopyExport.
#pragma once

#include <optional>
#include <span>

#include "app/model/translation_tools.h"
#include "app/rules/command_id.h"
#include "widgets/shortcut.h"

namespace app {

class TMainForm;

enum class CommandKind { kMenu, kItem, kSeparator };

// A row names only what differs from the defaults below.
struct Command {
  CommandId Id;
  const char* Name;       // the item's name, e.g. "FileOpenMi": the id without its `k`
  CommandKind Kind = CommandKind::kItem;
  int Level = 1;             // 0 the menu bar, 1 a menu's items, 2 a submenu's items
  const char* Caption = "";  // the caption before InitUI, and TextOr's default
  // The UI text the caption comes from (InitUI); none for a caption that stays as written.
  std::optional<UIText> Text;
  bool CaptionByState = false;  // the Hide/Show items: their caption follows the bar's state
  widgets::ShortCut ShortCut{};
  bool Hidden = false;  // never shown (or, for Update Available, not until an update is known)
  // Null for menus, separators, routed copy and export commands, Open Recent (its items are the
  // recent list's) and the font-size items, which are never shown.
  void (TMainForm::*Handler)() = nullptr;
};

// The table, in menu order; row i has the id i.
std::span<const Command> CommandTable();
const Command& CommandOf(CommandId id);

}  // namespace app
