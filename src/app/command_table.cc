// The main window's command table (see command_table.h).
#include "app/command_table.h"

#include <gdk/gdkkeysyms.h>

#include "app/main_form.h"

namespace app {
namespace {

using namespace vantrelviewertranslationtools;
using widgets::kAlt;
using widgets::kCtrl;
using widgets::kShift;
using widgets::ShortCut;
using enum CommandId;
using K = CommandKind;

// constexpr, so rows of the constant table can call it. shift defaults to 0, so Key(GDK_F3) is F3
// alone and Key(GDK_F3, kShift) is Shift+F3, as Find Next and Find Previous use. Ctrl+N copies the
// selection name while Ctrl+Shift+N opens a new window, and Ctrl+comma appears on both the hidden
// application-menu Preferences row and Edit > Preference.
constexpr ShortCut Key(guint key, widgets::ShiftState shift = 0) { return {key, shift}; }

// Row i has the id i: lookups by id index the table.
constexpr bool RowsInIdOrder(std::span<const Command> rows) {
  // A row count that differs from kCommandCount means either a command without a row or a row too
  // many. Either case fails before any id is compared.
  if (rows.size() != kCommandCount) return false;
  // Each index is compared with its row's id as size_t, since CommandId is an enumeration counted
  // from 0.
  for (size_t i = 0; i < rows.size(); ++i) {
    // Example: if a row is moved one place up, row 5 holds id 6, the check returns false and the
    // static_assert fails the build.
    if (static_cast<size_t>(rows[i].Id) != i) return false;
  }
  // Reaching here means the table has exactly one row per id, each at its own index.
  return true;
}

}  // namespace

// The rows name the window's private handlers: this function is the window's friend.
std::span<const Command> CommandTable() {
  // ID(name): the id `kname` and the item's name "name".
#define ID(name) .Id = k##name, .Name = #name
  // Each row gives its id and item name through ID, its Kind when it is a menu or a separator, and
  // its Level: 0 for a top menu, 1 for its items, 2 for the items of the level-1 menu row they
  // follow. It also has a Caption, and optionally a UI text in Text, a ShortCut, a TMainForm
  // handler, Hidden and CaptionByState. The array is static constexpr, so it is built while
  // compiling and exists for the whole run. Rows must stay in CommandId order, and new rows must
  // be added where their id falls.
  static constexpr Command kCommands[] = {
      // The menu of another platform's application menu; InitUI hides it, so it is never seen.
      {ID(FileMacMi), .Kind = K::kMenu, .Level = 0, .Caption = "Vantrel JSON Viewer",
       .Hidden = true},
      {ID(FileMacAboutMi), .Level = 1, .Caption = "About Vantrel JSON Viewer",
       .Handler = &TMainForm::HelpAboutMiClick},
      {ID(FileMacCheckForUpdateMi), .Level = 1, .Caption = "Check For Update",
       .Handler = &TMainForm::HelpCheckForUpdateMiClick},
      {ID(FileMacSepMi), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(FileMacPreferenceMi), .Level = 1, .Caption = "Preferences",
       .ShortCut = Key(GDK_comma, kCtrl), .Handler = &TMainForm::EditPreferenceMiClick},

      {ID(FileMi), .Kind = K::kMenu, .Level = 0, .Caption = "File", .Text = MainMenuFileMiStr},
      {ID(FileNewWindowMi), .Level = 1, .Caption = "New Window", .Text = MainMenuFileNewWindowMiStr,
       .ShortCut = Key(GDK_n, kCtrl | kShift), .Handler = &TMainForm::FileNewWindowMiClick},
      {ID(FileOpenMi), .Level = 1, .Caption = "Open ...", .Text = MainMenuFileOpenMiStr,
       .ShortCut = Key(GDK_o, kCtrl), .Handler = &TMainForm::FileOpenMiClick},
      {ID(FileOpenDirectoryMi), .Level = 1, .Caption = "Open Folder...",
       .Text = MainMenuFileOpenDirectoryMiStr, .ShortCut = Key(GDK_o, kCtrl | kShift),
       .Handler = &TMainForm::FileOpenDirectoryMiClick},
      {ID(FileOpenURLMi), .Level = 1, .Caption = "Open URL...",
       .ShortCut = Key(GDK_o, kCtrl | kAlt), .Handler = &TMainForm::FileOpenURLMiClick},
      {ID(FileOpenFromClipboardMI), .Level = 1, .Caption = "Open Clipboard...",
       .ShortCut = Key(GDK_v, kCtrl), .Handler = &TMainForm::LoadFromClipboardMIClick},
      // Its items are the recent list's, made when the list is shown.
      {ID(FileOpenRecentMi), .Level = 1, .Caption = "Open Recent",
       .Text = MainMenuFileOpenRecentMiStr},
      {ID(MenuItem13), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(FileExportDataAsMi), .Kind = K::kMenu, .Level = 1, .Caption = "Export Data As",
       .Text = MainMenuFileExportDataAsMiStr},
      {ID(FileExportDataAsJsonMi), .Level = 2, .Caption = "JSON",
       .Text = MainMenuFileExportDataAsJsonMiStr},
      {ID(FileExportDataAsMinifiedMi), .Level = 2, .Caption = "Minified JSON",
       .Text = MainMenuFileExportDataAsMinifiedMiStr},
      {ID(FileExportDataAsFormattedMi), .Level = 2, .Caption = "Formated JSON",
       .Text = MainMenuFileExportDataAsFormattedMiStr},
      {ID(SepMi3), .Kind = K::kSeparator, .Level = 2, .Caption = "-"},
      {ID(FileExportDataAsMinifiedXmlMi), .Level = 2, .Caption = "Minified XML",
       .Text = MainMenuFileExportDataAsMinifiedXmlMiStr},
      {ID(FileExportDataAsFormattedXmlMi), .Level = 2, .Caption = "Formatted XML",
       .Text = MainMenuFileExportDataAsFormattedXmlMiStr},
      {ID(SepMi4), .Kind = K::kSeparator, .Level = 2, .Caption = "-"},
      {ID(FileExportDataAsCsvMi), .Level = 2, .Caption = "CSV",
       .Text = MainMenuFileExportDataAsCsvMiStr},
      {ID(FileExportSelectionAsMi), .Kind = K::kMenu, .Level = 1, .Caption = "Export Selection As",
       .Text = MainMenuFileExportSelectionAsMiStr},
      {ID(FileExportSelectionAsJsonMi), .Level = 2, .Caption = "JSON",
       .Text = MainMenuFileExportSelectionAsJsonMiStr, .ShortCut = Key(GDK_e, kCtrl)},
      {ID(FileExportSelectionAsMinifiedMi), .Level = 2, .Caption = "Minified JSON",
       .Text = MainMenuFileExportSelectionAsMinifiedMiStr, .ShortCut = Key(GDK_e, kCtrl | kShift)},
      {ID(FileExportSelectionAsFormattedMi), .Level = 2, .Caption = "Formatted JSON",
       .Text = MainMenuFileExportSelectionAsFormattedMiStr,
       .ShortCut = Key(GDK_e, kCtrl | kShift | kAlt)},
      {ID(SepMi1), .Kind = K::kSeparator, .Level = 2, .Caption = "-"},
      {ID(FileExportSelectionAsMinifiedXmlMi), .Level = 2, .Caption = "Minified XML",
       .Text = MainMenuFileExportSelectionAsMinifiedXmlMiStr},
      {ID(FileExportSelectionAsFormattedXmlMi), .Level = 2, .Caption = "Formatted XML",
       .Text = MainMenuFileExportSelectionAsFormattedXmlMiStr},
      // Hidden by InitUI: a selection is never exported as CSV.
      {ID(SepMi2), .Kind = K::kSeparator, .Level = 2, .Caption = "-", .Hidden = true},
      {ID(FileExportSelectionAsCsvMi), .Level = 2, .Caption = "CSV",
       .Text = MainMenuFileExportSelectionAsCsvMiStr, .Hidden = true},
      {ID(FileCloseSepMi), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(FileCloseMi), .Level = 1, .Caption = "Close", .Text = MainMenuFileCloseMiStr,
       .ShortCut = Key(GDK_F4, kAlt), .Handler = &TMainForm::FileCloseMiClick},

      {ID(EditMi), .Kind = K::kMenu, .Level = 0, .Caption = "Edit"},
      {ID(EditFindMi), .Level = 1, .Caption = "Find", .Text = MainMenuEditFindMiStr,
       .ShortCut = Key(GDK_f, kCtrl), .Handler = &TMainForm::EditFindMiClick},
      // Their states are the find bar's (menu_state.h).
      {ID(EditFindNextMi), .Level = 1, .Caption = "Find Next", .Text = MainMenuEditFindNextMiStr,
       .ShortCut = Key(GDK_F3), .Handler = &TMainForm::EditFindNextMiClick},
      {ID(EditFindPrevMi), .Level = 1, .Caption = "Find Previous",
       .Text = MainMenuEditFindPrevMiStr, .ShortCut = Key(GDK_F3, kShift),
       .Handler = &TMainForm::EditFindPrevMiClick},
      {ID(EditFindSepMi), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(EditCopyDataMi), .Level = 1, .Caption = "Copy Data", .Text = MainMenuEditCopyDataMiStr,
       .ShortCut = Key(GDK_d, kCtrl)},
      {ID(EditCopyDataAsMi), .Kind = K::kMenu, .Level = 1, .Caption = "Copy Data As",
       .Text = MainMenuEditCopyDataAsMiStr},
      {ID(EditCopyDataAsMinifiedMi), .Level = 2, .Caption = "Minified Data",
       .Text = MainMenuEditCopyDataAsMinifiedMiStr, .ShortCut = Key(GDK_d, kCtrl | kShift)},
      {ID(EditCopyDataAsFormattedMi), .Level = 2, .Caption = "Formatted Data",
       .Text = MainMenuEditCopyDataAsFormattedMiStr, .ShortCut = Key(GDK_d, kCtrl | kShift | kAlt)},
      {ID(EditCopyDataSepMi), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(EditCopySelectionNameMi), .Level = 1, .Caption = "Copy Selection Name",
       .Text = MainMenuEditCopySelectionNameMiStr, .ShortCut = Key(GDK_n, kCtrl),
       .Handler = &TMainForm::EditCopySelectionNameMiClick},
      {ID(EditCopySelectionValueMi), .Level = 1, .Caption = "Copy Selection Value",
       .Text = MainMenuEditCopySelectionValueMiStr, .ShortCut = Key(GDK_c, kCtrl)},
      {ID(EditCopySelectionValueAsMi), .Kind = K::kMenu, .Level = 1,
       .Caption = "Copy Selection Value As", .Text = MainMenuEditCopySelectionValueAsMiStr},
      {ID(EditCopySelectionValueAsMinifiedMi), .Level = 2, .Caption = "Minified Value",
       .Text = MainMenuEditCopySelectionValueAsMinifiedMiStr,
       .ShortCut = Key(GDK_c, kCtrl | kShift)},
      {ID(EditCopySelectionValueAsFormattedMi), .Level = 2, .Caption = "Formatted Value",
       .Text = MainMenuEditCopySelectionValueAsFormattedMiStr,
       .ShortCut = Key(GDK_c, kCtrl | kShift | kAlt)},
      {ID(Separator1), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(EditCopySelectionPathMI), .Level = 1, .Caption = "Copy Selection Path",
       .Text = MainMenuEditCopySelectionPathMIStr, .ShortCut = Key(GDK_p, kCtrl),
       .Handler = &TMainForm::CopySelectionPathMIClick},
      {ID(EditCopySelectionSepMi), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(EditPreferenceMi), .Level = 1, .Caption = "Preference",
       .Text = MainMenuEditPreferenceMiStr, .ShortCut = Key(GDK_comma, kCtrl),
       .Handler = &TMainForm::EditPreferenceMiClick},

      {ID(ViewMi), .Kind = K::kMenu, .Level = 0, .Caption = "View"},
      // The font size is fixed: these items are never shown and do nothing.
      {ID(ViewEncreaseFontSizeMi), .Level = 1, .Caption = "Increase Font Size",
       .Text = MainMenuViewEncreaseFontSizeMiStr, .ShortCut = Key(GDK_equal, kCtrl),
       .Hidden = true},
      {ID(ViewDecreaseFontSizeMi), .Level = 1, .Caption = "Decrease Font Size",
       .Text = MainMenuViewDecreaseFontSizeMiStr, .ShortCut = Key(GDK_minus, kCtrl),
       .Hidden = true},
      {ID(ViewDefaultFontSizeMi), .Level = 1, .Caption = "Default Font Size",
       .Text = MainMenuViewDefaultFontSizeMiStr, .ShortCut = Key(GDK_0, kCtrl), .Hidden = true},
      {ID(MenuItem53), .Kind = K::kSeparator, .Level = 1, .Caption = "-", .Hidden = true},
      {ID(ViewShowHideStatusBarMi), .Level = 1, .Caption = "Hide Status Bar",
       .Text = MainMenuViewHideStatusBarMiStr, .CaptionByState = true,
       .Handler = &TMainForm::ViewShowHideStatusBarMiClick},
      {ID(ViewShowHideNodePathMi), .Level = 1, .Caption = "Hide Node Path",
       .Text = MainMenuViewHideNodePathMiStr, .CaptionByState = true,
       .Handler = &TMainForm::ViewShowHideNodePathMiClick},
      {ID(MenuItem58), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(ViewRefreshDataMi), .Level = 1, .Caption = "Refresh Data",
       .Text = MainMenuViewRefreshDataMiStr, .ShortCut = Key(GDK_F5),
       .Handler = &TMainForm::ViewRefreshDataMiClick},
      {ID(Separator2), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(ViewExpandAllMi), .Level = 1, .Caption = "Expand All", .Text = MainMenuViewExpandAllMiStr,
       .ShortCut = Key(GDK_Right, kShift | kAlt), .Handler = &TMainForm::ViewExpandAllMiClick},
      {ID(ViewExpandNextLevelMi), .Level = 1, .Caption = "Expand Next Level",
       .Text = MainMenuViewExpandNextLevelMiStr, .ShortCut = Key(GDK_Right, kAlt),
       .Handler = &TMainForm::ViewExpandNextLevelMiClick},
      {ID(MenuItem59), .Kind = K::kSeparator, .Level = 1, .Caption = "-", .Hidden = true},
      {ID(ViewCollapseAllMi), .Level = 1, .Caption = "Collapse All",
       .Text = MainMenuViewCollapseAllMiStr, .ShortCut = Key(GDK_Left, kShift | kAlt),
       .Handler = &TMainForm::ViewCollapseAllMiClick},
      {ID(ViewCollapseCurrentLevelMi), .Level = 1, .Caption = "Collapse Current Level",
       .Text = MainMenuViewCollapseCurrentLevelMiStr, .ShortCut = Key(GDK_Left, kAlt),
       .Handler = &TMainForm::ViewCollapseCurrentLevelMiClick},

      {ID(HelpMi), .Kind = K::kMenu, .Level = 0, .Caption = "Help"},
      {ID(HelpCheckForUpdateMi), .Level = 1, .Caption = "Check For Update",
       .Text = MainMenuHelpCheckForUpdateMiStr, .Handler = &TMainForm::HelpCheckForUpdateMiClick},
      // Shown by ShowUpdateAvailable once a newer version is known.
      {ID(HelpUpdateAvailableMi), .Level = 1, .Caption = "Update Available",
       .Text = MainMenuHelpUpdateAvailableMiMiStr, .Hidden = true,
       .Handler = &TMainForm::HelpUpdateAvailableMiClick},
      {ID(HelpReleaseNotesMi), .Level = 1, .Caption = "Release Notes",
       .Text = MainMenuHelpReleaseNotesMiStr, .Handler = &TMainForm::HelpReleaseNotesMiClick},
      {ID(HelpContactSupportMi), .Level = 1, .Caption = "Contact Support",
       .Text = MainMenuHelpContactSupportMiStr, .Handler = &TMainForm::HelpContactSupportMiClick},
      {ID(HelpTwitterMi), .Level = 1, .Caption = "X", .Text = MainMenuHelpTwitterMiStr,
       .Handler = &TMainForm::HelpTwitterMiClick},
      {ID(MenuItem63), .Kind = K::kSeparator, .Level = 1, .Caption = "-"},
      {ID(HelpLegalMi), .Level = 1, .Caption = "Legal", .Text = MainMenuHelpLegalMiStr,
       .Handler = &TMainForm::HelpLegalMiClick},
      {ID(HelpAboutMi), .Level = 1, .Caption = "About", .Text = MainMenuHelpAboutMiStr,
       .Handler = &TMainForm::HelpAboutMiClick},
  };
#undef ID
  // Runs RowsInIdOrder while compiling. Adding a CommandId without a row, or putting rows out of
  // order, fails the build instead of making CommandOf return the wrong command at run time.
  static_assert(RowsInIdOrder(kCommands), "the command table's rows follow CommandId");
  // The span refers to the static array, so it stays valid for the whole program and callers may
  // keep it.
  return kCommands;
}

// Indexes the table directly by id, with no search; the static_assert in CommandTable guarantees
// row i has id i. id must be a real command below kCommandCount, since span indexing does not
// check bounds.
const Command& CommandOf(CommandId id) { return CommandTable()[static_cast<size_t>(id)]; }

}  // namespace app
