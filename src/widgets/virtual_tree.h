// The virtual tree widget: draws a core::NodeStore in a GtkDrawingArea with its own scroll bars.
//
// Scale. The vertical adjustment counts rows, not pixels (its value is the top row), and a paint
// touches only the rows inside the exposed area, found through the store's row index. So a level
// of ten million rows scrolls and paints like a level of ten: nothing is laid out per row in
// advance, no child widget is taller than the window, and no cairo transform uses huge offsets.
// The horizontal adjustment counts pixels and grows to the widest row painted so far.
//
// Rows. All rows have one height (DefaultNodeHeight). A row, left to right: the tree lines of its
// ancestors, its own line stubs and expand button in the indent of its level, then the cell
// (text) painted by the DoPaintText hook. Full-row selection; the selected node is the focused
// node.
//
// Hooks. A subclass supplies texts and drawing and may veto expansion; every hook is a virtual
// Do... method. Expansion and collapse hooks may run nested event loops (a scan with progress):
// the tree re-resolves its nodes through the store's epoch afterwards (see NodeRef) and drops a
// node that vanished. No hook is called from the constructor, so a subclass is fully built before
// any of its overrides runs; a subclass that needs a virtual step at creation calls it from its own
// constructor or from an Init step of its own.
//
// The main window's view of the tree is the callbacks (OnFocusChanged and friends), which the
// default hooks fire.
//
// Type-ahead. Printable keys the tree has no use for move the focus to the next shown row whose
// text starts with what was typed (type_ahead_search.h), compared through DoGetSearchText. Main
// thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/node_store.h"
#include "widgets/canvas.h"
#include "widgets/color.h"
#include "widgets/geometry.h"
#include "widgets/node_ref.h"
#include "widgets/signal.h"
#include "widgets/type_ahead_search.h"

namespace widgets {

class PopupMenu;
class TextTooltip;

// What a point of the client area hits.
enum class HitPart { kNowhere, kIndent, kButton, kCell };

struct HitInfo {
  core::Node* node = nullptr;  // nullptr below the last row
  HitPart part = HitPart::kNowhere;
};

// Per-row facts handed to the paint hooks.
struct RowPaintInfo {
  Rect row;            // the whole row in client coordinates (x already shifted by the scroll)
  Rect cell;           // where the text goes: from the text margin after the indent to the row end
  int64_t row_index;   // the visible row number, from 0; its parity picks the row colour
  int level;           // 0 for top-level nodes
  bool selected;       // the row is the selected (focused) node
  bool tree_focused;   // the widget has the keyboard focus
};

class VirtualTree {
 public:
  // Builds the widgets with default sizes and colours; calls no virtual method.
  VirtualTree();
  virtual ~VirtualTree();
  // Owns GTK widgets and the node store that nodes point into.
  VirtualTree(const VirtualTree&) = delete;
  VirtualTree& operator=(const VirtualTree&) = delete;

  // The widget to pack: a table holding the drawing area and both scroll bars. Owned.
  GtkWidget* Widget() const { return table_; }
  // The drawing area that has the keyboard focus and receives the mouse.
  GtkWidget* Area() const { return area_; }
  GtkAdjustment* VerticalAdjustment() const { return vadj_; }
  GtkAdjustment* HorizontalAdjustment() const { return hadj_; }

  // The nodes. The provider fills it; every change repaints and updates the scroll bars (once per
  // outermost BeginUpdate/EndUpdate).
  core::NodeStore& Store() { return store_; }
  const core::NodeStore& Store() const { return store_; }

  // --- Appearance ---------------------------------------------------------------------------------
  void SetDefaultNodeHeight(int pixels);
  int DefaultNodeHeight() const { return row_height_; }
  // Width of one level of indentation (18 by default).
  void SetIndent(int pixels);
  int Indent() const { return indent_; }
  // Room left of the first level, and between a level's indent and its text (4 each by
  // default).
  void SetMargins(int margin, int text_margin);
  int Margin() const { return margin_; }
  int TextMargin() const { return text_margin_; }
  // Side of the expand button's box (9 by default); an even size becomes the next smaller odd
  // one, which keeps the sign centred.
  void SetButtonSize(int pixels);
  int ButtonSize() const { return button_size_; }
  // Selection fill and border, with the tree focused and unfocused. kDefaultColor: the theme's.
  void SetSelectionColors(ColorValue focused, ColorValue focused_border, ColorValue unfocused,
                          ColorValue unfocused_border);
  // Radius of the selection's rounded corners (0: square).
  void SetSelectionCurveRadius(int pixels);
  // Background of rows the erase hook leaves alone; kDefaultColor: the theme's window colour.
  void SetBackgroundColor(ColorValue color);
  ColorValue BackgroundColor() const;
  // The theme's window-text colour, which the default text painting uses.
  ColorValue TextColor() const;
  // Colours of the expand buttons: the box's border and sign, and its fill (kNoColor: background).
  void SetButtonColors(ColorValue border, ColorValue fill);

  // --- Nodes, focus and selection -------------------------------------------------------------
  // The focused node is also the selected one. Setting it scrolls it into view (vertically only),
  // fires DoFocusChanged when it changed. nullptr clears focus and selection. A hidden node can be
  // focused; it shows no selection until its ancestors are expanded.
  void SetFocusedNode(core::Node* node, bool scroll_into_view = true);
  core::Node* FocusedNode();
  bool IsSelected(const core::Node* node);

  // Expands or collapses through the hooks; returns whether the node ends up in the wanted
  // state. Expansion: refused without the has-children mark, then DoExpanding may veto (and may
  // create the children); it is also refused when the node has no children afterwards. Collapse:
  // DoCollapsing may veto; the store's collapse memory then applies. A focused node inside a
  // collapsed subtree moves the focus to the collapsed node.
  bool SetExpanded(core::Node* node, bool expanded);
  bool ToggleNode(core::Node* node);
  // Expands every node below `node` (the whole tree for nullptr) one by one in tree order
  // through the hooks, inside one update. Nodes whose expansion is refused stay collapsed.
  void FullExpand(core::Node* node = nullptr);
  // Collapses every expanded node below `node` (or the whole tree), last node first, through the
  // hooks, inside one update.
  void FullCollapse(core::Node* node = nullptr);
  // Expands the ancestors of `node` (through the hooks) so it becomes visible; false when one
  // refused or the node vanished meanwhile.
  bool MakeVisible(core::Node* node);

  // Empties the store and forgets the focused node without firing DoFocusChanged. Use this, not
  // Store().Clear(), to close a document.
  void Clear();

  // Nested; the store notifies (and the tree repaints) once at the outermost EndUpdate.
  void BeginUpdate() { store_.BeginUpdate(); }
  void EndUpdate() { store_.EndUpdate(); }

  // --- Scrolling and geometry -----------------------------------------------------------------
  // Scrolls so the visible `node` is shown: centred when `center`, otherwise by the least
  // movement; horizontally too when `horizontally` (its cell's start is shown). False for a
  // hidden node.
  bool ScrollIntoView(core::Node* node, bool center, bool horizontally = false);
  // The first row shown (0 when empty). Setting clamps to [0, rows - page].
  int64_t TopRow() const { return top_row_; }
  void SetTopRow(int64_t row);
  // Pixels scrolled to the right (0 at the left edge). Setting clamps to the content.
  int HorizontalOffset() const { return offset_x_; }
  void SetHorizontalOffset(int pixels);
  // Size of the drawing area.
  int ClientWidth() const;
  int ClientHeight() const;
  // Rows that fit entirely into the client area (at least 1).
  int64_t PageRows() const;
  // The row rectangle of a visible node in client coordinates; empty when it is hidden or
  // scrolled out.
  Rect RowRect(core::Node* node) const;
  HitInfo HitTest(int x, int y) const;

  // Width in pixels of one line of `text` in the tree's font, as Canvas::TextWidth measures it
  // while painting; usable outside a paint.
  int MeasureTextWidth(std::string_view text) const;

  void Invalidate();
  void InvalidateNode(core::Node* node);
  // Paints the rows covering `area` (client coordinates) into `cr` as they appear on screen; the
  // expose handler uses it with its back buffer, tests and benchmarks with an image of their own.
  void PaintTo(cairo_t* cr, const Rect& area);

  // Most of a tooltip's text that is looked at; longer texts are cut at a character boundary and
  // end in "...". The tooltip window (text_tooltip.h) shows as much of it as the screen holds.
  static constexpr size_t kMaxTooltipBytes = 16384;

  // --- Callbacks for the owner (fired by the default hooks) -----------------------------------
  std::function<void(core::Node*)> OnFocusChanged;
  std::function<void(core::Node*)> OnExpanded;
  std::function<void(core::Node*)> OnCollapsed;
  // Any change of the top row or of the horizontal offset.
  std::function<void()> OnScroll;

  // The menu DoPopup shows by default (not owned; nullptr for none).
  void SetPopupMenu(PopupMenu* menu) { popup_menu_ = menu; }
  PopupMenu* GetPopupMenu() const { return popup_menu_; }

 protected:
  // --- Hooks ----------------------------------------------------------------------------------
  // Before an expansion; false vetoes. May create the node's children and may run a nested loop.
  virtual bool DoExpanding(core::Node* node) { return true; }
  virtual void DoExpanded(core::Node* node);
  // Before a collapse; false vetoes. May run a nested loop.
  virtual bool DoCollapsing(core::Node* node) { return true; }
  virtual void DoCollapsed(core::Node* node);
  // The focused node changed (nullptr: no focus).
  virtual void DoFocusChanged(core::Node* node);
  // The background of a row: set `color` (it comes in as the background colour) or leave it;
  // kNoColor also gives the background colour.
  virtual void DoBeforeItemErase(Canvas& canvas, core::Node* node, const RowPaintInfo& info,
                                 ColorValue& color) {}
  // One straight piece of tree line at indentation `level`; the default draws it dotted in the
  // button border colour.
  virtual void DoDrawTreeLine(Canvas& canvas, core::Node* node, bool horizontal, int level,
                              int x1, int y1, int x2, int y2);
  // The expand button of `node` centred at (cx, cy).
  virtual void DoPaintButton(Canvas& canvas, core::Node* node, int cx, int cy, bool expanded);
  // The cell's text; returns the right edge (client x) of what was painted, which sizes the
  // horizontal scroll range. The default draws DoGetText in TextColor().
  virtual int DoPaintText(Canvas& canvas, core::Node* node, const RowPaintInfo& info);
  // The text the default DoPaintText draws.
  virtual std::string DoGetText(core::Node* node) { return {}; }
  // The start of the row's text that type-ahead compares: at least its first `max_bytes` bytes
  // (more may be given). The default is DoGetText.
  virtual std::string DoGetSearchText(core::Node* node, size_t max_bytes) {
    return DoGetText(node);
  }
  // The tooltip of `node`: at most `max_bytes` bytes are shown, so the hook need not build more
  // (a longer text is cut). Empty: no tooltip.
  virtual std::string DoGetTooltip(core::Node* node, size_t max_bytes) { return {}; }
  // Every key press reaches this first; false withholds the key from the tree's own handling
  // (it then goes on to the window).
  virtual bool DoKeyAction(guint keyval, GdkModifierType state) { return true; }
  // A pop-up was asked for `node` (nullptr: empty space) by the right button or the menu key;
  // the default shows the pop-up menu for a node.
  virtual void DoPopup(core::Node* node, guint button, guint32 time);
  // The view scrolled.
  virtual void DoScroll();

 private:
  // GTK handlers, grouped by what they serve.
  gboolean OnExpose(GdkEventExpose* event);
  void OnSizeAllocate(GtkAllocation* allocation);
  gboolean OnButtonPress(GdkEventButton* event);
  gboolean OnKeyPress(GdkEventKey* event);
  gboolean OnScrollEvent(GdkEventScroll* event);
  gboolean OnQueryTooltip(int x, int y, gboolean keyboard, GtkTooltip* tooltip);
  void OnVerticalValueChanged();
  void OnHorizontalValueChanged();
  void OnStoreChanged();

  void PaintRow(Canvas& canvas, core::Node* node, int64_t row, int y);
  void PaintTreeLines(Canvas& canvas, core::Node* node, int level, const Rect& row);
  bool HandleNavigationKey(guint keyval, GdkModifierType state);
  void MoveFocus(core::Node* node);
  void UpdateAdjustments();
  void GrowContentWidth(int right_edge);
  int LevelLeft(int level) const;
  void NotifyScroll();

  // Constant after construction.
  GtkWidget* table_;  // one reference held
  GtkWidget* area_;
  GtkAdjustment* vadj_;
  GtkAdjustment* hadj_;

  // Main thread only.
  core::NodeStore store_;
  NodeRef focused_;
  TypeAheadSearch type_ahead_;  // after store_: its idle slices read the store
  int row_height_ = 22;
  int indent_ = 18;
  int margin_ = 4;
  int text_margin_ = 4;
  int button_size_ = 9;
  int selection_radius_ = 0;
  ColorValue background_ = kDefaultColor;
  ColorValue sel_focused_ = kDefaultColor;
  ColorValue sel_focused_border_ = kDefaultColor;
  ColorValue sel_unfocused_ = kDefaultColor;
  ColorValue sel_unfocused_border_ = kDefaultColor;
  ColorValue button_border_ = 0x808080;
  ColorValue button_fill_ = kNoColor;
  int64_t top_row_ = 0;
  int offset_x_ = 0;
  int content_width_ = 0;
  bool syncing_adjustments_ = false;  // our own adjustment updates must not scroll again
  PopupMenu* popup_menu_ = nullptr;
  std::unique_ptr<TextTooltip> tooltip_;
  cairo_surface_t* back_buffer_ = nullptr;  // client-side image of the area, owned
  std::vector<SignalConnection> connections_;
};

}  // namespace widgets
