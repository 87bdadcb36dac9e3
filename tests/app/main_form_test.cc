// The main window under Xvfb: its menu bar against the table of the menus, the keyboard rules,
// the welcome page and the settings it takes over, the error dialog of every kind, placement on
// fake monitors, the window list with cascading, and the end of the program with the last window.
#include "app/main_form.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/rules/menu_state.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "base/clock.h"
#include "core/tick_log.h"
#include "shell_fixture.h"
#include "tree/viewer.h"
#include "widgets/screen.h"

namespace app_test {
namespace {

using app::TMainForm;
using app::WindowList;
using widgets::Rect;

// The menu bar as the menus' description gives it, top to bottom: level, name, caption shown,
// shortcut, shown. A null caption is not compared (the hidden platform menu has none given).
struct MenuRow {
  int level;
  const char* name;
  const char* caption;
  const char* shortcut;
  bool visible;
};

const MenuRow kExpectedMenu[] = {
    {0, "FileMacMi", nullptr, "", false},
    {1, "FileMacAboutMi", "About Vantrel JSON Viewer", "", true},
    {1, "FileMacCheckForUpdateMi", "Check For Update", "", true},
    {1, "FileMacSepMi", "", "", true},
    {1, "FileMacPreferenceMi", "Preferences", "Ctrl+,", true},
    {0, "FileMi", "File", "", true},
    {1, "FileNewWindowMi", "New Window", "Ctrl+Shift+N", true},
    {1, "FileOpenMi", "Open...", "Ctrl+O", true},
    {1, "FileOpenDirectoryMi", "Open Folder...", "Ctrl+Shift+O", true},
    {1, "FileOpenURLMi", "Open URL...", "Ctrl+Alt+O", true},
    {1, "FileOpenFromClipboardMI", "Open Clipboard...", "Ctrl+V", true},
    // Shown only while the recent list has entries.
    {1, "FileOpenRecentMi", "Open Recent", "", false},
    {1, "MenuItem13", "", "", true},
    {1, "FileExportDataAsMi", "Export Data As", "", true},
    {2, "FileExportDataAsJsonMi", "JSON", "", true},
    {2, "FileExportDataAsMinifiedMi", "Minified JSON", "", true},
    {2, "FileExportDataAsFormattedMi", "Formated JSON", "", true},
    {2, "SepMi3", "", "", true},
    {2, "FileExportDataAsMinifiedXmlMi", "Minified XML", "", true},
    {2, "FileExportDataAsFormattedXmlMi", "Formatted XML", "", true},
    {2, "SepMi4", "", "", true},
    {2, "FileExportDataAsCsvMi", "CSV", "", true},
    {1, "FileExportSelectionAsMi", "Export Selection As", "", true},
    {2, "FileExportSelectionAsJsonMi", "JSON", "Ctrl+E", true},
    {2, "FileExportSelectionAsMinifiedMi", "Minified JSON", "Ctrl+Shift+E", true},
    {2, "FileExportSelectionAsFormattedMi", "Formatted JSON", "Ctrl+Shift+Alt+E", true},
    {2, "SepMi1", "", "", true},
    {2, "FileExportSelectionAsMinifiedXmlMi", "Minified XML", "", true},
    {2, "FileExportSelectionAsFormattedXmlMi", "Formatted XML", "", true},
    {2, "SepMi2", "", "", false},
    {2, "FileExportSelectionAsCsvMi", "CSV", "", false},
    {1, "FileCloseSepMi", "", "", true},
    {1, "FileCloseMi", "Close", "Alt+F4", true},
    {0, "EditMi", "Edit", "", true},
    {1, "EditFindMi", "Find", "Ctrl+F", true},
    {1, "EditFindNextMi", "Find Next", "F3", true},
    {1, "EditFindPrevMi", "Find Previous", "Shift+F3", true},
    {1, "EditFindSepMi", "", "", true},
    {1, "EditCopyDataMi", "Copy Data", "Ctrl+D", true},
    {1, "EditCopyDataAsMi", "Copy Data As", "", true},
    {2, "EditCopyDataAsMinifiedMi", "Minified Data", "Ctrl+Shift+D", true},
    {2, "EditCopyDataAsFormattedMi", "Formatted Data", "Ctrl+Shift+Alt+D", true},
    {1, "EditCopyDataSepMi", "", "", true},
    {1, "EditCopySelectionNameMi", "Copy Selection Name", "Ctrl+N", true},
    {1, "EditCopySelectionValueMi", "Copy Selection Value", "Ctrl+C", true},
    {1, "EditCopySelectionValueAsMi", "Copy Selection Value As", "", true},
    {2, "EditCopySelectionValueAsMinifiedMi", "Minified Value", "Ctrl+Shift+C", true},
    {2, "EditCopySelectionValueAsFormattedMi", "Formatted Value", "Ctrl+Shift+Alt+C", true},
    {1, "Separator1", "", "", true},
    {1, "EditCopySelectionPathMI", "Copy Selection Path", "Ctrl+P", true},
    {1, "EditCopySelectionSepMi", "", "", true},
    {1, "EditPreferenceMi", "Preference", "Ctrl+,", true},
    {0, "ViewMi", "View", "", true},
    {1, "ViewEncreaseFontSizeMi", "Increase Font Size", "Ctrl+=", false},
    {1, "ViewDecreaseFontSizeMi", "Decrease Font Size", "Ctrl+-", false},
    {1, "ViewDefaultFontSizeMi", "Default Font Size", "Ctrl+0", false},
    {1, "MenuItem53", "", "", false},
    {1, "ViewShowHideStatusBarMi", "Hide Status Bar", "", true},
    {1, "ViewShowHideNodePathMi", "Hide Node Path", "", true},
    {1, "MenuItem58", "", "", true},
    {1, "ViewRefreshDataMi", "Refresh Data", "F5", true},
    {1, "Separator2", "", "", true},
    {1, "ViewExpandAllMi", "Expand All", "Shift+Alt+Right", true},
    {1, "ViewExpandNextLevelMi", "Expand Next Level", "Alt+Right", true},
    {1, "MenuItem59", "", "", false},
    {1, "ViewCollapseAllMi", "Collapse All", "Shift+Alt+Left", true},
    {1, "ViewCollapseCurrentLevelMi", "Collapse Current Level", "Alt+Left", true},
    {0, "HelpMi", "Help", "", true},
    {1, "HelpCheckForUpdateMi", "Check For Update", "", true},
    {1, "HelpUpdateAvailableMi", "Update Available", "", false},
    {1, "HelpReleaseNotesMi", "Release Notes", "", true},
    {1, "HelpContactSupportMi", "Contact Support", "", true},
    {1, "HelpTwitterMi", "X", "", true},
    {1, "MenuItem63", "", "", true},
    {1, "HelpLegalMi", "Legal", "", true},
    {1, "HelpAboutMi", "About", "", true},
};

int LevelOf(const widgets::MainMenuItem* item) {
  int level = 0;
  for (const widgets::MainMenuItem* p = item->Parent(); p; p = p->Parent()) ++level;
  return level;
}

TEST_F(ShellTest, MenuBarMatchesTheMenuTable) {
  TMainForm* w = app::CreateMainWindow();
  const auto items = w->MainMenu().AllItems();
  ASSERT_EQ(items.size(), std::size(kExpectedMenu));
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuRow& row = kExpectedMenu[i];
    const widgets::MainMenuItem* item = items[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(item->Name(), row.name);
    // The entry's id finds it: the ids follow the menu order.
    EXPECT_EQ(w->Item(static_cast<app::CommandId>(i)), item);
    EXPECT_EQ(LevelOf(item), row.level);
    if (row.caption) {
      EXPECT_EQ(item->Caption(), row.caption);
    }
    EXPECT_EQ(widgets::ShortCutToText(item->GetShortCut()), row.shortcut);
    EXPECT_EQ(item->Visible(), row.visible);
    // The welcome page disables Find Next, Find Previous and the document's items.
    const std::string name = row.name;
    bool document_item = name == "EditFindNextMi" || name == "EditFindPrevMi";
    for (app::CommandId id : app::kDocumentItems)
      document_item = document_item || w->Item(id) == item;
    EXPECT_EQ(item->Enabled(), !document_item);
  }
}

// The menu-state rules name the menu bar's menus and the File menu's load commands themselves:
// they must be the table's.
TEST_F(ShellTest, MenuStateListsMatchTheMenuBar) {
  TMainForm* w = app::CreateMainWindow();
  std::vector<app::CommandId> menus;
  for (const auto& menu : w->MainMenu().Items())
    for (size_t i = 0; i < app::kCommandCount; ++i)
      if (w->Item(static_cast<app::CommandId>(i)) == menu.get())
        menus.push_back(static_cast<app::CommandId>(i));
  EXPECT_EQ(menus,
            std::vector<app::CommandId>(app::kMenuBarMenus.begin(), app::kMenuBarMenus.end()));
  for (app::CommandId id : app::kFileMenuLoadItems)
    EXPECT_EQ(w->Item(id)->Parent(), w->Item(app::CommandId::kFileMi));
}

// The client area shows one thing at a time, whatever it showed before.
TEST_F(ShellTest, ClientAreaShowsOneThingAtATime) {
  using app::ClientContent;
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  ASSERT_TRUE(w->OpenFiles({WriteFile("data.json", "[1]")}));
  auto* tree = w->Tree();
  const struct {
    ClientContent content;
    bool welcome, label, tree;
  } cases[] = {
      {ClientContent::kGettingData, false, true, false},
      {ClientContent::kWelcome, true, false, false},
      {ClientContent::kTree, false, false, true},
      {ClientContent::kNothing, false, false, false},
      {ClientContent::kTree, false, false, true},
      {ClientContent::kWelcome, true, false, false},
  };
  for (const auto& c : cases) {
    w->ShowInClientArea(c.content);
    SCOPED_TRACE(static_cast<int>(c.content));
    EXPECT_EQ(w->Welcome().Visible(), c.welcome);
    EXPECT_EQ(w->OpenURLLabel().Visible(), c.label);
    EXPECT_EQ(GTK_WIDGET_VISIBLE(tree->Widget()) != 0, c.tree);
    EXPECT_EQ(w->ShowsTree(), c.tree);
  }
}

// A command item offered as working must do something: every enabled item without a submenu
// that is shown has a handler (Open Recent's items are the recent list's, made when it is shown).
TEST_F(ShellTest, NoEnabledMenuItemIsWithoutCommand) {
  TMainForm* w = app::CreateMainWindow();
  for (const widgets::MainMenuItem* item : w->MainMenu().AllItems()) {
    if (!item->Items().empty() || item->IsSeparator() || !item->Enabled() || !item->Visible() ||
        item->Name() == "FileOpenRecentMi")
      continue;
    SCOPED_TRACE(item->Name());
    EXPECT_TRUE(static_cast<bool>(item->OnClick));
  }
}

TEST_F(ShellTest, MenuShortcutsRunOnlyItemsThatCanRun) {
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  w->Activate();
  Pump();
  GtkWidget* win =
      w->Welcome().AllPanel().Widget();  // keys reach the window through any of its parts
  std::vector<std::string> ran;
  for (widgets::MainMenuItem* item : w->MainMenu().AllItems())
    if (item->Items().empty() && !item->IsSeparator() && item->Name() != "FileCloseMi" &&
        item->Name() != "FileNewWindowMi")
      item->OnClick = [&ran, item] { ran.push_back(item->Name()); };
  // The welcome page disables the document's items: the dispatch rules are tested on all.
  for (widgets::MainMenuItem* item : w->MainMenu().AllItems()) item->SetEnabled(true);

  auto press = [&](guint key, int mods) {
    ran.clear();
    SendKey(win, key, GdkModifierType(mods));
    return ran;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(press(GDK_d, GDK_CONTROL_MASK), V{"EditCopyDataMi"});
  EXPECT_EQ(press(GDK_d, GDK_CONTROL_MASK | GDK_SHIFT_MASK), V{"EditCopyDataAsMinifiedMi"});
  EXPECT_EQ(press(GDK_Right, GDK_MOD1_MASK | GDK_SHIFT_MASK), V{"ViewExpandAllMi"});
  EXPECT_EQ(press(GDK_Right, GDK_MOD1_MASK), V{"ViewExpandNextLevelMi"});
  EXPECT_EQ(press(GDK_F5, 0), V{"ViewRefreshDataMi"});
  // The hidden platform menu's Preferences shares Ctrl+, with Edit > Preference.
  EXPECT_EQ(press(GDK_comma, GDK_CONTROL_MASK), V{"EditPreferenceMi"});
  // Hidden items, a disabled menu, a disabled submenu and a removed shortcut do nothing.
  EXPECT_EQ(press(GDK_equal, GDK_CONTROL_MASK), V{});
  EXPECT_EQ(press(GDK_0, GDK_CONTROL_MASK), V{});
  w->Item(app::CommandId::kEditMi)->SetEnabled(false);
  EXPECT_EQ(press(GDK_d, GDK_CONTROL_MASK), V{});
  w->Item(app::CommandId::kEditMi)->SetEnabled(true);
  w->Item(app::CommandId::kEditCopyDataAsMi)->SetEnabled(false);
  EXPECT_EQ(press(GDK_d, GDK_CONTROL_MASK | GDK_SHIFT_MASK), V{});
  EXPECT_EQ(press(GDK_d, GDK_CONTROL_MASK), V{"EditCopyDataMi"});
  w->Item(app::CommandId::kEditCopyDataMi)->SetVisible(false);
  EXPECT_EQ(press(GDK_d, GDK_CONTROL_MASK), V{});
  w->Item(app::CommandId::kEditCopyDataMi)->SetVisible(true);
  widgets::MainMenuItem* paste = w->Item(app::CommandId::kFileOpenFromClipboardMI);
  const widgets::ShortCut ctrl_v = paste->GetShortCut();
  paste->SetShortCut({});
  // (With the find box disabled the window itself opens the clipboard, see FormShortCut.)
  w->Finder().Find_edt().SetEnabled(true);
  EXPECT_EQ(press(GDK_v, GDK_CONTROL_MASK), V{});
  paste->SetShortCut(ctrl_v);
  EXPECT_EQ(press(GDK_v, GDK_CONTROL_MASK), V{"FileOpenFromClipboardMI"});
}

TEST_F(ShellTest, WindowShortcutsComeBeforeTheMenu) {
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  w->Activate();
  Pump();
  GtkWidget* win =
      w->Welcome().AllPanel().Widget();  // keys reach the window through any of its parts
  int find_next_menu = 0, next = 0, prev = 0, case_changes = 0;
  w->Item(app::CommandId::kEditFindNextMi)->SetEnabled(true);
  w->Item(app::CommandId::kEditFindNextMi)->OnClick = [&] { ++find_next_menu; };
  w->Finder().NextFind_btn().OnClick = [&] { ++next; };
  w->Finder().PrevFind_btn().OnClick = [&] { ++prev; };
  w->Finder().CaseSensitivity_tb().OnChange = [&] { ++case_changes; };

  // The welcome page: buttons disabled, F3 is taken and nothing runs.
  SendKey(win, GDK_F3);
  SendKey(win, GDK_c, GDK_MOD1_MASK);
  EXPECT_EQ(find_next_menu + next + prev + case_changes, 0);

  w->Finder().NextFind_btn().SetEnabled(true);
  w->Finder().PrevFind_btn().SetEnabled(true);
  w->Finder().CaseSensitivity_tb().SetEnabled(true);
  SendKey(win, GDK_F3);
  SendKey(win, GDK_F3, GDK_CONTROL_MASK);
  SendKey(win, GDK_F3, GDK_SHIFT_MASK);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(prev, 1);
  EXPECT_EQ(find_next_menu, 0);
  SendKey(win, GDK_c, GDK_MOD1_MASK);
  EXPECT_EQ(case_changes, 1);
  EXPECT_TRUE(w->Finder().CaseSensitivity_tb().Down());

  // Enter steps only from the find box.
  SendKey(win, GDK_Return);
  EXPECT_EQ(next, 2);
  w->Finder().Find_edt().SetEnabled(true);
  w->Finder().Find_edt().SetFocus();
  Pump();
  SendKey(w->Finder().Find_edt().Widget(), GDK_Return);
  SendKey(w->Finder().Find_edt().Widget(), GDK_Return, GDK_SHIFT_MASK);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(prev, 2);
}

TEST_F(ShellTest, NewWindowShowsTheWelcomePageAndTakesTheSettingsOver) {
  TMainForm* w = app::CreateMainWindow();
  EXPECT_EQ(w->Caption(), "Vantrel JSON Viewer");
  EXPECT_EQ(w->Welcome().Main1Label().Caption(), "Welcome to Vantrel JSON Viewer.");
  EXPECT_EQ(w->Welcome().Main2Label().Caption(), "Open");
  EXPECT_EQ(w->Welcome().Main3Label().Caption(), ", paste or drag and drop .json file here.");
  EXPECT_TRUE(w->Welcome().AllPanel().Visible());
  EXPECT_FALSE(w->OpenURLLabel().Visible());
  EXPECT_TRUE(w->Finder().Find_pnl().Visible());
  EXPECT_TRUE(w->TopSepLabel().Visible());
  EXPECT_FALSE(w->Finder().Find_edt().Enabled());
  EXPECT_FALSE(w->Finder().CaseSensitivity_tb().Enabled());
  EXPECT_FALSE(w->Finder().Regex_tb().Enabled());
  EXPECT_FALSE(w->Finder().NextFind_btn().Enabled());
  EXPECT_FALSE(w->Finder().FindResult_se().Visible());
  EXPECT_EQ(w->Finder().Find_edt().Placeholder(), "Find");
  EXPECT_TRUE(w->StatusBar().Visible());
  EXPECT_TRUE(w->PathBar().Visible());
  EXPECT_TRUE(w->StatusBar().Main_sb().Visible());
  EXPECT_EQ(w->Provider(), nullptr);
  // A first run: a new 64-digit ID, Logging 1.
  const std::string& id = app::Settings().ID;
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(app::Settings().Logging, 1);
  EXPECT_TRUE(WindowList::Contains(w));
  EXPECT_EQ(app::FirstMainForm(), w);

  // The welcome lines end a little below the middle; line 2 is centred as one unit.
  w->Show();
  Pump(100);
  const GtkAllocation& panel = w->Welcome().AllPanel().Widget()->allocation;
  const int line_height = w->Welcome().Main1Label().Height();
  EXPECT_EQ(w->Welcome().Line2Top() + w->Welcome().Main2Label().Height() +
                w->Welcome().Main3Label().Height() + 2,
            panel.height / 2 + line_height +
                std::max(w->Welcome().Main2Label().Height(), w->Welcome().Main3Label().Height()) +
                2);
  const GtkAllocation& l2 = w->Welcome().Main2Label().Widget()->allocation;
  const GtkAllocation& l3 = w->Welcome().Main3Label().Widget()->allocation;
  EXPECT_EQ(l3.x, l2.x + l2.width);
  EXPECT_LE(std::abs((l2.x - panel.x) - (panel.x + panel.width - (l3.x + l3.width))), 1);
}

TEST_F(ShellTest, BarsFollowTheStoredViewKeys) {
  WriteConfig(R"({"View":{"StatusBar":false,"NodePathStatusBar":false},"Logging":0})");
  TMainForm* w = app::CreateMainWindow();
  EXPECT_FALSE(w->StatusBar().Visible());
  EXPECT_FALSE(w->StatusBar().Main_sb().Visible());
  EXPECT_FALSE(w->PathBar().NodePath_sb().Visible());
  EXPECT_EQ(w->Item(app::CommandId::kViewShowHideStatusBarMi)->Caption(), "Show Status Bar");
  EXPECT_EQ(w->Item(app::CommandId::kViewShowHideNodePathMi)->Caption(), "Show Node Path");
  // The stored opt-out holds from the window's creation on.
  EXPECT_EQ(app::Settings().Logging, 0);
  w->Show();
  EXPECT_EQ(app::Settings().Logging, 0);
  // The broadcasts reach every window.
  TMainForm* w2 = app::CreateMainWindow();
  app::ShowStatusBarInAllWindows(true);
  EXPECT_TRUE(w->StatusBar().Main_sb().Visible());
  EXPECT_TRUE(w2->StatusBar().Main_sb().Visible());
  EXPECT_EQ(w2->Item(app::CommandId::kViewShowHideStatusBarMi)->Caption(), "Hide Status Bar");
  app::ShowUpdateAvailable();
  EXPECT_TRUE(w->Item(app::CommandId::kHelpUpdateAvailableMi)->Visible());
  EXPECT_TRUE(w2->Item(app::CommandId::kHelpUpdateAvailableMi)->Visible());
}

// Help > Update Available opens the address the service gave, through the browser, and only
// when it is a web address.
TEST_F(ShellTest, UpdateAvailableOpensOnlyAWebAddressFromTheService) {
  // A stand-in for xdg-open, found first in PATH, that records each address it is given.
  const std::string bin = ConfigFolder() + "bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  const std::string opened = ConfigFolder() + "opened";
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  TMainForm* w = app::CreateMainWindow();
  app::ShowUpdateAvailable();
  auto opened_text = [&] {
    std::ifstream in(opened);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  for (const char* url : {"mailto:sales@vantrel.example", "file:///etc/passwd",
                          "https://www.vantrel.example/download"}) {
    app::Settings().UpdateInformation.URL = url;
    w->Item(app::CommandId::kHelpUpdateAvailableMi)->Click();
  }
  EXPECT_TRUE(PumpUntil([&] { return !opened_text().empty(); }, 5000));
  Pump(100);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(opened_text(), "https://www.vantrel.example/download\n");
}

TEST_F(ShellTest, ErrorDialogForEveryKindIsTimedInTheLog) {
  using core::TVViewErrorType;
  TMainForm* w = app::CreateMainWindow();
  base::ScopedFakeClock clock(1000);
  // The dialog stays open 250 ms.
  widgets::SetMessageDialogHook([&](const widgets::MessageDialogRequest& r) -> std::optional<int> {
    dialogs.push_back(r);
    clock.AdvanceMs(250);
    return widgets::kResultOk;
  });
  const struct {
    TVViewErrorType kind;
    const char* text;
  } cases[] = {
      {TVViewErrorType::vveFileNotValid, "This file is not valid JSON data."},
      {TVViewErrorType::vvePasteFromClipboard, "Clipboard string is not a valid JSON"},
      {TVViewErrorType::vveFilesReadError,
       "Some files are not in the correct JSON format and cannot be opened as a union."},
      {TVViewErrorType::vveNoFilesError, "This directory is empty."},
      {TVViewErrorType::vveCopyToClipBoard, "Error in copying the result to clipboard."},
      {TVViewErrorType::vveExportToFile, "Error in exporting the result to file."},
      {TVViewErrorType::vveNone, "Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs.clear();
    core::SaveTickLog(false, false);
    // Through the view's error event, as a failed load reports it.
    w->View()->OnError(w->View(), c.kind);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Error");
    EXPECT_EQ(dialogs[0].text, c.text);
    EXPECT_EQ(dialogs[0].type, widgets::MessageDialogType::kError);
    EXPECT_EQ(dialogs[0].buttons, widgets::kButtonOk);
    EXPECT_EQ(core::TickLogText(),
              std::string("[{\"Task\":\"Error\",\"Time\":250,\"Message\":\"") + c.text + "\"}]");
  }
}

TEST_F(ShellTest, StoredPlacementOnTheSecondMonitorStays) {
  widgets::SetFakeMonitorsForTesting(
      {{{0, 0, 800, 600}, 96}, {{800, 0, 1024, 768}, 96}});
  WriteConfig(R"({"Window":{"Left":900,"Top":40,"Width":700,"Height":500}})");
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  Pump();
  EXPECT_EQ(w->Bounds(), (Rect{900, 40, 700, 500}));
}

TEST_F(ShellTest, PlacementThatDoesNotFitFallsBackInsideTheWorkArea) {
  // 600 x 800 at 150, 150 does not fit a monitor 768 pixels high.
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1024, 768}, 96}});
  WriteConfig(R"({"Window":{"Left":3000,"Top":40,"Width":700,"Height":500}})");
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  Pump();
  EXPECT_EQ(w->Bounds(), (Rect{150, 0, 600, 768}));
}

TEST_F(ShellTest, WithoutConfigTheWindowIsCentred) {
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, 96}});
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  Pump();
  EXPECT_EQ(w->Bounds(), (Rect{340, 112, 600, 800}));
}

// The window's bounds once the window system has applied them.
Rect SettledBounds(TMainForm* w, const Rect& expected) {
  PumpUntil([&] { return w->Bounds() == expected; }, 2000);
  return w->Bounds();
}

TEST_F(ShellTest, NewWindowsCascadeFromTheNewestOpenWindow) {
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, 96}});
  WriteConfig(R"({"Window":{"Left":100,"Top":50,"Width":640,"Height":480}})");
  TMainForm* w1 = app::CreateMainWindow();
  app::PlaceNewWindow(*w1);
  // The only window is centred at its stored size.
  EXPECT_EQ(SettledBounds(w1, {320, 272, 640, 480}), (Rect{320, 272, 640, 480}));
  TMainForm* w2 = app::CreateMainWindow();
  app::PlaceNewWindow(*w2);
  EXPECT_EQ(SettledBounds(w2, {344, 296, 640, 480}), (Rect{344, 296, 640, 480}));
  TMainForm* w3 = app::CreateMainWindow();
  app::PlaceNewWindow(*w3);
  EXPECT_EQ(SettledBounds(w3, {368, 320, 640, 480}), (Rect{368, 320, 640, 480}));
  // Closing one of several windows saves nothing.
  std::remove(ConfigFile().c_str());
  ASSERT_TRUE(w2->Close());
  struct stat st;
  EXPECT_NE(stat(ConfigFile().c_str(), &st), 0);
  EXPECT_FALSE(WindowList::Contains(w2));
  EXPECT_EQ(WindowList::Count(), 2u);
  WriteConfig(R"({"Window":{"Left":100,"Top":50,"Width":640,"Height":480}})");
  EXPECT_FALSE(application->Terminated());
  // W4 follows W3, the newest window still open.
  TMainForm* w4 = app::CreateMainWindow();
  app::PlaceNewWindow(*w4);
  EXPECT_EQ(SettledBounds(w4, {392, 344, 640, 480}), (Rect{392, 344, 640, 480}));
  EXPECT_EQ(app::FirstMainForm(), w1);
  EXPECT_EQ(app::LastMainForm(), w4);
}

TEST_F(ShellTest, ClosingTheLastWindowSavesAndEndsTheProgram) {
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, 96}});
  TMainForm* w1 = app::CreateMainWindow();
  app::PlaceNewWindow(*w1);
  TMainForm* w2 = app::CreateMainWindow();
  app::PlaceNewWindow(*w2);
  ASSERT_TRUE(w1->Close());
  EXPECT_FALSE(application->Terminated());
  const Rect last = w2->Bounds();
  // Through the menu: File > Close.
  w2->Item(app::CommandId::kFileCloseMi)->Click();
  EXPECT_TRUE(application->Terminated());
  EXPECT_EQ(WindowList::Count(), 0u);
  EXPECT_EQ(app::FirstMainForm(), nullptr);
  // Config.json holds the last window's placement, readable by its owner only.
  struct stat st;
  ASSERT_EQ(stat(ConfigFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(ConfigFile());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"Left\": " + std::to_string(last.left)), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("\"Width\": " + std::to_string(last.width)), std::string::npos);
  // Released windows are deleted once no method of theirs runs.
  application.reset();
}

TEST_F(ShellTest, NewWindowCommandSavesAndCascades) {
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, 96}});
  TMainForm* w1 = app::CreateMainWindow();
  app::PlaceNewWindow(*w1);
  w1->Item(app::CommandId::kFileNewWindowMi)->Click();
  ASSERT_EQ(WindowList::Count(), 2u);
  TMainForm* w2 = app::LastMainForm();
  EXPECT_TRUE(w2->Visible());
  const Rect r1 = w1->Bounds();
  EXPECT_EQ(w2->Bounds().left, r1.left + 24);
  EXPECT_EQ(w2->Bounds().top, r1.top + 24);
  // The placement of the window that asked was saved first.
  struct stat st;
  EXPECT_EQ(stat(ConfigFile().c_str(), &st), 0);
}

TEST_F(ShellTest, OpenedDocumentReplacesTheWelcomePageWithTheTree) {
  WriteConfig(R"({"Style":{"ContentEven":1193046,"StringDark":65793,"BrandPrimary":7}})");
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  const std::string file = WriteFile("data.json", R"({"a": [1, 2, {"b": "c"}], "d": true})");
  ASSERT_TRUE(w->OpenFiles({file}));
  ASSERT_NE(w->Provider(), nullptr);
  auto* tree = w->Tree();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(tree->Widget()));
  EXPECT_FALSE(w->Welcome().AllPanel().Visible());
  EXPECT_FALSE(w->OpenURLLabel().Visible());
  EXPECT_EQ(w->Caption(), "data.json - Vantrel JSON Viewer");
  EXPECT_EQ(process->Title(), "data.json - Vantrel JSON Viewer");
  EXPECT_TRUE(w->Finder().Find_edt().Enabled());
  EXPECT_TRUE(w->Finder().Regex_tb().Enabled());
  EXPECT_TRUE(w->Finder().CaseSensitivity_tb().Enabled());
  EXPECT_EQ(tree->Store().Root()->ChildCount(), 2u);
  // The thirty colours come from the Style section, the stored ones and the defaults alike.
  using core::TreeColor;
  const core::TreeColors& style = app::Settings().Style.Colors;
  EXPECT_EQ(tree->Colors.Get(TreeColor::kContentEven, false), 1193046);
  EXPECT_EQ(tree->Colors.Get(TreeColor::kString, true), 65793);
  EXPECT_EQ(tree->Colors, style);
  EXPECT_NE(tree->Colors.Get(TreeColor::kContentOdd, false), 7);

  // A document that fails to load: the error dialog, then the welcome page again.
  const std::string bad = WriteFile("bad.json", "{\"a\": ");
  dialogs.clear();
  EXPECT_FALSE(w->OpenFiles({bad}));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "This file is not valid JSON data.");
  EXPECT_TRUE(w->Welcome().AllPanel().Visible());
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(tree->Widget()));
  EXPECT_EQ(w->Caption(), "Vantrel JSON Viewer");

  // Two files make one document; the caption names the first.
  const std::string second = WriteFile("more.json", "[3]");
  ASSERT_TRUE(w->OpenFiles({file, second}));
  EXPECT_EQ(w->Caption(), "data.json, ... - Vantrel JSON Viewer");
}

}  // namespace
}  // namespace app_test
