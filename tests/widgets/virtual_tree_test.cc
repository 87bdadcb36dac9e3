// The virtual tree widget driven by real events under Xvfb: mouse and keys expand, collapse and
// move the focus; ten million rows scroll to the end; tooltips appear over rows; hooks can veto
// and can run nested loops that delete nodes; typed letters move the focus to a matching row.
#include "widgets/virtual_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/clock.h"
#include "widgets/application.h"
#include "widgets/gtk_environment.h"
#include "widgets/tree_host.h"
#include "widgets/type_ahead_search.h"

namespace widgets_test {
namespace {

using core::Node;

class VirtualTreeTest : public ::testing::Test {
 protected:
  void Open(const HostTree::Options& options, int width = 600, int height = 400) {
    host_ = std::make_unique<TreeHostWindow>(options, width, height);
    Pump(60);
  }
  HostTree& tree() { return host_->tree(); }
  GtkWidget* area() { return host_->tree().Area(); }
  int RowY(int64_t row) {
    return static_cast<int>(row - tree().TopRow()) * tree().DefaultNodeHeight() +
           tree().DefaultNodeHeight() / 2;
  }
  // x of the expand button of a node at `level`, and a point inside its text cell.
  int ButtonX(int level) { return 4 + level * tree().Indent() + tree().Indent() / 2; }
  int CellX(int level) { return 4 + (level + 1) * tree().Indent() + 20; }
  void Key(guint keyval, GdkModifierType mods = GdkModifierType(0)) {
    SendKey(area(), keyval, mods);
    Pump(5);
  }

  widgets::Application app_;
  std::unique_ptr<TreeHostWindow> host_;
};

TEST_F(VirtualTreeTest, MouseExpandsCollapsesAndSelects) {
  Open({});
  Node* n0 = tree().At("0");
  ASSERT_TRUE(n0 && n0->HasChildren());
  // A click on the button toggles without moving the focus.
  SendButton(area(), ButtonX(0), RowY(0));
  EXPECT_TRUE(n0->Expanded());
  EXPECT_EQ(n0->ChildCount(), 3u);
  EXPECT_EQ(tree().FocusedPath(), "");
  EXPECT_EQ(tree().Store().VisibleRowCount(), 103);
  // A click on a child's text selects it.
  SendButton(area(), CellX(1), RowY(2));
  EXPECT_EQ(tree().FocusedPath(), "0.1");
  EXPECT_TRUE(tree().IsSelected(tree().At("0.1")));
  // A double click on a text toggles (the two presses before it only select).
  SendButton(area(), CellX(1), RowY(1));
  SendButton(area(), CellX(1), RowY(1), 1, GDK_2BUTTON_PRESS);
  EXPECT_TRUE(tree().At("0.0")->Expanded());
  SendButton(area(), CellX(1), RowY(1), 1, GDK_2BUTTON_PRESS);
  EXPECT_FALSE(tree().At("0.0")->Expanded());
  // Collapsing the parent of the focused node moves the focus to it.
  SendButton(area(), CellX(1), RowY(3));
  EXPECT_EQ(tree().FocusedPath(), "0.2");
  SendButton(area(), ButtonX(0), RowY(0));
  EXPECT_FALSE(n0->Expanded());
  EXPECT_EQ(tree().FocusedPath(), "0");
  // A click on the button of a node without children only selects it.
  SendButton(area(), ButtonX(0), RowY(1));
  EXPECT_EQ(tree().FocusedPath(), "1");
  EXPECT_FALSE(tree().At("1")->Expanded());
  // Below the last row nothing happens.
  tree().Store().SetChildCount(tree().Store().Root(), 2);
  Pump(10);
  SendButton(area(), CellX(0), RowY(5));
  EXPECT_EQ(tree().FocusedPath(), "1");
  MaybeScreenshot("tree_mouse");
}

TEST_F(VirtualTreeTest, KeyboardNavigationTable) {
  Open({});
  struct Step {
    guint key;
    GdkModifierType mods;
    const char* focus;     // expected focused path afterwards
    const char* expanded;  // a node expected expanded afterwards ("" for none)
  } steps[] = {
      {GDK_Down, GdkModifierType(0), "0", ""},          // no focus yet: the first row
      {GDK_Right, GdkModifierType(0), "0", "0"},        // expands
      {GDK_Right, GdkModifierType(0), "0.0", "0"},      // already expanded: first child
      {GDK_Right, GdkModifierType(0), "0.0", "0.0"},
      {GDK_Down, GdkModifierType(0), "0.0.0", "0.0"},
      {GDK_Right, GdkModifierType(0), "0.0.0", ""},     // a leaf: nothing
      {GDK_Left, GdkModifierType(0), "0.0", "0.0"},     // a leaf goes to its parent
      {GDK_Left, GdkModifierType(0), "0.0", ""},        // an expanded node collapses
      {GDK_KP_Add, GdkModifierType(0), "0.0", "0.0"},
      {GDK_KP_Subtract, GdkModifierType(0), "0.0", ""},
      {GDK_Up, GdkModifierType(0), "0", "0"},
      {GDK_Up, GdkModifierType(0), "0", "0"},           // stays on the first row
      {GDK_End, GdkModifierType(0), "99", "0"},
      {GDK_Down, GdkModifierType(0), "99", "0"},        // stays on the last row
      {GDK_Home, GdkModifierType(0), "0", "0"},
      {GDK_KP_End, GdkModifierType(0), "99", "0"},
      {GDK_Page_Up, GdkModifierType(0), nullptr, "0"},  // checked below
  };
  for (const Step& s : steps) {
    Key(s.key, s.mods);
    if (s.focus) {
      EXPECT_EQ(tree().FocusedPath(), s.focus) << "key " << s.key;
    }
    if (*s.expanded) {
      EXPECT_TRUE(tree().At(s.expanded)->Expanded()) << s.expanded;
    }
  }
  // Page Up from the last row moves by a page less one row.
  const int64_t page = tree().PageRows();
  EXPECT_EQ(tree().Store().RowOf(tree().FocusedNode()), tree().Store().VisibleRowCount() - 1 - (page - 1));
  Key(GDK_Page_Down);
  EXPECT_EQ(tree().FocusedPath(), "99");
  // The focused row is always on screen.
  const int64_t row = tree().Store().RowOf(tree().FocusedNode());
  EXPECT_GE(row, tree().TopRow());
  EXPECT_LT(row, tree().TopRow() + page);
  // Keys the filter withholds do nothing and go on to the window.
  tree().withheld_keys.insert(GDK_Up);
  Key(GDK_Up);
  EXPECT_EQ(tree().FocusedPath(), "99");
}

TEST_F(VirtualTreeTest, TenMillionRowsScrollToTheEndAndPaint) {
  HostTree::Options options;
  options.top_level = 10'000'000;
  Open(options);
  EXPECT_EQ(gtk_adjustment_get_upper(tree().VerticalAdjustment()), 10'000'000.0);
  Key(GDK_End);
  const int64_t page = tree().PageRows();
  EXPECT_EQ(tree().FocusedPath(), "9999999");
  EXPECT_EQ(tree().TopRow(), 10'000'000 - page);
  EXPECT_EQ(gtk_adjustment_get_value(tree().VerticalAdjustment()), 10'000'000.0 - page);
  // The last row is hit where it is painted.
  const widgets::HitInfo hit = tree().HitTest(CellX(0), RowY(9'999'999));
  EXPECT_EQ(hit.node, tree().At("9999999"));
  // Expanding near the end renumbers nothing before it and keeps the end reachable.
  Key(GDK_Up);
  Key(GDK_Right);  // 9999998 is even: it has children
  EXPECT_TRUE(tree().At("9999998")->Expanded());
  Key(GDK_End);
  EXPECT_EQ(tree().TopRow(), 10'000'003 - page);
  // Dragging the scroll bar is a change of the adjustment's value in rows.
  gtk_adjustment_set_value(tree().VerticalAdjustment(), 5'000'000);
  EXPECT_EQ(tree().TopRow(), 5'000'000);
  EXPECT_EQ(tree().HitTest(CellX(0), RowY(5'000'000)).node, tree().At("5000000"));
  Pump(30);
  MaybeScreenshot("tree_ten_million");
}

TEST_F(VirtualTreeTest, TypedLettersFocusTheNextShownRowWithThatPrefix) {
  base::ScopedFakeClock clock(1'000'000);  // the pause between keys is the test's to make
  HostTree::Options options;
  options.top_level = 6;
  options.max_depth = 2;
  options.text = [](const std::string& dotted) -> std::string {
    static const char* const kTop[] = {"apple", "Banana", "berry", "Cherry", "blueberry", "date"};
    if (dotted.find('.') == std::string::npos) return kTop[std::stoi(dotted)];
    return "bx " + dotted;  // children of 0, 2 and 4, listed only once expanded
  };
  Open(options);
  const auto none = GdkModifierType(0);
  struct Step {
    guint key;
    GdkModifierType mods;
    int pause_ms;       // clock advance before the key
    const char* focus;  // expected focused path afterwards
  } steps[] = {
      {GDK_b, none, 0, "1"},            // no focus: from the first row; "Banana" ignores case
      {GDK_e, none, 0, "2"},            // "be" goes on from the focused row
      {GDK_b, none, 1100, "4"},         // after a pause a new "b" starts after the focused row,
                                        // past the collapsed children of "berry"
      {GDK_B, GDK_SHIFT_MASK, 1100, "1"},  // wraps around to the top; upper case typed
      {GDK_b, none, 1100, "2"},         // the same letter again steps on
      {GDK_a, none, 500, "1"},          // "ba" within a second wraps to "Banana"
      {GDK_n, none, 500, "1"},          // "ban" still matches the focused row
      {GDK_b, GDK_CONTROL_MASK, 1100, "1"},  // Ctrl and Alt keys are not typed
      {GDK_b, GDK_MOD1_MASK, 0, "1"},
      {GDK_Home, none, 1100, "0"},
      {GDK_Right, none, 0, "0"},        // expands "apple": its children are listed now
      {GDK_b, none, 0, "0.0"},
      {GDK_l, none, 0, "4"},            // "bl"
      {GDK_z, none, 0, "4"},            // "blz" matches nothing: the focus stays
      {GDK_c, none, 1100, "3"},
      {GDK_Up, none, 0, "2"},           // arrows keep their meaning and end the prefix
      {GDK_c, none, 0, "3"},
  };
  for (const Step& s : steps) {
    clock.AdvanceMs(s.pause_ms);
    Key(s.key, s.mods);
    EXPECT_EQ(tree().FocusedPath(), s.focus) << "key " << s.key;
  }
  EXPECT_TRUE(tree().IsSelected(tree().At("3")));
  EXPECT_EQ(tree().expanding_calls, 1);  // typing never expanded anything
  MaybeScreenshot("tree_type_ahead");
}

TEST_F(VirtualTreeTest, TypeAheadOverAMillionRowsKeepsTheMainLoopServing) {
  HostTree::Options options;
  options.top_level = 1'000'000;
  options.text = [](const std::string& dotted) {
    return dotted == "999999" ? std::string("zebra") : "row " + dotted;
  };
  Open(options);
  // Count the main loop's other idle work from the key's press on, and read the count when
  // the focus lands: a search done inside the key handler would land before any of it ran.
  int idle_runs = 0;
  const guint counter = g_idle_add(+[](gpointer p) -> gboolean {
    ++*static_cast<int*>(p);
    return TRUE;
  }, &idle_runs);
  GtkWidget* top = gtk_widget_get_toplevel(area());
  auto restart_count = +[](GtkWidget*, GdkEventKey*, gpointer p) -> gboolean {
    *static_cast<int*>(p) = 0;
    return FALSE;
  };
  const gulong press =
      g_signal_connect(top, "key-press-event", G_CALLBACK(restart_count), &idle_runs);
  int runs_at_landing = -1;
  tree().OnFocusChanged = [&](Node*) { runs_at_landing = idle_runs; };
  SendKey(area(), GDK_z);
  // Generous: sanitizer builds compare rows many times slower.
  EXPECT_TRUE(PumpUntil([&] { return tree().FocusedPath() == "999999"; }, 120000));
  g_signal_handler_disconnect(top, press);
  g_source_remove(counter);
  EXPECT_GT(runs_at_landing, 10);
  EXPECT_EQ(tree().expanding_calls, 0);
  // The row found is scrolled into view.
  EXPECT_EQ(tree().TopRow(), 1'000'000 - tree().PageRows());
}

// The search itself over a large level: a new key replaces a running search, and deleting nodes
// drops it.
TEST(TypeAheadSearchTest, NewKeyRestartsAndDeletedNodesStopARunningSearch) {
  base::ScopedFakeClock clock(1'000'000);
  core::NodeStore store;
  constexpr uint32_t kRows = 1'000'000;
  store.SetChildCount(store.Root(), kRows);
  std::vector<uint32_t> found;
  widgets::TypeAheadSearch search(
      store,
      [](Node* node, size_t) -> std::string {
        if (node->Index() == kRows - 1) return "zebra";
        return node->Index() == kRows / 2 ? "yak" : "row";
      },
      [&](Node* node) { found.push_back(node->Index()); });
  const auto none = GdkModifierType(0);

  ASSERT_TRUE(search.Key(GDK_z, none, nullptr));
  EXPECT_TRUE(search.Searching());  // one slice per key: the rest waits for the main loop
  clock.AdvanceMs(1100);
  ASSERT_TRUE(search.Key(GDK_y, none, nullptr));
  EXPECT_TRUE(PumpUntil([&] { return !search.Searching(); }));
  EXPECT_EQ(found, std::vector<uint32_t>{kRows / 2});

  found.clear();
  clock.AdvanceMs(1100);
  ASSERT_TRUE(search.Key(GDK_z, none, nullptr));
  store.SetChildCount(store.Root(), 0);
  store.SetChildCount(store.Root(), kRows);
  EXPECT_TRUE(PumpUntil([&] { return !search.Searching(); }));
  EXPECT_TRUE(found.empty());

  // Keys that type nothing, or that the tree uses, are left to the caller.
  for (guint key : {GDK_space, GDK_plus, GDK_minus, GDK_asterisk, GDK_KP_Add, GDK_Return,
                    GDK_Shift_L, GDK_F2})
    EXPECT_FALSE(search.Key(key, none, nullptr)) << key;
  EXPECT_FALSE(search.Key(GDK_z, GDK_CONTROL_MASK, nullptr));
  EXPECT_FALSE(search.Key(GDK_z, GDK_MOD1_MASK, nullptr));
}

TEST_F(VirtualTreeTest, WheelScrollsRowsAndShiftWheelScrollsSideways) {
  HostTree::Options options;
  options.suffix = std::string(300, 'x');
  Open(options);
  // Paint once so the widest row is known to the horizontal bar.
  gdk_window_process_updates(area()->window, TRUE);
  EXPECT_GT(gtk_adjustment_get_upper(tree().HorizontalAdjustment()), tree().ClientWidth());
  int scrolls = 0;
  tree().OnScroll = [&] { ++scrolls; };
  // The measure outside a paint agrees with what the paint found.
  int widest = 0;
  for (int64_t row = 0; row <= tree().PageRows(); ++row)
    widest = std::max(widest, tree().MeasureTextWidth(tree().TextOf(tree().Store().NodeAtRow(row))));
  // margin, the level's indent cell, text margin, text, margin
  EXPECT_EQ(gtk_adjustment_get_upper(tree().HorizontalAdjustment()),
            4 + tree().Indent() + 4 + widest + 4);
  SendScroll(area(), 50, 50, GDK_SCROLL_DOWN);
  EXPECT_EQ(tree().TopRow(), 3);
  SendScroll(area(), 50, 50, GDK_SCROLL_UP);
  SendScroll(area(), 50, 50, GDK_SCROLL_UP);
  EXPECT_EQ(tree().TopRow(), 0);
  SendScroll(area(), 50, 50, GDK_SCROLL_DOWN, GDK_SHIFT_MASK);
  EXPECT_GT(tree().HorizontalOffset(), 0);
  EXPECT_EQ(tree().TopRow(), 0);
  EXPECT_EQ(scrolls, 3);  // down, up to 0 (the second up changes nothing), sideways
}

TEST_F(VirtualTreeTest, TooltipFollowsTheRowUnderThePointer) {
  g_object_set(gtk_settings_get_default(), "gtk-tooltip-timeout", 20, "gtk-tooltip-browse-timeout",
               20, nullptr);
  Open({});
  EXPECT_TRUE(HoverUntilTooltip(area(), CellX(0), RowY(2), "Tip of Node 2")) << ShownTooltip();
  MaybeScreenshot("tree_tooltip");
  EXPECT_TRUE(HoverUntilTooltip(area(), CellX(0), RowY(5), "Tip of Node 5")) << ShownTooltip();
  // Outside the tree the tip goes away.
  EXPECT_TRUE(HoverUntilTooltip(area(), 700, 700, "")) << ShownTooltip();
}

TEST_F(VirtualTreeTest, HooksVetoAndPopupIsAskedForTheNodeUnderThePointer) {
  Open({});
  tree().veto_expand.insert("2");
  Node* n2 = tree().At("2");
  EXPECT_FALSE(tree().SetExpanded(n2, true));
  EXPECT_FALSE(n2->Expanded());
  EXPECT_EQ(n2->ChildCount(), 0u);
  EXPECT_TRUE(tree().SetExpanded(tree().At("4"), true));
  tree().veto_collapse.insert("4");
  EXPECT_FALSE(tree().SetExpanded(tree().At("4"), false));
  EXPECT_TRUE(tree().At("4")->Expanded());
  // A node without the has-children mark is refused before any hook.
  const int calls = tree().expanding_calls;
  EXPECT_FALSE(tree().SetExpanded(tree().At("1"), true));
  EXPECT_EQ(tree().expanding_calls, calls);

  SendButton(area(), CellX(0), RowY(3), 3);
  EXPECT_EQ(tree().popup_calls, 1);
  EXPECT_EQ(tree().popup_node, tree().At("3"));
  SendButton(area(), CellX(0), 390, 3);  // below the rows of a short window? still rows here
  Key(GDK_Menu);
  EXPECT_EQ(tree().popup_calls, 3);
}

TEST_F(VirtualTreeTest, NestedLoopThatClearsTheTreeDuringExpansion) {
  Open({});
  SendButton(area(), CellX(0), RowY(0));
  EXPECT_EQ(tree().FocusedPath(), "0");
  // The expansion's hook processes pending events, and one of them empties the tree.
  tree().during_expanding = [&](Node*) {
    g_idle_add([](gpointer t) -> gboolean {
      static_cast<HostTree*>(t)->Clear();
      return FALSE;
    }, &tree());
    app_.ProcessMessages();
  };
  Node* n0 = tree().At("0");
  EXPECT_FALSE(tree().SetExpanded(n0, true));
  EXPECT_EQ(tree().FocusedNode(), nullptr);
  EXPECT_EQ(tree().Store().NodeCount(), 0u);
  Pump(20);  // paints the empty tree
  // The same through the keyboard on a refilled tree: nothing dangles.
  tree().during_expanding = nullptr;
  tree().Store().SetChildCount(tree().Store().Root(), 4);
  tree().Store().SetHasChildren(tree().At("0"), true);
  Key(GDK_Down);
  Key(GDK_Right);
  EXPECT_TRUE(tree().At("0")->Expanded());
}

// A window whose tree is its own, deleted with it.
class TreeForm : public widgets::Form {
 public:
  TreeForm(bool* deleted) : deleted_(deleted), tree(std::make_unique<HostTree>(HostTree::Options{})) {
    gtk_box_pack_start(Client(), tree->Widget(), TRUE, TRUE, 0);
    SetBounds({0, 0, 400, 300});
  }
  ~TreeForm() override { *deleted_ = true; }

 private:
  bool* deleted_;

 public:
  std::unique_ptr<HostTree> tree;
};

TEST_F(VirtualTreeTest, WindowReleasedDuringAnExpansionOutlivesTheClick) {
  bool deleted = false;
  auto* form = new TreeForm(&deleted);
  form->Show();
  Pump(40);
  bool alive_in_loop = false;
  form->tree->during_expanding = [&](Node*) {
    form->Release();  // the window is closed while the expansion's loop runs
    app_.ProcessMessages();
    Pump(20);
    alive_in_loop = !deleted;
  };
  GtkWidget* area = form->tree->Area();
  SendButton(area, 4 + form->tree->Indent() / 2, form->tree->DefaultNodeHeight() / 2);
  EXPECT_TRUE(alive_in_loop);
  EXPECT_TRUE(PumpUntil([&] { return deleted; }));
}

TEST_F(VirtualTreeTest, FocusedNodeDeletedByTheStoreIsForgotten) {
  Open({});
  Node* n0 = tree().At("0");
  tree().SetExpanded(n0, true);
  tree().SetFocusedNode(tree().At("0.1"));
  tree().focus_trace.clear();
  tree().Store().DeleteChildren(n0);  // the provider drops the children
  EXPECT_EQ(tree().FocusedNode(), nullptr);
  EXPECT_EQ(tree().focus_trace, std::vector<std::string>{"-"});
  Pump(20);
}

TEST_F(VirtualTreeTest, FullExpandAndFullCollapseGoThroughTheHooks) {
  HostTree::Options options;
  options.top_level = 4;  // 0 and 2 have children, three levels deep
  Open(options);
  tree().FullExpand();
  EXPECT_TRUE(tree().At("0")->Expanded());
  EXPECT_TRUE(tree().At("2.2")->Expanded());
  EXPECT_FALSE(tree().At("2.2.0")->HasChildren());
  // 4 top + 2 x (3 + 9)
  EXPECT_EQ(tree().Store().VisibleRowCount(), 28);
  const int before = tree().collapsing_calls;
  tree().FullCollapse();
  EXPECT_EQ(tree().collapsing_calls - before, 8);  // 0, 0.0-0.2, 2, 2.0-2.2
  EXPECT_EQ(tree().Store().VisibleRowCount(), 4);
  // The collapse memory kept only the last two collapsed nodes' children.
  EXPECT_EQ(tree().Store().RecentlyCollapsed().size(), 2u);
  MaybeScreenshot("tree_full_collapse");
}

// Rows coloured by the parity of their row number, and every tree line recorded.
class PaintHookTree : public HostTree {
 public:
  PaintHookTree() : HostTree(Options{3, 2, 3, "", {}}) {}
  struct LineCall {
    std::string node;
    bool horizontal;
    int level;
    int x1, y1, x2, y2;
  };
  std::vector<LineCall> lines;

 protected:
  void DoBeforeItemErase(widgets::Canvas&, Node*, const widgets::RowPaintInfo& info,
                         widgets::ColorValue& color) override {
    color = info.row_index % 2 ? 0x00FF00 : 0x0000FF;  // odd green, even red
  }
  void DoDrawTreeLine(widgets::Canvas&, Node* node, bool horizontal, int level, int x1, int y1,
                      int x2, int y2) override {
    lines.push_back({TextOf(node), horizontal, level, x1, y1, x2, y2});
  }
};

TEST_F(VirtualTreeTest, RowColoursFollowVisibleRowsAndLinesFollowLevels) {
  PaintHookTree tree;
  widgets::Form form;
  gtk_box_pack_start(form.Client(), tree.Widget(), TRUE, TRUE, 0);
  form.SetBounds({0, 0, 300, 200});
  form.Show();
  Pump(40);
  ASSERT_TRUE(tree.SetExpanded(tree.At("0"), true));  // rows: 0, 0.0, 0.1, 1, 2
  const int h = tree.DefaultNodeHeight();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 5 * h);
  cairo_t* cr = cairo_create(image);
  tree.PaintTo(cr, {0, 0, 300, 5 * h});
  cairo_destroy(cr);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int row = 0; row < 5; ++row) {
    // The far right of the row holds only the background.
    const int x = tree.ClientWidth() - 3;
    const uint32_t px = *reinterpret_cast<const uint32_t*>(data + (row * h + h / 2) * stride + x * 4);
    EXPECT_EQ(px & 0xFFFFFF, row % 2 ? 0x00FF00u : 0xFF0000u) << "row " << row;  // RGB24 is 0xRRGGBB
  }
  cairo_surface_destroy(image);

  // Lines of "0.1" (level 1, last child of 0, whose parent has a next sibling): its own vertical
  // piece ends at the middle, its stub, and the continued level-0 line of its parent.
  std::vector<PaintHookTree::LineCall> mine;
  for (const auto& l : tree.lines)
    if (l.node == "Node 0.1") mine.push_back(l);
  ASSERT_EQ(mine.size(), 3u);
  const int indent = tree.Indent(), top = 2 * h, mid = 2 * h + h / 2;
  EXPECT_FALSE(mine[0].horizontal);
  EXPECT_EQ(mine[0].level, 1);
  EXPECT_EQ(mine[0].x1, 4 + indent + indent / 2);
  EXPECT_EQ(mine[0].y1, top);
  EXPECT_EQ(mine[0].y2, mid);
  EXPECT_TRUE(mine[1].horizontal);
  EXPECT_EQ(mine[1].y1, mid);
  EXPECT_EQ(mine[1].x2, 4 + 2 * indent - 1);
  EXPECT_FALSE(mine[2].horizontal);
  EXPECT_EQ(mine[2].level, 0);
  EXPECT_EQ(mine[2].y2, 3 * h - 1);
}

}  // namespace
}  // namespace widgets_test
