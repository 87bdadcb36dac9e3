// Expansion and collapse of the JSON tree over real loaded documents: lazy scans counted at the
// provider, the two-node collapse memory, refused and partial scans, the hourglass, the level
// commands, and nested event loops that close the document or free the node being expanded.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

#include "tree/tree_fixture.h"
#include "widgets/gtk_environment.h"
#include "widgets/screen_cursor.h"

namespace tree_test {
namespace {

using core::Node;
using widgets::Cursor;

// Four top-level members: three objects with nested objects, and an array of scalars.
constexpr const char* kDoc =
    R"({"a": {"a1": {"v": 1}, "a2": {"v": 2}}, "b": {"b1": {"v": 3}}, "c": {"c1": {"v": 4}},)"
    R"( "d": [1, 2, {}], "e": 5})";

// Runs `fn` from the event loop the next time it handles pending events.
void PostIdle(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* f = static_cast<std::function<void()>*>(data);
        (*f)();
        delete f;
        return G_SOURCE_REMOVE;
      },
      boxed);
}

class ExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(t.Load(kDoc)); }
  bool Expand(Node* n) { return t.tree().SetExpanded(n, true); }
  bool Collapse(Node* n) { return t.tree().SetExpanded(n, false); }

  TreeFixture t;
};

TEST_F(ExpansionTest, CollapseMemoryKeepsTheTwoMostRecent) {
  Node* a = t.Node({0});
  Node* b = t.Node({1});
  Node* c = t.Node({2});
  ASSERT_TRUE(Expand(a) && Expand(b) && Expand(c));
  EXPECT_EQ(t.provider().scans, 3);
  ASSERT_TRUE(Collapse(a) && Collapse(b) && Collapse(c));
  // A lost its children (keeping the mark), B and C keep theirs.
  EXPECT_EQ(a->ChildCount(), 0u);
  EXPECT_TRUE(a->HasChildren());
  EXPECT_EQ(b->ChildCount(), 1u);
  EXPECT_EQ(c->ChildCount(), 1u);
  EXPECT_EQ(t.store().RecentlyCollapsed(), (std::vector<Node*>{b, c}));
  // A is scanned again; B shows its kept children and leaves the memory.
  ASSERT_TRUE(Expand(a));
  EXPECT_EQ(t.provider().scans, 4);
  ASSERT_TRUE(Expand(b));
  EXPECT_EQ(t.provider().scans, 4);
  EXPECT_EQ(t.store().RecentlyCollapsed(), (std::vector<Node*>{c}));
  // Collapse, expand, collapse: in the memory once, as the newest.
  ASSERT_TRUE(Collapse(a) && Expand(a) && Collapse(a));
  EXPECT_EQ(t.store().RecentlyCollapsed(), (std::vector<Node*>{c, a}));
}

TEST_F(ExpansionTest, CollapseAllLeavesChildrenOnlyToTheLastTwo) {
  t.tree().FullExpand();
  EXPECT_TRUE(t.Node({0, 1})->Expanded());
  EXPECT_TRUE(t.Node({3})->Expanded());
  t.tree().FullCollapse();
  // Nodes collapse one by one, last first and inner before outer: A1 and then A come last.
  Node* a = t.Node({0});
  Node* a1 = t.Node({0, 0});
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(t.store().RecentlyCollapsed(), (std::vector<Node*>{a1, a}));
  EXPECT_EQ(a1->ChildCount(), 1u);
  EXPECT_EQ(t.Node({0, 1})->ChildCount(), 0u);
  for (Node* n = a->NextSibling(); n; n = n->NextSibling()) {
    EXPECT_FALSE(n->Expanded());
    EXPECT_EQ(n->ChildCount(), 0u) << n->Index();
  }
}

TEST_F(ExpansionTest, RefusedExpansionsScanNothingAndLeaveTheCursor) {
  ASSERT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
  // A scalar and an empty container have no has-children mark: refused before any scan.
  EXPECT_FALSE(Expand(t.Node({4})));
  ASSERT_TRUE(Expand(t.Node({3})));
  EXPECT_FALSE(Expand(t.Node({3, 2})));
  EXPECT_EQ(t.provider().scans, 1);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
  // The provider refuses (the view is being stopped): the node stays collapsed and the hourglass
  // it showed during the attempt is gone.
  Cursor during = Cursor::kDefault;
  t.provider().during_scan = [&](Node*) { during = widgets::ScreenCursor(); };
  t.provider().refuse = true;
  Node* a = t.Node({0});
  EXPECT_FALSE(Expand(a));
  EXPECT_EQ(during, Cursor::kHourGlass);
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(a->ChildCount(), 0u);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
  // A successful expansion puts the cursor back too.
  t.provider().refuse = false;
  EXPECT_TRUE(Expand(a));
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
}

TEST_F(ExpansionTest, PartialListingStaysForTheNextExpansion) {
  t.provider().fail_after_listing = true;
  Node* a = t.Node({0});
  EXPECT_FALSE(Expand(a));
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(a->ChildCount(), 2u);
  EXPECT_EQ(t.provider().scans, 1);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
  // The children found are shown without a new scan.
  EXPECT_TRUE(Expand(a));
  EXPECT_EQ(t.provider().scans, 1);
  EXPECT_EQ(t.store().VisibleRowCount(), 7);
}

TEST_F(ExpansionTest, ManagedCursorIsLeftAlone) {
  widgets::SetScreenCursor(Cursor::kHandPoint);
  t.tree().ManagedCursor = true;
  Cursor during = Cursor::kDefault;
  t.provider().during_scan = [&](Node*) { during = widgets::ScreenCursor(); };
  EXPECT_TRUE(Expand(t.Node({0})));
  EXPECT_EQ(during, Cursor::kHandPoint);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kHandPoint);
  t.tree().ManagedCursor = false;
  widgets::SetScreenCursor(Cursor::kDefault);
}

TEST_F(ExpansionTest, DocumentClosedDuringTheExpansionLoop) {
  // The hourglass lets the event loop run before the scan; the window closes the document there.
  PostIdle([&] { t.view().Close(); });
  EXPECT_FALSE(Expand(t.Node({0})));
  EXPECT_EQ(t.store().NodeCount(), 0u);
  EXPECT_EQ(t.provider().scans, 0);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
  // The control works on for the next document.
  ASSERT_TRUE(t.Load(kDoc));
  EXPECT_TRUE(Expand(t.Node({1})));
}

TEST_F(ExpansionTest, NodeFreedDuringTheExpansionLoop) {
  Node* a = t.Node({0});
  ASSERT_TRUE(Expand(a) && Expand(t.Node({1})) && Expand(t.Node({2})));
  ASSERT_TRUE(Expand(t.Node({0, 0})));
  // The focus went to A1's child and was then cleared: its parent A1 is still remembered.
  t.tree().SetFocusedNode(t.Node({0, 0, 0}));
  t.tree().SetFocusedNode(nullptr);
  EXPECT_EQ(t.tree().FocusedParent(), t.Node({0, 0}));
  Node* a2 = t.Node({0, 1});
  // Inside the loop three collapses push A out of the memory: its children, A2 among them, are
  // freed while A2's expansion waits.
  PostIdle([&] {
    Collapse(t.Node({0}));
    Collapse(t.Node({1}));
    Collapse(t.Node({2}));
  });
  const int scans = t.provider().scans;
  EXPECT_FALSE(Expand(a2));
  EXPECT_EQ(t.provider().scans, scans);
  EXPECT_EQ(a->ChildCount(), 0u);
  EXPECT_EQ(t.tree().FocusedParent(), nullptr);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
  // Painting with the freed focused parent is safe, and A scans again when expanded.
  Snapshot shot(t.tree());
  EXPECT_GT(shot.width(), 0);
  EXPECT_TRUE(Expand(a));
  EXPECT_EQ(t.provider().scans, scans + 1);
}

TEST_F(ExpansionTest, SameNodeExpandedDuringTheLoopIsScannedOnce) {
  Node* a = t.Node({0});
  PostIdle([&] { Expand(t.Node({0})); });
  EXPECT_TRUE(Expand(a));
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(a->ChildCount(), 2u);
  EXPECT_EQ(t.provider().scans, 1);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
}

TEST_F(ExpansionTest, CollapseCurrentLevel) {
  t.tree().FullExpand();
  // No focus: every expanded top-level node collapses.
  t.tree().SetFocusedNode(nullptr);
  t.tree().CollapseCurrentLevel();
  for (Node* n = t.store().Root()->FirstChild(); n; n = n->NextSibling())
    EXPECT_FALSE(n->Expanded()) << n->Index();
  // Focus at depth 3 (a.a1.v): the level of its parent (a1, a2) collapses, A stays expanded.
  t.tree().FullExpand();
  t.tree().SetFocusedNode(t.Node({0, 0, 0}));
  t.tree().CollapseCurrentLevel();
  EXPECT_TRUE(t.Node({0})->Expanded());
  EXPECT_FALSE(t.Node({0, 0})->Expanded());
  EXPECT_FALSE(t.Node({0, 1})->Expanded());
  EXPECT_TRUE(t.Node({1, 0})->Expanded());  // another grandparent's level is left alone
  // A focused top-level node collapses the top level.
  t.tree().SetFocusedNode(t.Node({1}));
  t.tree().CollapseCurrentLevel();
  EXPECT_FALSE(t.Node({0})->Expanded());
  EXPECT_FALSE(t.Node({1})->Expanded());
  EXPECT_FALSE(t.tree().ManagedCursor);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
}

TEST_F(ExpansionTest, ExpandNextLevel) {
  // No focus: the top level, scanning as needed and leaving scalars alone.
  Cursor during = Cursor::kDefault;
  bool managed = false;
  t.provider().during_scan = [&](Node*) {
    during = widgets::ScreenCursor();
    managed = t.tree().ManagedCursor;
  };
  t.tree().ExpandNextLevel();
  EXPECT_TRUE(t.Node({0})->Expanded());
  EXPECT_TRUE(t.Node({3})->Expanded());
  EXPECT_FALSE(t.Node({4})->Expanded());
  EXPECT_EQ(t.provider().scans, 4);
  EXPECT_EQ(during, Cursor::kHourGlass);
  EXPECT_TRUE(managed);
  // A focused node: it and its siblings.
  t.tree().SetFocusedNode(t.Node({0, 1}));
  t.tree().ExpandNextLevel();
  EXPECT_TRUE(t.Node({0, 0})->Expanded());
  EXPECT_TRUE(t.Node({0, 1})->Expanded());
  EXPECT_FALSE(t.Node({1, 0})->Expanded());
  EXPECT_FALSE(t.tree().ManagedCursor);
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
  // A caller that manages the cursor keeps managing it afterwards.
  t.tree().ManagedCursor = true;
  t.tree().ExpandNextLevel();
  EXPECT_TRUE(t.tree().ManagedCursor);
  t.tree().ManagedCursor = false;
}

TEST_F(ExpansionTest, MouseAndKeys) {
  GtkWidget* area = t.area();
  // A click on the expand button of the first row.
  widgets_test::SendButton(area, t.ButtonX(0), t.RowY(0));
  widgets_test::Pump(10);
  EXPECT_TRUE(t.Node({0})->Expanded());
  EXPECT_EQ(t.provider().scans, 1);
  // A click on a child's text focuses it; Right expands it, Right again enters it.
  widgets_test::SendButton(area, t.CellX(1) + 10, t.RowY(1));
  EXPECT_EQ(t.tree().FocusedNode(), t.Node({0, 0}));
  widgets_test::SendKey(area, GDK_Right);
  EXPECT_TRUE(t.Node({0, 0})->Expanded());
  widgets_test::SendKey(area, GDK_Right);
  EXPECT_EQ(t.tree().FocusedNode(), t.Node({0, 0, 0}));
  widgets_test::SendKey(area, GDK_Left);
  widgets_test::SendKey(area, GDK_Left);
  EXPECT_FALSE(t.Node({0, 0})->Expanded());
  // Ctrl+Shift with keypad + or main-keyboard + belongs to the window, not to the tree.
  widgets_test::SendKey(area, GDK_KP_Add, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_FALSE(t.Node({0, 0})->Expanded());
  widgets_test::SendKey(area, GDK_KP_Add);
  EXPECT_TRUE(t.Node({0, 0})->Expanded());
  widgets_test::SendKey(area, GDK_KP_Subtract, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_TRUE(t.Node({0, 0})->Expanded());
  widgets_test::SendKey(area, GDK_KP_Subtract);
  EXPECT_FALSE(t.Node({0, 0})->Expanded());
  // A double click on a text toggles.
  widgets_test::SendButton(area, t.CellX(0) + 10, t.RowY(3), 1, GDK_2BUTTON_PRESS);
  EXPECT_TRUE(t.Node({1})->Expanded());
  EXPECT_EQ(widgets::ScreenCursor(), Cursor::kDefault);
}

}  // namespace
}  // namespace tree_test
