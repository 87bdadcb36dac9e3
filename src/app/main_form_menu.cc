// The main window's menu bar: the command table (every item with its name, caption, UI text,
// shortcut, initial state and handler), the building of the bar from it, and the commands this
// module carries out. Items whose command belongs to a module not built yet have no handler.
#include <gdk/gdkkeysyms.h>

#include "app/main_form.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "widgets/application.h"

namespace app {
namespace {

using namespace vantrelviewertranslationtools;
using widgets::ShortCut;
using widgets::ssAlt;
using widgets::ssCtrl;
using widgets::ssShift;
using K = TMenuEntryKind;

constexpr ShortCut kNone{};
constexpr ShortCut Key(guint key, widgets::ShiftState shift = 0) { return {key, shift}; }

// Rows: kind, level, name, caption (form resource / default), has UI text, UI text, caption by
// state, shortcut, hidden, disabled, handler.
#define MENU(level, name, caption, text) \
  {K::mekMenu, level, name, caption, true, text, false, kNone, false, false, nullptr}
#define MENU_PLAIN(level, name, caption) \
  {K::mekMenu, level, name, caption, false, MainFormCaption2Str, false, kNone, false, false, nullptr}
#define ITEM(level, name, caption, text, shortcut, handler) \
  {K::mekItem, level, name, caption, true, text, false, shortcut, false, false, handler}
#define ITEM_PLAIN(level, name, caption, shortcut, handler) \
  {K::mekItem, level, name, caption, false, MainFormCaption2Str, false, shortcut, false, false, handler}
#define SEPARATOR(level, name) \
  {K::mekSeparator, level, name, "-", false, MainFormCaption2Str, false, kNone, false, false, nullptr}
#define HIDDEN_SEPARATOR(level, name) \
  {K::mekSeparator, level, name, "-", false, MainFormCaption2Str, false, kNone, true, false, nullptr}

const TMainMenuEntry kMainMenu[] = {
    // The menu of another platform's application menu; InitUI hides it, so it is never seen.
    {K::mekMenu, 0, "FileMacMi", "Vantrel JSON Viewer", false, MainFormCaption2Str, false, kNone,
     true, false, nullptr},
    ITEM_PLAIN(1, "FileMacAboutMi", "About Vantrel JSON Viewer", kNone,
               &TMainForm::HelpAboutMiClick),
    ITEM_PLAIN(1, "FileMacCheckForUpdateMi", "Check For Update", kNone,
               &TMainForm::HelpCheckForUpdateMiClick),
    SEPARATOR(1, "FileMacSepMi"),
    ITEM_PLAIN(1, "FileMacPreferenceMi", "Preferences", Key(GDK_comma, ssCtrl),
               &TMainForm::EditPreferenceMiClick),

    MENU(0, "FileMi", "File", MainMenuFileMiStr),
    ITEM(1, "FileNewWindowMi", "New Window", MainMenuFileNewWindowMiStr,
         Key(GDK_n, ssCtrl | ssShift), &TMainForm::FileNewWindowMiClick),
    ITEM(1, "FileOpenMi", "Open ...", MainMenuFileOpenMiStr, Key(GDK_o, ssCtrl),
         &TMainForm::FileOpenMiClick),
    ITEM(1, "FileOpenDirectoryMi", "Open Folder...", MainMenuFileOpenDirectoryMiStr,
         Key(GDK_o, ssCtrl | ssShift), &TMainForm::FileOpenDirectoryMiClick),
    ITEM_PLAIN(1, "FileOpenURLMi", "Open URL...", Key(GDK_o, ssCtrl | ssAlt),
               &TMainForm::FileOpenURLMiClick),
    ITEM_PLAIN(1, "FileOpenFromClipboardMI", "Open Clipboard...", Key(GDK_v, ssCtrl),
         &TMainForm::LoadFromClipboardMIClick),
    // Its items are the recent list's, made when the list is shown.
    ITEM(1, "FileOpenRecentMi", "Open Recent", MainMenuFileOpenRecentMiStr, kNone, nullptr),
    SEPARATOR(1, "MenuItem13"),
    MENU(1, "FileExportDataAsMi", "Export Data As", MainMenuFileExportDataAsMiStr),
    ITEM(2, "FileExportDataAsJsonMi", "JSON", MainMenuFileExportDataAsJsonMiStr, kNone,
         &TMainForm::FileExportDataAsJsonMiClick),
    ITEM(2, "FileExportDataAsMinifiedMi", "Minified JSON", MainMenuFileExportDataAsMinifiedMiStr,
         kNone, &TMainForm::FileExportDataAsMinifiedMiClick),
    ITEM(2, "FileExportDataAsFormattedMi", "Formated JSON",
         MainMenuFileExportDataAsFormattedMiStr, kNone,
         &TMainForm::FileExportDataAsFormattedMiClick),
    SEPARATOR(2, "SepMi3"),
    ITEM(2, "FileExportDataAsMinifiedXmlMi", "Minified XML",
         MainMenuFileExportDataAsMinifiedXmlMiStr, kNone,
         &TMainForm::FileExportDataAsMinifiedXmlMiClick),
    ITEM(2, "FileExportDataAsFormattedXmlMi", "Formatted XML",
         MainMenuFileExportDataAsFormattedXmlMiStr, kNone,
         &TMainForm::FileExportDataAsFormattedXmlMiClick),
    SEPARATOR(2, "SepMi4"),
    ITEM(2, "FileExportDataAsCsvMi", "CSV", MainMenuFileExportDataAsCsvMiStr, kNone,
         &TMainForm::FileExportDataAsCsvMiClick),
    MENU(1, "FileExportSelectionAsMi", "Export Selection As", MainMenuFileExportSelectionAsMiStr),
    ITEM(2, "FileExportSelectionAsJsonMi", "JSON", MainMenuFileExportSelectionAsJsonMiStr,
         Key(GDK_e, ssCtrl), &TMainForm::FileExportSelectionAsJsonMiClick),
    ITEM(2, "FileExportSelectionAsMinifiedMi", "Minified JSON",
         MainMenuFileExportSelectionAsMinifiedMiStr, Key(GDK_e, ssCtrl | ssShift),
         &TMainForm::FileExportSelectionAsMinifiedMiClick),
    ITEM(2, "FileExportSelectionAsFormattedMi", "Formatted JSON",
         MainMenuFileExportSelectionAsFormattedMiStr, Key(GDK_e, ssCtrl | ssShift | ssAlt),
         &TMainForm::FileExportSelectionAsFormattedMiClick),
    SEPARATOR(2, "SepMi1"),
    ITEM(2, "FileExportSelectionAsMinifiedXmlMi", "Minified XML",
         MainMenuFileExportSelectionAsMinifiedXmlMiStr, kNone,
         &TMainForm::FileExportSelectionAsMinifiedXmlMiClick),
    ITEM(2, "FileExportSelectionAsFormattedXmlMi", "Formatted XML",
         MainMenuFileExportSelectionAsFormattedXmlMiStr, kNone,
         &TMainForm::FileExportSelectionAsFormattedXmlMiClick),
    // Hidden by InitUI: a selection is never exported as CSV.
    HIDDEN_SEPARATOR(2, "SepMi2"),
    {K::mekItem, 2, "FileExportSelectionAsCsvMi", "CSV", true,
     MainMenuFileExportSelectionAsCsvMiStr, false, kNone, true, false,
     &TMainForm::FileExportSelectionAsCsvMiClick},
    SEPARATOR(1, "FileCloseSepMi"),
    ITEM(1, "FileCloseMi", "Close", MainMenuFileCloseMiStr, Key(GDK_F4, ssAlt),
         &TMainForm::FileCloseMiClick),

    MENU_PLAIN(0, "EditMi", "Edit"),
    ITEM(1, "EditFindMi", "Find", MainMenuEditFindMiStr, Key(GDK_f, ssCtrl),
         &TMainForm::EditFindMiClick),
    // Enabled by the find bar once a search text stands there.
    {K::mekItem, 1, "EditFindNextMi", "Find Next", true, MainMenuEditFindNextMiStr, false,
     Key(GDK_F3), false, true, &TMainForm::EditFindNextMiClick},
    {K::mekItem, 1, "EditFindPrevMi", "Find Previous", true, MainMenuEditFindPrevMiStr, false,
     Key(GDK_F3, ssShift), false, true, &TMainForm::EditFindPrevMiClick},
    SEPARATOR(1, "EditFindSepMi"),
    ITEM(1, "EditCopyDataMi", "Copy Data", MainMenuEditCopyDataMiStr, Key(GDK_d, ssCtrl),
         &TMainForm::EditCopyDataMiClick),
    MENU(1, "EditCopyDataAsMi", "Copy Data As", MainMenuEditCopyDataAsMiStr),
    ITEM(2, "EditCopyDataAsMinifiedMi", "Minified Data", MainMenuEditCopyDataAsMinifiedMiStr,
         Key(GDK_d, ssCtrl | ssShift), &TMainForm::EditCopyDataAsMinifiedMiClick),
    ITEM(2, "EditCopyDataAsFormattedMi", "Formatted Data", MainMenuEditCopyDataAsFormattedMiStr,
         Key(GDK_d, ssCtrl | ssShift | ssAlt), &TMainForm::EditCopyDataAsFormattedMiClick),
    SEPARATOR(1, "EditCopyDataSepMi"),
    ITEM(1, "EditCopySelectionNameMi", "Copy Selection Name", MainMenuEditCopySelectionNameMiStr,
         Key(GDK_n, ssCtrl), &TMainForm::EditCopySelectionNameMiClick),
    ITEM(1, "EditCopySelectionValueMi", "Copy Selection Value",
         MainMenuEditCopySelectionValueMiStr, Key(GDK_c, ssCtrl),
         &TMainForm::EditCopySelectionValueMiClick),
    MENU(1, "EditCopySelectionValueAsMi", "Copy Selection Value As",
         MainMenuEditCopySelectionValueAsMiStr),
    ITEM(2, "EditCopySelectionValueAsMinifiedMi", "Minified Value",
         MainMenuEditCopySelectionValueAsMinifiedMiStr, Key(GDK_c, ssCtrl | ssShift),
         &TMainForm::EditCopySelectionValueAsMinifiedMiClick),
    ITEM(2, "EditCopySelectionValueAsFormattedMi", "Formatted Value",
         MainMenuEditCopySelectionValueAsFormattedMiStr, Key(GDK_c, ssCtrl | ssShift | ssAlt),
         &TMainForm::EditCopySelectionValueAsFormattedMiClick),
    SEPARATOR(1, "Separator1"),
    ITEM(1, "EditCopySelectionPathMI", "Copy Selection Path", MainMenuEditCopySelectionPathMIStr,
         Key(GDK_p, ssCtrl), &TMainForm::CopySelectionPathMIClick),
    SEPARATOR(1, "EditCopySelectionSepMi"),
    ITEM(1, "EditPreferenceMi", "Preference", MainMenuEditPreferenceMiStr, Key(GDK_comma, ssCtrl),
         &TMainForm::EditPreferenceMiClick),

    MENU_PLAIN(0, "ViewMi", "View"),
    // The font size is fixed: these items are never shown and do nothing.
    {K::mekItem, 1, "ViewEncreaseFontSizeMi", "Increase Font Size", true,
     MainMenuViewEncreaseFontSizeMiStr, false, Key(GDK_equal, ssCtrl), true, false, nullptr},
    {K::mekItem, 1, "ViewDecreaseFontSizeMi", "Decrease Font Size", true,
     MainMenuViewDecreaseFontSizeMiStr, false, Key(GDK_minus, ssCtrl), true, false, nullptr},
    {K::mekItem, 1, "ViewDefaultFontSizeMi", "Default Font Size", true,
     MainMenuViewDefaultFontSizeMiStr, false, Key(GDK_0, ssCtrl), true, false, nullptr},
    HIDDEN_SEPARATOR(1, "MenuItem53"),
    {K::mekItem, 1, "ViewShowHideStatusBarMi", "Hide Status Bar", true,
     MainMenuViewHideStatusBarMiStr, true, kNone, false, false,
     &TMainForm::ViewShowHideStatusBarMiClick},
    {K::mekItem, 1, "ViewShowHideNodePathMi", "Hide Node Path", true,
     MainMenuViewHideNodePathMiStr, true, kNone, false, false,
     &TMainForm::ViewShowHideNodePathMiClick},
    SEPARATOR(1, "MenuItem58"),
    ITEM(1, "ViewRefreshDataMi", "Refresh Data", MainMenuViewRefreshDataMiStr, Key(GDK_F5),
         &TMainForm::ViewRefreshDataMiClick),
    SEPARATOR(1, "Separator2"),
    ITEM(1, "ViewExpandAllMi", "Expand All", MainMenuViewExpandAllMiStr,
         Key(GDK_Right, ssShift | ssAlt), &TMainForm::ViewExpandAllMiClick),
    ITEM(1, "ViewExpandNextLevelMi", "Expand Next Level", MainMenuViewExpandNextLevelMiStr,
         Key(GDK_Right, ssAlt), &TMainForm::ViewExpandNextLevelMiClick),
    HIDDEN_SEPARATOR(1, "MenuItem59"),
    ITEM(1, "ViewCollapseAllMi", "Collapse All", MainMenuViewCollapseAllMiStr,
         Key(GDK_Left, ssShift | ssAlt), &TMainForm::ViewCollapseAllMiClick),
    ITEM(1, "ViewCollapseCurrentLevelMi", "Collapse Current Level",
         MainMenuViewCollapseCurrentLevelMiStr, Key(GDK_Left, ssAlt),
         &TMainForm::ViewCollapseCurrentLevelMiClick),

    MENU_PLAIN(0, "HelpMi", "Help"),
    ITEM(1, "HelpCheckForUpdateMi", "Check For Update", MainMenuHelpCheckForUpdateMiStr, kNone,
         &TMainForm::HelpCheckForUpdateMiClick),
    // Shown by ShowUpdateAvailable once a newer version is known.
    {K::mekItem, 1, "HelpUpdateAvailableMi", "Update Available", true,
     MainMenuHelpUpdateAvailableMiMiStr, false, kNone, true, false,
     &TMainForm::HelpUpdateAvailableMiClick},
    ITEM(1, "HelpReleaseNotesMi", "Release Notes", MainMenuHelpReleaseNotesMiStr, kNone,
         &TMainForm::HelpReleaseNotesMiClick),
    ITEM(1, "HelpContactSupportMi", "Contact Support", MainMenuHelpContactSupportMiStr, kNone,
         &TMainForm::HelpContactSupportMiClick),
    ITEM(1, "HelpTwitterMi", "X", MainMenuHelpTwitterMiStr, kNone, &TMainForm::HelpTwitterMiClick),
    SEPARATOR(1, "MenuItem63"),
    ITEM(1, "HelpLegalMi", "Legal", MainMenuHelpLegalMiStr, kNone, &TMainForm::HelpLegalMiClick),
    ITEM(1, "HelpAboutMi", "About", MainMenuHelpAboutMiStr, kNone, &TMainForm::HelpAboutMiClick),
};

#undef MENU
#undef MENU_PLAIN
#undef ITEM
#undef ITEM_PLAIN
#undef SEPARATOR
#undef HIDDEN_SEPARATOR

}  // namespace

std::span<const TMainMenuEntry> MainMenuEntries() { return kMainMenu; }

void TMainForm::BuildMainMenu() {
  // The item last added on each level: a deeper entry goes under it.
  widgets::MainMenuItem* parents[3] = {};
  for (const TMainMenuEntry& e : kMainMenu) {
    widgets::MainMenuItem* item = nullptr;
    if (e.Level == 0) {
      item = MainMenu.AddMenu(e.Name, e.Caption);
    } else if (e.Kind == K::mekSeparator) {
      item = parents[e.Level - 1]->AddSeparator(e.Name);
    } else {
      item = parents[e.Level - 1]->AddItem(e.Name, e.Caption, e.ShortCut);
    }
    if (e.Handler) {
      const auto handler = e.Handler;
      item->OnClick = [this, handler] { (this->*handler)(); };
    }
    item->SetVisible(!e.Hidden);
    item->SetEnabled(!e.Disabled);
    parents[e.Level] = item;
  }
}

widgets::MainMenuItem* TMainForm::Item(std::string_view name) const {
  return MainMenu.Find(std::string(name));
}

// --- Commands ---------------------------------------------------------------------------------

void TMainForm::FileNewWindowMiClick() {
  SavePlacement();
  TMainForm* window = CreateMainWindow();
  // A terminate while the new window was being built ends here: no window is shown any more.
  if (widgets::Application* app = widgets::Application::Current(); app && app->Terminated())
    return;
  PlaceNewWindow(*window);
}

void TMainForm::FileCloseMiClick() { Close(); }

}  // namespace app
