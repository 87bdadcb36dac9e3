// TVViewer: the tree control that shows one document, on the virtual tree widget.
//
// It adds what every document format shares to the widget: the link to its provider (which
// scans a node's children when the node is first expanded) and to its view; thirty colour
// properties, a light and a dark set, of which every drawing step takes the dark one while the
// theme is dark; row backgrounds alternating down the visible rows; lazy expansion under an
// hourglass; the View menu's level commands; selecting the current search match and painting the
// matches of a cell; the key filter. The format's subclass (TVJSONViewer) supplies the texts and
// the drawing.
//
// Collapse memory: of the collapsed nodes only the two most recently collapsed keep their
// children; the node store applies it on every collapse (NodeStore::Collapse), so collapsing a
// third frees the children of the oldest and its next expansion asks the provider again.
//
// Nested loops. An expansion shows the hourglass and lets the event loop run before it scans
// (unless ManagedCursor), so anything may happen meanwhile: the document closed, the node's
// parent collapsed and its children freed, the same node expanded by another click. The hooks
// therefore resolve their node again afterwards (through the store's epoch and the node's place)
// and give up when it is gone; every node the control keeps (the result node, the focused node's
// parent, the pop-up node, the widget's focus) is held so that a freed node is never touched, and
// Clear forgets them all.
//
// Construction is two-phase: the constructor builds the widget, and AfterConstruction() (called by
// the subclass's Create) runs the virtual step CreatePopupMenu, which a base constructor could not
// dispatch to the subclass. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/match_painter.h"
#include "core/string_finder.h"
#include "core/tree_color.h"
#include "core/tree_control.h"
#include "core/view_state.h"
#include "widgets/color.h"
#include "widgets/node_ref.h"
#include "widgets/popup_menu.h"
#include "widgets/screen_cursor.h"
#include "base/main_loop_timer.h"
#include "widgets/virtual_tree.h"

namespace core {
class TVProvider;
class TVView;
}  // namespace core

namespace tree {

class TVViewer : public widgets::VirtualTree, public core::ITreeControl {
 public:
  using TColor = widgets::ColorValue;

  ~TVViewer() override;

  // --- Links (set by the view through SetView; not owned) ------------------------------------
  core::TVProvider* Provider = nullptr;
  core::TVView* View = nullptr;
  // The view's display and search state as the control reads it at every paint; without a view
  // rows are drawn in vvmSimple with no matches.
  core::ViewState ViewState() const;

  // --- Colours: all start as 0; the main window sets them from the settings ($BBGGRR). After a
  // change call Repaint(). Each drawing step takes the dark table while widgets::IsDarkTheme().
  core::TreeColors Colors;
  // While true the expansion hooks leave the screen cursor alone (the caller shows its own).
  bool ManagedCursor = false;

  // --- ITreeControl ----------------------------------------------------------------------------
  core::NodeStore& Store() override { return VirtualTree::Store(); }
  const core::NodeStore& Store() const { return VirtualTree::Store(); }
  // Forgets every node the control keeps, then empties the store.
  void Clear() override;
  void Repaint() override { Invalidate(); }
  void SetView(core::TVView* view, core::TVProvider* provider) override;
  // Nothing for nullptr. Otherwise `node` becomes the focused and selected node and is scrolled
  // into view vertically centred (no horizontal scroll); then KeepMatchVisible is set, so the next
  // paint of the current match scrolls it into view horizontally.
  void SelectNode(core::Node* node) override;
  // Frees the pattern the match painter compiled for the current search.
  void FreeFindRegex() override;
  // Expands through the expansion hooks, as a click on the button would.
  bool ExpandNode(core::Node* node) override { return SetExpanded(node, true); }

  bool KeepMatchVisible() const { return keep_match_visible_; }
  bool HasFindRegex() const { return regex_cache_ != nullptr; }

  // --- Level commands (the View menu) --------------------------------------------------------
  // Both show the hourglass and take ManagedCursor for their run (restoring both afterwards, also
  // when an exception passes) and change the tree inside one update.
  // Collapses every expanded node on the level of the focused node's parent (the top level when
  // nothing or a top-level node is focused).
  void CollapseCurrentLevel();
  // Expands the focused node and all its siblings (the top level when nothing is focused); nodes
  // without children are left alone.
  void ExpandNextLevel();

  // --- Helpers for the subclass and for paths ---------------------------------------------------
  // `node` and its ancestors below the root, top-level ancestor first; empty for nullptr or the
  // root.
  static void NodePath(std::vector<core::Node*>& nodes, core::Node* node);
  // Width in pixels of one line of `text` in the tree's font.
  int MeasureText(std::string_view text) const { return MeasureTextWidth(text); }
  // Paints the search matches of one cell (see match_painter.h): `geometry` supplies where the
  // cell's bytes are drawn, this control the colours and the horizontal follow-up of the current
  // match while KeepMatchVisible is set.
  void PaintFindMatches(widgets::Canvas& canvas, core::MatchGeometry& geometry,
                        const core::CellMatchQuery& query, const widgets::Rect& cell);
  // Fills the whole cell as a match (path searches): in the focused colour for the view's result
  // node.
  void PaintNodeMatch(widgets::Canvas& canvas, core::Node* node, const widgets::Rect& cell);

  // The key filter: false withholds Ctrl+Shift with =/+ or -/_ (main keyboard or keypad) from the
  // tree's own key handling, so those keys reach the window's level commands.
  static bool KeyActionFilter(guint keyval, GdkModifierType state);

  // `color` from the dark table while the theme is dark, else from the light one.
  TColor Themed(core::TreeColor color) const;

 protected:
  // `owner`: the container the tree is packed into to fill it (nullptr: the caller packs it).
  explicit TVViewer(GtkWidget* owner);
  // The second phase of construction: runs the virtual steps. Called once by the subclass's
  // factory right after construction.
  void AfterConstruction();
  // Creates PopupMenu (empty; the tree shows it for a node once it has items). A subclass calls
  // the base and adds its items.
  virtual void CreatePopupMenu();

  // --- Widget hooks ----------------------------------------------------------------------------
  void DoBeforeItemErase(widgets::Canvas& canvas, core::Node* node, const widgets::RowPaintInfo& info,
                         TColor& color) override;
  bool DoExpanding(core::Node* node) override;
  void DoExpanded(core::Node* node) override;
  bool DoKeyAction(guint keyval, GdkModifierType state) override;
  void DoPopup(core::Node* node, guint button, guint32 time) override;
  void DoScroll() override;

  // Owned; created by CreatePopupMenu.
  std::unique_ptr<widgets::PopupMenu> PopupMenu;

 private:
  // Lets the event loop run once (nothing without an application).
  static void ProcessMessages();
  // Scrolls horizontally once painting is over (the scroll range grows while rows are painted).
  void ScrollHorizontallyLater(int offset);

  // Main thread only.
  core::FindRegexCache regex_cache_;
  bool keep_match_visible_ = false;
  // The hourglass of an expansion, from its expanding hook to its expanded hook.
  std::unique_ptr<widgets::BusyCursor> expansion_cursor_;
  base::MainLoopTimer hscroll_timer_{0};
  int pending_hscroll_ = 0;
};

}  // namespace tree
