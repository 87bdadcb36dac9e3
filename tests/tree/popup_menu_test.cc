// The JSON tree's pop-up menu under Xvfb: which items a right-click shows for each kind of node,
// what lands on the clipboard after each copy, the export items, and items chosen after the
// document was reloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tree/json_popup_menu.h"
#include "tree/tree_fixture.h"
#include "tree/vantrel_dlg.h"
#include "widgets/clipboard.h"
#include "widgets/gtk_environment.h"
#include "widgets/save_dialog.h"
#include "widgets/tree_host.h"

namespace tree_test {
namespace {

using core::Node;
using widgets::MenuItem;

// What the user sees of the menu: "Caption" per shown item, "-" per shown separator, and
// "(disabled)" after an insensitive one; submenus follow their item in brackets.
std::string Shown(GtkMenu* menu) {
  std::string out;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!GTK_WIDGET_VISIBLE(w)) continue;
    if (!out.empty()) out += ", ";
    if (GTK_IS_SEPARATOR_MENU_ITEM(w)) {
      out += "-";
      continue;
    }
    out += gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w))));
    if (!GTK_WIDGET_SENSITIVE(w)) out += " (disabled)";
    if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) {
      out += " [" + Shown(GTK_MENU(sub)) + "]";
    }
  }
  g_list_free(children);
  return out;
}

class PopupMenuTest : public ::testing::Test {
 protected:
  void TearDown() override {
    widgets::SaveDialog::SetHook(nullptr);
    tree::TVantrelDlg::SetHook(nullptr);
  }

  tree::JSONPopupMenu& Items() { return t.tree().PopupItems(); }
  GtkMenu* Menu() { return t.tree().GetPopupMenu()->Widget(); }

  // Right-clicks the visible row `row` and returns what the menu shows ("" when none opened).
  std::string RightClick(int64_t row, int level) {
    widgets_test::SendButton(t.area(), t.CellX(level) + 8, t.RowY(row), 3);
    widgets_test::Pump(30);
    return t.tree().GetPopupMenu()->Shown() ? Shown(Menu()) : "";
  }
  // Chooses `item` the way a click does: the item acts and the whole menu closes.
  void Choose(MenuItem* item) {
    GtkWidget* shell = gtk_widget_get_parent(GTK_WIDGET(item->Widget()));
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(shell), GTK_WIDGET(item->Widget()), TRUE);
    CloseMenu();
  }
  void CloseMenu() {
    t.tree().GetPopupMenu()->Close();
    widgets_test::Pump(20);
  }
  std::string Clipboard() { return widgets::ReadClipboardText().value_or("<none>"); }

  TreeFixture t;
};

// Top level: a string member, a number member, an object member, an array of an object and a
// string, and a member whose name is written with an escape.
constexpr const char* kDoc =
    R"({"title": "a\"b\nc", "n": 12, "obj": {"x": [1, 2]}, "list": [{"k": 1}, "s"],)"
    R"( "a\u0041": true})";

// The menu of an object or array that has no name to copy (an array item, a top-level document).
const std::string kContainerMenu =
    "Copy Value, Copy Value As [Minified Value, Formatted Value], -, Copy Path, -, "
    "Export Value As [JSON, Minified JSON, Formatted JSON, -, Minified XML, Formatted XML]";

TEST_F(PopupMenuTest, ItemsFollowTheNodesKind) {
  ASSERT_TRUE(t.Load(kDoc));
  // A string member: its name, its value and its path; nothing to export.
  EXPECT_EQ(RightClick(0, 0), "Copy Name, Copy Value, -, Copy Path");
  EXPECT_TRUE(t.tree().IsSelected(t.Node({0})));
  EXPECT_EQ(t.tree().FocusedNode(), t.Node({0}));
  CloseMenu();
  // An object member: copy as and export as, with their items.
  EXPECT_EQ(RightClick(2, 0), "Copy Name, " + kContainerMenu);
  EXPECT_EQ(t.tree().FocusedNode(), t.Node({2}));
  // Opens the export submenu for a person looking at the screenshot.
  gtk_menu_shell_select_item(GTK_MENU_SHELL(Menu()),
                             GTK_WIDGET(Items().ExportValueAsItem()->Widget()));
  widgets_test::Pump(400);
  widgets_test::MaybeScreenshot("popup_menu_object");
  CloseMenu();
  // An array item that is an object has no name to copy.
  ASSERT_TRUE(t.tree().SetExpanded(t.Node({3}), true));
  EXPECT_EQ(RightClick(4, 1), kContainerMenu);
  CloseMenu();
  // An array item that is a string.
  EXPECT_EQ(RightClick(5, 1), "Copy Value, -, Copy Path");
  CloseMenu();
  // Empty space below the rows opens nothing.
  widgets_test::SendButton(t.area(), 40, t.RowY(20), 3);
  widgets_test::Pump(30);
  EXPECT_FALSE(t.tree().GetPopupMenu()->Shown());
}

TEST_F(PopupMenuTest, TopLevelDocumentsOfJsonLinesHaveNoName) {
  ASSERT_TRUE(t.Load("{\"id\": 1}\n{\"id\": 2}\n"));
  EXPECT_EQ(RightClick(1, 0), kContainerMenu);
  Choose(Items().CopyPathItem());
  EXPECT_EQ(Clipboard(), "$[1]");
}

TEST_F(PopupMenuTest, ClipboardAfterEachCopy) {
  ASSERT_TRUE(t.Load(kDoc));
  struct Case {
    int64_t row;
    MenuItem* (tree::JSONPopupMenu::*item)();
    std::string expected;
  };
  const Case cases[] = {
      // Names and string values as written: escapes stay, quotes of a value go.
      {0, &tree::JSONPopupMenu::CopyNameItem, "title"},
      {0, &tree::JSONPopupMenu::CopyValueItem, R"(a\"b\nc)"},
      {0, &tree::JSONPopupMenu::CopyPathItem, "$.title"},
      {1, &tree::JSONPopupMenu::CopyValueItem, "12"},
      {2, &tree::JSONPopupMenu::CopyValueItem, R"({"x": [1, 2]})"},
      {2, &tree::JSONPopupMenu::CopyMinifiedItem, R"({"x":[1,2]})"},
      {2, &tree::JSONPopupMenu::CopyFormattedItem,
       "{\r\n\t\"x\": \r\n\t[\r\n\t\t1,\r\n\t\t2\r\n\t]\r\n}"},
      {4, &tree::JSONPopupMenu::CopyNameItem, R"(a\u0041)"},
      {4, &tree::JSONPopupMenu::CopyPathItem, R"($.a\\u0041)"},
  };
  for (const Case& c : cases) {
    widgets::SetClipboardText("<before>");
    ASSERT_NE(RightClick(c.row, 0), "");
    Choose((Items().*c.item)());
    EXPECT_EQ(Clipboard(), c.expected) << "row " << c.row;
  }
}

TEST_F(PopupMenuTest, ExportItemsWriteTheChosenFile) {
  ASSERT_TRUE(t.Load(kDoc));
  const std::string path = std::filesystem::temp_directory_path() /
                           ("popup_export_" + std::to_string(::getpid()) + ".xml");
  std::string proposed;
  widgets::SaveDialog::SetHook([&](const widgets::SaveDialog& d) -> std::optional<std::string> {
    proposed = d.FileName;
    return path;
  });
  ASSERT_NE(RightClick(2, 0), "");
  Choose(Items().ExportFormattedXmlItem());
  EXPECT_EQ(proposed, "doc - $.obj - Formatted.xml");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<x>1</x>\r\n<x>2</x>\r\n");
  std::filesystem::remove(path);
}

TEST_F(PopupMenuTest, AnItemChosenAfterAReloadDoesNothing) {
  ASSERT_TRUE(t.Load(kDoc));
  ASSERT_NE(RightClick(0, 0), "");
  CloseMenu();
  // The document is replaced while the menu is open (an automatic reload).
  ASSERT_TRUE(t.Load(R"({"other": "value"})"));
  widgets::SetClipboardText("<before>");
  Items().CopyValueItem()->Click();
  Items().CopyNameItem()->Click();
  EXPECT_EQ(Clipboard(), "<before>");
}

// The menu owns no part of the document: after a pop-up the buffer has the owners it had
// before, and a reload or a close frees it at once.
TEST_F(PopupMenuTest, PopupKeepsNoReferenceToTheDocument) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "reload");
    ASSERT_TRUE(t.Load(kDoc));
    // The statistics thread owns the buffer while it walks it; count once it has let go.
    ASSERT_TRUE(widgets_test::PumpUntil(
        [&] { return t.view().Provider()->MoreInfoIsAvailable(); }, 5000));
    std::weak_ptr<const base::DocumentBuffer> shown = t.view().Provider()->Data();
    const long owners = shown.use_count();
    ASSERT_NE(RightClick(0, 0), "");
    EXPECT_EQ(shown.use_count(), owners);  // while the menu is open
    CloseMenu();
    EXPECT_EQ(shown.use_count(), owners);
    if (close)
      t.view().Close();
    else
      ASSERT_TRUE(t.Load(R"({"other": "value"})"));
    EXPECT_TRUE(shown.expired());
  }
}

TEST_F(PopupMenuTest, CopyItemsAreDisabledAbove128MiB) {
  std::string text = "{\"big\": [\"";
  text.append(size_t{128} << 20, 'x');
  text += "\"], \"small\": 5}";
  ASSERT_TRUE(t.Load(text));
  text = std::string();
  EXPECT_EQ(RightClick(0, 0),
            "Copy Name, Copy Value (disabled), Copy Value As (disabled) [Minified Value, "
            "Formatted Value], -, Copy Path, -, Export Value As [JSON, Minified JSON, "
            "Formatted JSON, -, Minified XML, Formatted XML]");
  CloseMenu();
  EXPECT_EQ(RightClick(1, 0), "Copy Name, Copy Value, -, Copy Path");
  CloseMenu();
}

}  // namespace
}  // namespace tree_test
