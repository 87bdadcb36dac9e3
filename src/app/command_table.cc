// The main window's command table (see command_table.h).
#include "app/command_table.h"

#include <gdk/gdkkeysyms.h>

#include "app/main_form.h"

namespace app {
namespace {

using namespace vantrelviewertranslationtools;
using widgets::ShortCut;
using widgets::ssAlt;
using widgets::ssCtrl;
using widgets::ssShift;
using K = CommandKind;
using enum CommandId;

constexpr ShortCut kNone{};
constexpr ShortCut Key(guint key, widgets::ShiftState shift = 0) { return {key, shift}; }

// Rows: id (and from it the name), kind, level, caption (form resource / default), has UI text,
// UI text, caption by state, shortcut, hidden, disabled, handler.
#define ROW(kind, level, name, caption, has_text, text, by_state, shortcut, hidden, disabled, \
            handler)                                                                         \
  {k##name, kind, level, #name, caption, has_text, text, by_state, shortcut, hidden, disabled, handler}
#define MENU(level, name, caption, text) \
  ROW(K::kMenu, level, name, caption, true, text, false, kNone, false, false, nullptr)
#define MENU_PLAIN(level, name, caption) \
  ROW(K::kMenu, level, name, caption, false, MainFormCaption2Str, false, kNone, false, false, nullptr)
#define ITEM(level, name, caption, text, shortcut, handler) \
  ROW(K::kItem, level, name, caption, true, text, false, shortcut, false, false, handler)
#define ITEM_PLAIN(level, name, caption, shortcut, handler) \
  ROW(K::kItem, level, name, caption, false, MainFormCaption2Str, false, shortcut, false, false, handler)
// A copy or export command: routed by its id (copy_export_commands.h).
#define ROUTED(level, name, caption, text, shortcut) \
  ROW(K::kItem, level, name, caption, true, text, false, shortcut, false, false, nullptr)
#define SEPARATOR(level, name) \
  ROW(K::kSeparator, level, name, "-", false, MainFormCaption2Str, false, kNone, false, false, nullptr)
#define HIDDEN_SEPARATOR(level, name) \
  ROW(K::kSeparator, level, name, "-", false, MainFormCaption2Str, false, kNone, true, false, nullptr)

constexpr Command kCommands[] = {
    // The menu of another platform's application menu; InitUI hides it, so it is never seen.
    ROW(K::kMenu, 0, FileMacMi, "Vantrel JSON Viewer", false, MainFormCaption2Str, false, kNone,
        true, false, nullptr),
    ITEM_PLAIN(1, FileMacAboutMi, "About Vantrel JSON Viewer", kNone,
               &TMainForm::HelpAboutMiClick),
    ITEM_PLAIN(1, FileMacCheckForUpdateMi, "Check For Update", kNone,
               &TMainForm::HelpCheckForUpdateMiClick),
    SEPARATOR(1, FileMacSepMi),
    ITEM_PLAIN(1, FileMacPreferenceMi, "Preferences", Key(GDK_comma, ssCtrl),
               &TMainForm::EditPreferenceMiClick),

    MENU(0, FileMi, "File", MainMenuFileMiStr),
    ITEM(1, FileNewWindowMi, "New Window", MainMenuFileNewWindowMiStr,
         Key(GDK_n, ssCtrl | ssShift), &TMainForm::FileNewWindowMiClick),
    ITEM(1, FileOpenMi, "Open ...", MainMenuFileOpenMiStr, Key(GDK_o, ssCtrl),
         &TMainForm::FileOpenMiClick),
    ITEM(1, FileOpenDirectoryMi, "Open Folder...", MainMenuFileOpenDirectoryMiStr,
         Key(GDK_o, ssCtrl | ssShift), &TMainForm::FileOpenDirectoryMiClick),
    ITEM_PLAIN(1, FileOpenURLMi, "Open URL...", Key(GDK_o, ssCtrl | ssAlt),
               &TMainForm::FileOpenURLMiClick),
    ITEM_PLAIN(1, FileOpenFromClipboardMI, "Open Clipboard...", Key(GDK_v, ssCtrl),
         &TMainForm::LoadFromClipboardMIClick),
    // Its items are the recent list's, made when the list is shown.
    ITEM(1, FileOpenRecentMi, "Open Recent", MainMenuFileOpenRecentMiStr, kNone, nullptr),
    SEPARATOR(1, MenuItem13),
    MENU(1, FileExportDataAsMi, "Export Data As", MainMenuFileExportDataAsMiStr),
    ROUTED(2, FileExportDataAsJsonMi, "JSON", MainMenuFileExportDataAsJsonMiStr, kNone),
    ROUTED(2, FileExportDataAsMinifiedMi, "Minified JSON", MainMenuFileExportDataAsMinifiedMiStr,
        kNone),
    ROUTED(2, FileExportDataAsFormattedMi, "Formated JSON",
        MainMenuFileExportDataAsFormattedMiStr, kNone),
    SEPARATOR(2, SepMi3),
    ROUTED(2, FileExportDataAsMinifiedXmlMi, "Minified XML",
        MainMenuFileExportDataAsMinifiedXmlMiStr, kNone),
    ROUTED(2, FileExportDataAsFormattedXmlMi, "Formatted XML",
        MainMenuFileExportDataAsFormattedXmlMiStr, kNone),
    SEPARATOR(2, SepMi4),
    ROUTED(2, FileExportDataAsCsvMi, "CSV", MainMenuFileExportDataAsCsvMiStr, kNone),
    MENU(1, FileExportSelectionAsMi, "Export Selection As", MainMenuFileExportSelectionAsMiStr),
    ROUTED(2, FileExportSelectionAsJsonMi, "JSON", MainMenuFileExportSelectionAsJsonMiStr,
        Key(GDK_e, ssCtrl)),
    ROUTED(2, FileExportSelectionAsMinifiedMi, "Minified JSON",
        MainMenuFileExportSelectionAsMinifiedMiStr, Key(GDK_e, ssCtrl | ssShift)),
    ROUTED(2, FileExportSelectionAsFormattedMi, "Formatted JSON",
        MainMenuFileExportSelectionAsFormattedMiStr, Key(GDK_e, ssCtrl | ssShift | ssAlt)),
    SEPARATOR(2, SepMi1),
    ROUTED(2, FileExportSelectionAsMinifiedXmlMi, "Minified XML",
        MainMenuFileExportSelectionAsMinifiedXmlMiStr, kNone),
    ROUTED(2, FileExportSelectionAsFormattedXmlMi, "Formatted XML",
        MainMenuFileExportSelectionAsFormattedXmlMiStr, kNone),
    // Hidden by InitUI: a selection is never exported as CSV.
    HIDDEN_SEPARATOR(2, SepMi2),
    ROW(K::kItem, 2, FileExportSelectionAsCsvMi, "CSV", true,
        MainMenuFileExportSelectionAsCsvMiStr, false, kNone, true, false, nullptr),
    SEPARATOR(1, FileCloseSepMi),
    ITEM(1, FileCloseMi, "Close", MainMenuFileCloseMiStr, Key(GDK_F4, ssAlt),
         &TMainForm::FileCloseMiClick),

    MENU_PLAIN(0, EditMi, "Edit"),
    ITEM(1, EditFindMi, "Find", MainMenuEditFindMiStr, Key(GDK_f, ssCtrl),
         &TMainForm::EditFindMiClick),
    // Enabled by the find bar once a search text stands there.
    ROW(K::kItem, 1, EditFindNextMi, "Find Next", true, MainMenuEditFindNextMiStr, false,
        Key(GDK_F3), false, true, &TMainForm::EditFindNextMiClick),
    ROW(K::kItem, 1, EditFindPrevMi, "Find Previous", true, MainMenuEditFindPrevMiStr, false,
        Key(GDK_F3, ssShift), false, true, &TMainForm::EditFindPrevMiClick),
    SEPARATOR(1, EditFindSepMi),
    ROUTED(1, EditCopyDataMi, "Copy Data", MainMenuEditCopyDataMiStr, Key(GDK_d, ssCtrl)),
    MENU(1, EditCopyDataAsMi, "Copy Data As", MainMenuEditCopyDataAsMiStr),
    ROUTED(2, EditCopyDataAsMinifiedMi, "Minified Data", MainMenuEditCopyDataAsMinifiedMiStr,
        Key(GDK_d, ssCtrl | ssShift)),
    ROUTED(2, EditCopyDataAsFormattedMi, "Formatted Data", MainMenuEditCopyDataAsFormattedMiStr,
        Key(GDK_d, ssCtrl | ssShift | ssAlt)),
    SEPARATOR(1, EditCopyDataSepMi),
    ITEM(1, EditCopySelectionNameMi, "Copy Selection Name", MainMenuEditCopySelectionNameMiStr,
         Key(GDK_n, ssCtrl), &TMainForm::EditCopySelectionNameMiClick),
    ROUTED(1, EditCopySelectionValueMi, "Copy Selection Value",
        MainMenuEditCopySelectionValueMiStr, Key(GDK_c, ssCtrl)),
    MENU(1, EditCopySelectionValueAsMi, "Copy Selection Value As",
         MainMenuEditCopySelectionValueAsMiStr),
    ROUTED(2, EditCopySelectionValueAsMinifiedMi, "Minified Value",
        MainMenuEditCopySelectionValueAsMinifiedMiStr, Key(GDK_c, ssCtrl | ssShift)),
    ROUTED(2, EditCopySelectionValueAsFormattedMi, "Formatted Value",
        MainMenuEditCopySelectionValueAsFormattedMiStr, Key(GDK_c, ssCtrl | ssShift | ssAlt)),
    SEPARATOR(1, Separator1),
    ITEM(1, EditCopySelectionPathMI, "Copy Selection Path", MainMenuEditCopySelectionPathMIStr,
         Key(GDK_p, ssCtrl), &TMainForm::CopySelectionPathMIClick),
    SEPARATOR(1, EditCopySelectionSepMi),
    ITEM(1, EditPreferenceMi, "Preference", MainMenuEditPreferenceMiStr, Key(GDK_comma, ssCtrl),
         &TMainForm::EditPreferenceMiClick),

    MENU_PLAIN(0, ViewMi, "View"),
    // The font size is fixed: these items are never shown and do nothing.
    ROW(K::kItem, 1, ViewEncreaseFontSizeMi, "Increase Font Size", true,
        MainMenuViewEncreaseFontSizeMiStr, false, Key(GDK_equal, ssCtrl), true, false, nullptr),
    ROW(K::kItem, 1, ViewDecreaseFontSizeMi, "Decrease Font Size", true,
        MainMenuViewDecreaseFontSizeMiStr, false, Key(GDK_minus, ssCtrl), true, false, nullptr),
    ROW(K::kItem, 1, ViewDefaultFontSizeMi, "Default Font Size", true,
        MainMenuViewDefaultFontSizeMiStr, false, Key(GDK_0, ssCtrl), true, false, nullptr),
    HIDDEN_SEPARATOR(1, MenuItem53),
    ROW(K::kItem, 1, ViewShowHideStatusBarMi, "Hide Status Bar", true,
        MainMenuViewHideStatusBarMiStr, true, kNone, false, false,
        &TMainForm::ViewShowHideStatusBarMiClick),
    ROW(K::kItem, 1, ViewShowHideNodePathMi, "Hide Node Path", true,
        MainMenuViewHideNodePathMiStr, true, kNone, false, false,
        &TMainForm::ViewShowHideNodePathMiClick),
    SEPARATOR(1, MenuItem58),
    ITEM(1, ViewRefreshDataMi, "Refresh Data", MainMenuViewRefreshDataMiStr, Key(GDK_F5),
         &TMainForm::ViewRefreshDataMiClick),
    SEPARATOR(1, Separator2),
    ITEM(1, ViewExpandAllMi, "Expand All", MainMenuViewExpandAllMiStr,
         Key(GDK_Right, ssShift | ssAlt), &TMainForm::ViewExpandAllMiClick),
    ITEM(1, ViewExpandNextLevelMi, "Expand Next Level", MainMenuViewExpandNextLevelMiStr,
         Key(GDK_Right, ssAlt), &TMainForm::ViewExpandNextLevelMiClick),
    HIDDEN_SEPARATOR(1, MenuItem59),
    ITEM(1, ViewCollapseAllMi, "Collapse All", MainMenuViewCollapseAllMiStr,
         Key(GDK_Left, ssShift | ssAlt), &TMainForm::ViewCollapseAllMiClick),
    ITEM(1, ViewCollapseCurrentLevelMi, "Collapse Current Level",
         MainMenuViewCollapseCurrentLevelMiStr, Key(GDK_Left, ssAlt),
         &TMainForm::ViewCollapseCurrentLevelMiClick),

    MENU_PLAIN(0, HelpMi, "Help"),
    ITEM(1, HelpCheckForUpdateMi, "Check For Update", MainMenuHelpCheckForUpdateMiStr, kNone,
         &TMainForm::HelpCheckForUpdateMiClick),
    // Shown by ShowUpdateAvailable once a newer version is known.
    ROW(K::kItem, 1, HelpUpdateAvailableMi, "Update Available", true,
        MainMenuHelpUpdateAvailableMiMiStr, false, kNone, true, false,
        &TMainForm::HelpUpdateAvailableMiClick),
    ITEM(1, HelpReleaseNotesMi, "Release Notes", MainMenuHelpReleaseNotesMiStr, kNone,
         &TMainForm::HelpReleaseNotesMiClick),
    ITEM(1, HelpContactSupportMi, "Contact Support", MainMenuHelpContactSupportMiStr, kNone,
         &TMainForm::HelpContactSupportMiClick),
    ITEM(1, HelpTwitterMi, "X", MainMenuHelpTwitterMiStr, kNone, &TMainForm::HelpTwitterMiClick),
    SEPARATOR(1, MenuItem63),
    ITEM(1, HelpLegalMi, "Legal", MainMenuHelpLegalMiStr, kNone, &TMainForm::HelpLegalMiClick),
    ITEM(1, HelpAboutMi, "About", MainMenuHelpAboutMiStr, kNone, &TMainForm::HelpAboutMiClick),
};

#undef ROW
#undef MENU
#undef MENU_PLAIN
#undef ITEM
#undef ITEM_PLAIN
#undef ROUTED
#undef SEPARATOR
#undef HIDDEN_SEPARATOR

// Row i has the id i: lookups by id index the table.
constexpr bool RowsInIdOrder() {
  if (std::size(kCommands) != kCommandCount) return false;
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    if (static_cast<size_t>(kCommands[i].Id) != i) return false;
  }
  return true;
}
static_assert(RowsInIdOrder(), "the command table's rows follow CommandId");

}  // namespace

std::span<const Command> CommandTable() { return kCommands; }

const Command& CommandOf(CommandId id) { return kCommands[static_cast<size_t>(id)]; }

}  // namespace app
