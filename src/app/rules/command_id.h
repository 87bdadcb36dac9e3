// The ids of the main window's menu bar: one per entry of its command table, in menu order
// (a menu, then its items; a submenu's items follow their submenu item). Menus and separators
// have ids too, since the window shows, hides and enables them by id. Each value is the item's
// name with a `k` in front, so a search for the name finds both.
//
// The table (app/command_table.h) gives every id its name, caption, shortcut and handler; the
// rules that decide about items (menu_state.h, copy_export_commands.h) name them by these ids.
#pragma once

#include <cstddef>

namespace app {

enum class CommandId {
  kFileMacMi,
  kFileMacAboutMi,
  kFileMacCheckForUpdateMi,
  kFileMacSepMi,
  kFileMacPreferenceMi,

  kFileMi,
  kFileNewWindowMi,
  kFileOpenMi,
  kFileOpenDirectoryMi,
  kFileOpenURLMi,
  kFileOpenFromClipboardMI,
  kFileOpenRecentMi,
  kMenuItem13,
  kFileExportDataAsMi,
  kFileExportDataAsJsonMi,
  kFileExportDataAsMinifiedMi,
  kFileExportDataAsFormattedMi,
  kSepMi3,
  kFileExportDataAsMinifiedXmlMi,
  kFileExportDataAsFormattedXmlMi,
  kSepMi4,
  kFileExportDataAsCsvMi,
  kFileExportSelectionAsMi,
  kFileExportSelectionAsJsonMi,
  kFileExportSelectionAsMinifiedMi,
  kFileExportSelectionAsFormattedMi,
  kSepMi1,
  kFileExportSelectionAsMinifiedXmlMi,
  kFileExportSelectionAsFormattedXmlMi,
  kSepMi2,
  kFileExportSelectionAsCsvMi,
  kFileCloseSepMi,
  kFileCloseMi,

  kEditMi,
  kEditFindMi,
  kEditFindNextMi,
  kEditFindPrevMi,
  kEditFindSepMi,
  kEditCopyDataMi,
  kEditCopyDataAsMi,
  kEditCopyDataAsMinifiedMi,
  kEditCopyDataAsFormattedMi,
  kEditCopyDataSepMi,
  kEditCopySelectionNameMi,
  kEditCopySelectionValueMi,
  kEditCopySelectionValueAsMi,
  kEditCopySelectionValueAsMinifiedMi,
  kEditCopySelectionValueAsFormattedMi,
  kSeparator1,
  kEditCopySelectionPathMI,
  kEditCopySelectionSepMi,
  kEditPreferenceMi,

  kViewMi,
  kViewEncreaseFontSizeMi,
  kViewDecreaseFontSizeMi,
  kViewDefaultFontSizeMi,
  kMenuItem53,
  kViewShowHideStatusBarMi,
  kViewShowHideNodePathMi,
  kMenuItem58,
  kViewRefreshDataMi,
  kSeparator2,
  kViewExpandAllMi,
  kViewExpandNextLevelMi,
  kMenuItem59,
  kViewCollapseAllMi,
  kViewCollapseCurrentLevelMi,

  kHelpMi,
  kHelpCheckForUpdateMi,
  kHelpUpdateAvailableMi,
  kHelpReleaseNotesMi,
  kHelpContactSupportMi,
  kHelpTwitterMi,
  kMenuItem63,
  kHelpLegalMi,
  kHelpAboutMi,
};

// The number of ids; they run from 0 up to it, in the order above.
inline constexpr size_t kCommandCount = static_cast<size_t>(CommandId::kHelpAboutMi) + 1;

}  // namespace app
