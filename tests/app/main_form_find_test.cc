// The main window's find bar, menu states and commands under Xvfb, driven by keys: typing a
// search, stepping with F3, Shift+F3 and Enter, the jump-to-match box, the options, Ctrl+V in
// the find box and in the tree, the menu states for the focused node, Expand All back to the
// current match, copying, the bars' toggles and the Help links.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_form.h"
#include "app/rules/find_bar_state.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "core/node_store.h"
#include "core/provider.h"
#include "form_test_util.h"
#include "shell_fixture.h"
#include "tree/viewer.h"
#include "widgets/file_drop.h"
#include "widgets/open_dialog.h"

namespace app_test {
namespace {

using app::TMainForm;

class FindBarTest : public ShellTest {
 protected:
  // A window showing `text`, its tree holding the keyboard focus.
  TMainForm* Open(const std::string& text) {
    const std::string path = WriteFile("doc.json", text);
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    w->Activate();
    Pump();
    EXPECT_TRUE(w->OpenFiles({path}));
    Pump();
    return w;
  }
  static void Type(GtkWidget* widget, const std::string& text) {
    for (char c : text) SendKey(widget, gdk_unicode_to_keyval(static_cast<guchar>(c)));
  }
  static bool SearchEnded(TMainForm* w) { return !w->View()->FindRunning(); }
  static std::string Clipboard() {
    gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string text = t ? t : "";
    g_free(t);
    return text;
  }
  static bool Enabled(TMainForm* w, app::CommandId item) { return w->Item(item)->Enabled(); }
};

const char* const kFiveMatches =
    R"({"a":"ab","b":{"c":"ab","d":["ab","x","ab"]},"e":{"f":{"g":"ab"}}})";

TEST_F(FindBarTest, TypingSearchesAndKeysStepThroughTheMatches) {
  TMainForm* w = Open(kFiveMatches);
  w->RunCommand(app::CommandId::kEditFindMi);
  Pump();
  ASSERT_TRUE(w->Finder().Find_edt().Focused());
  Type(w->Finder().Find_edt().Widget(), "ab");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindResultIndex() == 0; }));
  Pump();
  EXPECT_EQ(w->Finder().Find_edt().Text(), "ab");
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "1/5");
  EXPECT_TRUE(w->Finder().FindResult_lbl().Visible());
  EXPECT_TRUE(w->Finder().NextFind_btn().Enabled());
  EXPECT_TRUE(w->Finder().PrevFind_btn().Enabled());
  EXPECT_TRUE(Enabled(w, app::CommandId::kEditFindNextMi));
  const std::string status = w->StatusBar().Main_sb().Panel(2).text;
  EXPECT_EQ(status.rfind("Find: ", 0), 0u);
  EXPECT_EQ(status.substr(status.size() - 4), "ms  ");
  // While a search text stands there, the tree shows escapes as written.
  EXPECT_FALSE(w->View()->UnicodeSuportMode());

  GtkWidget* box = w->Finder().Find_edt().Widget();
  SendKey(box, GDK_F3);
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "2/5");
  SendKey(box, GDK_Return);
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "3/5");
  SendKey(box, GDK_Return, GDK_SHIFT_MASK);
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "2/5");
  SendKey(box, GDK_F3, GDK_SHIFT_MASK);
  SendKey(box, GDK_F3, GDK_SHIFT_MASK);
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "5/5");  // wrapped around
  // F3 works from the tree too; Enter there does not step.
  tree::TVViewer* tree = w->Tree();
  gtk_widget_grab_focus(tree->Area());
  Pump();
  SendKey(tree->Area(), GDK_F3);
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "1/5");
  SendKey(tree->Area(), GDK_Return);
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "1/5");
  EXPECT_EQ(tree->FocusedNode(), w->View()->ResultNode());
}

TEST_F(FindBarTest, EmptyBoxOneMatchAndBrokenExpression) {
  TMainForm* w = Open(R"({"one":"unique","two":"\u00e9"})");
  w->Finder().Find_edt().SetText("unique");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindCount() == 1; }));
  Pump();
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "1/1");
  EXPECT_FALSE(w->Finder().NextFind_btn().Enabled());
  EXPECT_FALSE(w->Finder().PrevFind_btn().Enabled());

  w->Finder().Find_edt().SetText("");
  Pump();
  EXPECT_FALSE(w->Finder().FindResult_lbl().Visible());
  EXPECT_EQ(w->StatusBar().Main_sb().Panel(2).text, "");
  EXPECT_FALSE(w->Finder().NextFind_btn().Enabled());
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditFindNextMi));
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditFindPrevMi));
  EXPECT_TRUE(w->View()->UnicodeSuportMode());

  w->Finder().Regex_tb().SetDown(true);
  EXPECT_EQ(w->Finder().Find_edt().Placeholder(), "Find RegEx");
  w->Finder().Find_edt().SetText("(un");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w); }));
  Pump();
  EXPECT_EQ(w->Finder().Find_edt().Color(),
            static_cast<widgets::ColorValue>(app::kInvalidFindColor));
  w->Finder().Find_edt().SetText("(un)");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindCount() == 1; }));
  Pump();
  EXPECT_EQ(w->Finder().Find_edt().Color(), widgets::kDefaultColor);
}

// The light red of an expression that does not compile goes with the box's text: whatever opens
// another document or closes this one empties the box and takes the red with it, though the view
// of a closed document reports no search; a refresh puts the expression back, and its red.
TEST_F(FindBarTest, TheRedOfABrokenExpressionGoesWithTheTextOfTheBox) {
  TMainForm* w = Open(R"({"one":"unique"})");
  const std::string first = w->Provider()->FileNames().front();
  const std::string other = WriteFile("other.json", "[1,2]");
  const std::string broken = WriteFile("broken.json", "{oops");
  widgets::OpenDialog::SetHook([&](const widgets::OpenDialog&) {
    return std::optional<std::vector<std::string>>(std::vector<std::string>{other});
  });
  widgets::Edit& box = w->Finder().Find_edt();
  const auto red = static_cast<widgets::ColorValue>(app::kInvalidFindColor);
  auto shows = [&](const std::string& name) {
    return !w->Loading() && w->ShowsTree() && w->Provider()->FileNames().front() == name;
  };
  const struct {
    const char* what;
    std::function<void()> act;
  } paths[] = {
      {"File > Open", [&] { w->Item(app::CommandId::kFileOpenMi)->Click(); }},
      {"a drop", [&] { ASSERT_TRUE(w->DropTarget()->Drop("file://" + other)); }},
      {"a recent item",
       [&] {
         for (const auto& item : w->Item(app::CommandId::kFileOpenRecentMi)->Items())
           if (item->Caption() == other) return item->Click();
         FAIL() << "no recent item for " << other;
       }},
      {"a document that fails to open (this one closes)", [&] { w->OpenFile(broken); }},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.what);
    if (!shows(first)) ASSERT_TRUE(w->OpenFiles({first}));
    w->Finder().Regex_tb().SetDown(true);
    box.SetText("(un");
    ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && box.Color() == red; }));
    path.act();
    ASSERT_TRUE(PumpUntil([&] { return !w->Loading() && (shows(other) || !w->ShowsTree()); }));
    Pump();
    EXPECT_EQ(box.Text(), "");
    EXPECT_EQ(box.Color(), widgets::kDefaultColor);
  }
  widgets::OpenDialog::SetHook({});
  ASSERT_TRUE(w->OpenFiles({first}));
  box.SetText("(un");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && box.Color() == red; }));
  w->RunCommand(app::CommandId::kViewRefreshDataMi);
  ASSERT_TRUE(PumpUntil([&] { return shows(first) && SearchEnded(w) && box.Text() == "(un"; }));
  Pump();
  EXPECT_EQ(box.Color(), red);
}

TEST_F(FindBarTest, JumpToMatchWrapsZeroToTheLastAndBeyondToTheFirst) {
  TMainForm* w = Open(kFiveMatches);
  w->Finder().Find_edt().SetText("ab");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindResultIndex() == 0; }));
  w->Finder().FindResult_lbl().OnClick();
  EXPECT_TRUE(w->Finder().FindResult_se().Visible());
  EXPECT_FALSE(w->Finder().FindResult_lbl().Visible());
  EXPECT_EQ(w->Finder().FindResult_se().Value(), 1);
  w->Finder().FindResult_se().SetValue(3);
  EXPECT_EQ(w->View()->FindResultIndex(), 2);
  w->Finder().FindResult_se().SetValue(0);
  EXPECT_EQ(w->View()->FindResultIndex(), 4);
  EXPECT_EQ(w->Finder().FindResult_se().Value(), 5);
  w->Finder().FindResult_se().SetValue(99);
  EXPECT_EQ(w->View()->FindResultIndex(), 0);
  EXPECT_EQ(w->Finder().FindResult_se().Value(), 1);
  w->Finder().FindResult_se().OnEditingDone();
  EXPECT_FALSE(w->Finder().FindResult_se().Visible());
  EXPECT_TRUE(w->Finder().FindResult_lbl().Visible());
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "1/5");
}

// Each typed key jumps, not only Enter: 0 is the last match, n + 1 the first; the arrows step.
TEST_F(FindBarTest, JumpToMatchFollowsEveryTypedKeyAndArrow) {
  TMainForm* w = Open(kFiveMatches);
  w->Finder().Find_edt().SetText("ab");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindResultIndex() == 0; }));
  w->Finder().FindResult_lbl().OnClick();
  GtkWidget* box = w->Finder().FindResult_se().Widget();
  struct Step {
    const char* typed;  // replaces the box's text; null: the key below instead
    guint key;
    int64_t index;
    int shown;
  };
  const Step steps[] = {
      {"3", 0, 2, 3}, {"0", 0, 4, 5}, {nullptr, GDK_Up, 0, 1},   {"5", 0, 4, 5},
      {"6", 0, 0, 1}, {"1", 0, 0, 1}, {nullptr, GDK_Down, 4, 5}, {nullptr, GDK_Down, 3, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed ? step.typed : gdk_keyval_name(step.key));
    if (step.typed) {
      w->Finder().FindResult_se().SelectAll();
      Type(box, step.typed);
    } else {
      SendKey(box, step.key);
    }
    Pump();
    EXPECT_TRUE(w->Finder().FindResult_se().Visible());
    EXPECT_EQ(w->View()->FindResultIndex(), step.index);
    EXPECT_EQ(w->Finder().FindResult_se().Value(), step.shown);
  }
}

TEST_F(FindBarTest, OptionKeysSearchAgainAndLeaveTheFocusAndTheCopyItemsAlone) {
  TMainForm* w = Open(R"({"Key":"key","k":[1]})");
  tree::TVViewer* tree = w->Tree();
  w->Finder().Find_edt().SetText("key");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindCount() == 2; }));
  gtk_widget_grab_focus(tree->Area());
  tree->SetFocusedNode(tree->Store().Root()->LastChild());  // "k": a named array
  Pump();
  ASSERT_TRUE(Enabled(w, app::CommandId::kEditCopySelectionValueAsMi));
  SendKey(tree->Area(), GDK_c, GDK_MOD1_MASK);
  EXPECT_TRUE(w->Finder().CaseSensitivity_tb().Down());
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindCount() == 1; }));
  Pump();
  // The new search selected its match, the string "key": its items, with the tree in focus.
  EXPECT_EQ(gtk_window_get_focus(w->Window()), tree->Area());
  EXPECT_EQ(tree->FocusedNode(), tree->Store().Root()->FirstChild());
  for (app::CommandId item : {app::CommandId::kEditCopySelectionNameMi,
                              app::CommandId::kEditCopySelectionValueMi,
                              app::CommandId::kEditCopySelectionPathMI}) {
    EXPECT_TRUE(Enabled(w, item)) << static_cast<int>(item);
  }
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionValueAsMi));
  SendKey(tree->Area(), GDK_r, GDK_MOD1_MASK);
  EXPECT_TRUE(w->Finder().Regex_tb().Down());
  EXPECT_EQ(w->Finder().Find_edt().Placeholder(), "Find RegEx");
  EXPECT_EQ(gtk_window_get_focus(w->Window()), tree->Area());
}

TEST_F(FindBarTest, CtrlVPastesInTheFindBoxAndOpensTheClipboardInTheTree) {
  TMainForm* w = Open(R"({"a":1})");
  const std::string pasted = R"({"pasted":[1,2,3]})";
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pasted.c_str(), -1);
  Pump();
  w->RunCommand(app::CommandId::kEditFindMi);
  Pump();
  EXPECT_TRUE(w->Item(app::CommandId::kFileOpenFromClipboardMI)->GetShortCut().empty());
  SendKey(w->Finder().Find_edt().Widget(), GDK_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(PumpUntil([&] { return w->Finder().Find_edt().Text() == pasted; }));
  EXPECT_EQ(w->Provider()->FileNames().size(), 1u);  // still the file

  tree::TVViewer* tree = w->Tree();
  gtk_widget_grab_focus(tree->Area());
  Pump();
  EXPECT_FALSE(w->Item(app::CommandId::kFileOpenFromClipboardMI)->GetShortCut().empty());
  SendKey(tree->Area(), GDK_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(PumpUntil([&] { return w->RefreshKind() == app::DocumentKind::kClipboard; }));
  EXPECT_EQ(w->Provider()->DataLength(), static_cast<int64_t>(pasted.size()));
  EXPECT_EQ(w->Caption().rfind("Clipboard (", 0), 0u);
  // The load emptied the find box and gave the focus to the tree: Ctrl+V opens again.
  EXPECT_EQ(w->Finder().Find_edt().Text(), "");
}

TEST_F(FindBarTest, MenuStatesFollowTheFocusedNodeAndTheKeyboardFocus) {
  TMainForm* w = Open(R"({"obj":{"inner":"s"},"arr":[{"x":1},"str"]})");
  tree::TVViewer* tree = w->Tree();
  gtk_widget_grab_focus(tree->Area());
  core::Node* obj = tree->Store().Root()->FirstChild();
  core::Node* arr = obj->NextSibling();
  tree->SetExpanded(obj, true);
  tree->SetExpanded(arr, true);
  core::Node* inner = obj->FirstChild();
  core::Node* item0 = arr->FirstChild();
  core::Node* item1 = item0->NextSibling();
  Pump();

  tree->SetFocusedNode(obj);
  EXPECT_EQ(w->PathBar().Text(), "$.obj");
  EXPECT_EQ(w->PathBar().NodePath_sb().Panel(0).text, "$.obj");
  EXPECT_TRUE(Enabled(w, app::CommandId::kEditCopySelectionNameMi));
  EXPECT_TRUE(Enabled(w, app::CommandId::kFileExportSelectionAsMi));
  EXPECT_FALSE(Enabled(w, app::CommandId::kViewCollapseCurrentLevelMi));  // a top-level node
  tree->SetFocusedNode(inner);
  EXPECT_TRUE(Enabled(w, app::CommandId::kViewCollapseCurrentLevelMi));
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionValueAsMi));  // a string
  EXPECT_FALSE(Enabled(w, app::CommandId::kFileExportSelectionAsMi));
  tree->SetFocusedNode(item0);
  EXPECT_EQ(w->PathBar().Text(), "$.arr[0]");
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionNameMi));  // an array item
  EXPECT_TRUE(Enabled(w, app::CommandId::kEditCopySelectionValueAsMi));

  // EnableMenus(true) puts back the states of the focused node, not of "no node".
  w->EnableMenus(false);
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionValueMi));
  w->EnableMenus(true);
  EXPECT_TRUE(Enabled(w, app::CommandId::kEditCopySelectionValueMi));
  EXPECT_TRUE(Enabled(w, app::CommandId::kEditCopySelectionValueAsMi));
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionNameMi));
  EXPECT_TRUE(Enabled(w, app::CommandId::kViewRefreshDataMi));

  // The focus in the find box disables the four Copy Selection items; the same node again
  // leaves them so, another node enables them.
  w->RunCommand(app::CommandId::kEditFindMi);
  Pump();
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionValueMi));
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionPathMI));
  gtk_widget_grab_focus(tree->Area());
  tree->SetFocusedNode(item0);
  Pump();
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionValueMi));
  tree->SetFocusedNode(item1);
  EXPECT_TRUE(Enabled(w, app::CommandId::kEditCopySelectionValueMi));
  EXPECT_TRUE(Enabled(w, app::CommandId::kEditCopySelectionPathMI));
}

TEST_F(FindBarTest, ExpandAllComesBackToTheCurrentMatchAndCollapseAllDoesNot) {
  TMainForm* w = Open(R"({"a":{"b":{"c":[0,1,{"deep":"needle"}]}},"z":[1,2,3]})");
  tree::TVViewer* tree = w->Tree();
  w->Finder().Find_edt().SetText("needle");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->ResultNode() != nullptr; }));
  const std::vector<uint32_t> match = tree->Store().IndexPath(w->View()->ResultNode());
  w->RunCommand(app::CommandId::kViewCollapseAllMi);
  // The focus went up to the collapsed top-level node.
  EXPECT_EQ(tree->FocusedNode(), tree->Store().Root()->FirstChild());
  tree->SetFocusedNode(tree->Store().Root()->LastChild());
  w->RunCommand(app::CommandId::kViewExpandAllMi);
  EXPECT_TRUE(tree->Store().Root()->LastChild()->Expanded());
  ASSERT_NE(w->View()->ResultNode(), nullptr);
  EXPECT_EQ(tree->FocusedNode(), w->View()->ResultNode());
  EXPECT_EQ(tree->Store().IndexPath(tree->FocusedNode()), match);
  EXPECT_TRUE(tree->Store().IsVisible(tree->FocusedNode()));
  EXPECT_EQ(widgets::ScreenCursor(), widgets::Cursor::kDefault);
  w->RunCommand(app::CommandId::kViewCollapseAllMi);
  EXPECT_EQ(tree->FocusedNode(), tree->Store().Root()->FirstChild());
}

TEST_F(FindBarTest, CopySelectionNameIsTheRawNameAndCopyPathTheShownPath) {
  TMainForm* w = Open(R"({"caf\u00e9":1,"plain":2})");
  tree::TVViewer* tree = w->Tree();
  gtk_widget_grab_focus(tree->Area());
  tree->SetFocusedNode(tree->Store().Root()->FirstChild());
  Pump();
  w->Item(app::CommandId::kEditCopySelectionNameMi)->Click();
  EXPECT_EQ(Clipboard(), "caf\\u00e9");
  w->Item(app::CommandId::kEditCopySelectionPathMI)->Click();
  EXPECT_EQ(Clipboard(), w->PathBar().Text());
  w->Item(app::CommandId::kEditCopyDataMi)->Click();
  EXPECT_EQ(Clipboard(), R"({"caf\u00e9":1,"plain":2})");
}

// A document that shows no node (an empty object or array) keeps the commands of the whole
// document: it can be searched, copied, exported and refreshed, also after the menus were
// disabled and enabled again; the size and count stand in the status bar.
TEST_F(FindBarTest, AnEmptyDocumentKeepsTheCommandsOfTheWholeDocument) {
  TMainForm* w = Open("[ ]");
  ASSERT_EQ(w->Tree()->Store().Root()->ChildCount(), 0u);
  for (bool again : {false, true}) {
    SCOPED_TRACE(again);
    if (again) {
      w->EnableMenus(false);
      EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopyDataMi));
      w->EnableMenus(true);
    }
    for (app::CommandId id : {app::CommandId::kEditFindMi, app::CommandId::kEditCopyDataMi,
                              app::CommandId::kEditCopyDataAsMi,
                              app::CommandId::kFileExportDataAsMi,
                              app::CommandId::kViewRefreshDataMi}) {
      EXPECT_TRUE(Enabled(w, id)) << static_cast<int>(id);
    }
    EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopySelectionValueMi));
    EXPECT_FALSE(Enabled(w, app::CommandId::kFileExportSelectionAsMi));
  }
  w->Item(app::CommandId::kEditCopyDataMi)->Click();
  EXPECT_EQ(Clipboard(), "[ ]");
  ASSERT_TRUE(PumpUntil([&] { return w->Provider()->MoreInfoIsAvailable(); }));
  Pump();
  EXPECT_EQ(w->StatusBar().Main_sb().Panel(1).text, "Size: 3    Count: 0");
  // A match has no node to show.
  w->Finder().Find_edt().SetText("[");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindCount() == 1; }));
  EXPECT_EQ(w->View()->ResultNode(), nullptr);
  // Closing the document takes the commands away.
  w->ShowWelcome();
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditCopyDataMi));
  EXPECT_FALSE(Enabled(w, app::CommandId::kEditFindMi));
}

TEST_F(FindBarTest, PathBarShowsTheStartOfAHugePathAndCopiesAllOfIt) {
  const std::string name(size_t{2} << 20, 'n');
  TMainForm* w = Open(R"({"a":1,")" + name + R"(":2})");
  tree::TVViewer* tree = w->Tree();
  tree->SetFocusedNode(tree->Store().Root()->FirstChild()->NextSibling());
  Pump();
  const std::string path = "$." + name;
  EXPECT_EQ(w->PathBar().Text(), path);
  // Drawn as a tree cell is: its first 2047 bytes and an ellipsis.
  EXPECT_EQ(w->PathBar().NodePath_sb().Panel(0).text, path.substr(0, 2047) + "...");
  SaveScreenshot("path-bar-2mib");
  w->PathBar().NodePathCopy_mi().Click();
  EXPECT_EQ(Clipboard(), path);
  // A short path is shown whole.
  tree->SetFocusedNode(tree->Store().Root()->FirstChild());
  EXPECT_EQ(w->PathBar().NodePath_sb().Panel(0).text, "$.a");
}

TEST_F(FindBarTest, PathBarRightButtonOpensItsCopyMenu) {
  TMainForm* w = Open(R"({"a":{"b":[1,2]}})");
  tree::TVViewer* tree = w->Tree();
  core::Node* a = tree->Store().Root()->FirstChild();
  tree->SetExpanded(a, true);
  tree->SetFocusedNode(a->FirstChild());
  Pump();
  app::NodePathBar& bar = w->PathBar();
  ASSERT_EQ(bar.Text(), "$.a.b");
  // The left button opens nothing; the right one opens the menu with its one item.
  widgets_test::SendButton(bar.NodePath_sb().Widget(), 5, 5, 1);
  Pump();
  EXPECT_FALSE(bar.NodePath_pm().Shown());
  widgets_test::SendButton(bar.NodePath_sb().Widget(), 5, 5, 3);
  ASSERT_TRUE(PumpUntil([&] { return bar.NodePath_pm().Shown(); }));
  ASSERT_EQ(bar.NodePath_pm().Items().size(), 1u);
  EXPECT_EQ(bar.NodePathCopy_mi().Caption(), "Copy");
  SaveScreenshot("path-bar-menu");
  bar.NodePathCopy_mi().Click();
  bar.NodePath_pm().Close();
  EXPECT_EQ(Clipboard(), "$.a.b");
  // With no node focused the item copies the empty path.
  w->ShowWelcome();
  EXPECT_EQ(bar.NodePath_sb().Panel(0).text, "");
  bar.NodePathCopy_mi().Click();
  EXPECT_EQ(Clipboard(), "");
}

TEST_F(FindBarTest, HidingTheStatusBarHidesItEverywhere) {
  TMainForm* w = Open(R"({"a":1})");
  TMainForm* other = app::CreateMainWindow();
  w->Item(app::CommandId::kViewShowHideStatusBarMi)->Click();
  EXPECT_FALSE(w->StatusBar().Main_sb().Visible());
  EXPECT_FALSE(other->StatusBar().Main_sb().Visible());
  EXPECT_EQ(w->Item(app::CommandId::kViewShowHideStatusBarMi)->Caption(), "Show Status Bar");
  EXPECT_FALSE(app::Settings().View.StatusBar);
  w->Item(app::CommandId::kViewShowHideNodePathMi)->Click();
  EXPECT_FALSE(other->PathBar().NodePath_sb().Visible());
  EXPECT_EQ(other->Item(app::CommandId::kViewShowHideNodePathMi)->Caption(), "Show Node Path");
  other->Item(app::CommandId::kViewShowHideStatusBarMi)->Click();
  EXPECT_TRUE(w->StatusBar().Main_sb().Visible());
  EXPECT_TRUE(app::Settings().View.StatusBar);
}

TEST_F(FindBarTest, HelpLinksOpenReservedAddressesInTheBrowser) {
  // A stand-in for xdg-open that records its arguments.
  const std::string bin = ConfigFolder() + "bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  const std::string out = ConfigFolder() + "args";
  {
    std::ofstream script(bin + "/xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << out << "'\n";
  }
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  TMainForm* w = app::CreateMainWindow();
  for (app::CommandId item :
       {app::CommandId::kHelpReleaseNotesMi, app::CommandId::kHelpContactSupportMi,
        app::CommandId::kHelpTwitterMi, app::CommandId::kHelpLegalMi}) {
    w->Item(item)->Click();
  }
  std::string text;
  for (int i = 0; i < 300; ++i) {
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    if (std::count(text.begin(), text.end(), '\n') == 4) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  setenv("PATH", path.c_str(), 1);
  std::istringstream lines(text);
  std::vector<std::string> urls;
  for (std::string line; std::getline(lines, line);) urls.push_back(line);
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"https://www.vantrel.example/contact",
                                            "https://www.vantrel.example/legal",
                                            "https://www.vantrel.example/viewer/release-notes",
                                            "https://www.vantrel.example/x"}));
}

// Steps pressed faster than the tree expands: each step's expansion lets the next key run in its
// nested loop. The counter, the selected node and the current match stay one and the same.
TEST_F(FindBarTest, StepsPressedDuringAnExpansionLeaveCounterAndSelectionTogether) {
  std::string lines;
  for (int i = 0; i < 2000; ++i)
    lines += R"({"id":)" + std::to_string(i) + R"(,"k":"abc","z":{"q":"abc"}})" + "\n";
  TMainForm* w = Open(lines);
  w->RunCommand(app::CommandId::kEditFindMi);
  Pump();
  Type(w->Finder().Find_edt().Widget(), "abc");
  ASSERT_TRUE(PumpUntil([&] { return SearchEnded(w) && w->View()->FindResultIndex() == 0; }));
  Pump();
  GtkWidget* box = w->Finder().Find_edt().Widget();
  // Queued through the X server before any is handled: the first runs the expansion of "z".
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(gtk_test_widget_send_key(box, GDK_F3, GdkModifierType(0)));
  ASSERT_TRUE(PumpUntil([&] { return w->View()->FindResultIndex() == 5; }));
  Pump();
  EXPECT_EQ(w->Finder().FindResult_lbl().Caption(), "6/4,000");
  tree::TVViewer* tree = w->Tree();
  core::Node* current = w->View()->ResultNode();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(tree->FocusedNode(), current);
  // Match 5 is the "q" value of the third line.
  EXPECT_EQ(current->Data().ValuePos + 1, w->View()->Results()[5]);
  EXPECT_EQ(w->View()->HitInNode(), 0);
}

}  // namespace
}  // namespace app_test
