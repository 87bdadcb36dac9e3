/*
 * A GTK 2 tree widget that shows the rows of a core::NodeStore without a widget per row: a drawing
 * area sits in a table beside a vertical scrollbar counted in rows and a horizontal one counted in
 * pixels. Painting, hit tests and keys all work from top_row_ (the first shown row in the store's
 * visible order) and offset_x_. The focus is a NodeRef resolved against the store on each use, and
 * after any hook that may run a nested loop, node pointers are looked up again because nodes may
 * have gone. UpdateAdjustments copies the scroll state into the scrollbars while
 * syncing_adjustments_ stops their signals from coming back. Keys that DoKeyAction lets through
 * and navigation does not take go to the type-ahead search.
 */
#include "widgets/virtual_tree.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "widgets/form.h"
#include "widgets/popup_menu.h"
#include "widgets/text_tooltip.h"
#include "widgets/theme.h"

namespace widgets {

using core::Node;

namespace {

// Rows scrolled by one notch of the wheel.
constexpr int kWheelRows = 3;

// The last byte position <= `limit` that starts a UTF-8 character of `text`.
size_t CharBoundary(std::string_view text, size_t limit) {
  // Example: for "aé" (bytes 61 C3 A9) and limit 2, byte 2 is the continuation byte A9, so the
  // loop steps back to 1, where "é" starts, and cutting there keeps "a" whole. A limit at or past
  // the end returns the size, as there is nothing to cut.
  if (limit >= text.size()) return text.size();
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return limit;
}

// Walks every node below `top` in tree order (hidden ones too).
Node* NextInTree(Node* node, Node* top) {
  // Pre-order: children come first whether or not the node is expanded, so collapsed subtrees are
  // walked too. Otherwise the next sibling of the first node on the way up, stopping before `top`,
  // is next. For a leaf `top` the loop does not run and the walk ends at once.
  if (node->ChildCount() > 0) return node->FirstChild();
  for (Node* n = node; n && n != top; n = n->Parent())
    if (Node* s = n->NextSibling()) return s;
  return nullptr;
}

// The deepest last descendant of `node`, or `node` itself when it has no children: where a
// backward walk of the subtree begins.
Node* LastInSubtree(Node* node) {
  while (node->ChildCount() > 0) node = node->LastChild();
  return node;
}

// Reverse tree order below `top`: the deepest last descendant of the previous sibling, or the
// parent.
Node* PreviousInTree(Node* node, Node* top) {
  // `top` itself is never returned; a walk that must reach a subtree's own root passes that root's
  // parent as `top`, as FullCollapse does.
  if (node == top) return nullptr;
  if (Node* s = node->PrevSibling()) return LastInSubtree(s);
  Node* p = node->Parent();
  return p == top ? nullptr : p;
}

// Strict: false when `node` is `ancestor` or null; the parent chain is walked up to the root.
bool IsAncestor(const Node* ancestor, const Node* node) {
  for (const Node* n = node ? node->Parent() : nullptr; n; n = n->Parent())
    if (n == ancestor) return true;
  return false;
}

}  // namespace

// Type-ahead reads row text through DoGetSearchText and moves the focus through MoveFocus, which
// also scrolls the found row into view.
VirtualTree::VirtualTree()
    : type_ahead_(
          store_, [this](Node* node, size_t max_bytes) { return DoGetSearchText(node, max_bytes); },
          [this](Node* node) {
            WidgetGuard guard(area_);  // the focus hooks may run nested loops
            MoveFocus(node);
          }) {
  // Both ranges start empty; UpdateAdjustments sets their real bounds and increments.
  vadj_ = GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 0, 1, 1, 0));
  hadj_ = GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 0, 20, 100, 0));
  area_ = gtk_drawing_area_new();
  // Without GTK_CAN_FOCUS the drawing area never takes the keyboard focus, so no key-press-event
  // would reach OnKeyPress.
  GTK_WIDGET_SET_FLAGS(area_, GTK_CAN_FOCUS);
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                   GDK_KEY_PRESS_MASK | GDK_SCROLL_MASK |
                                   GDK_POINTER_MOTION_MASK | GDK_FOCUS_CHANGE_MASK);
  tooltip_ = std::make_unique<TextTooltip>(area_);
  gtk_widget_set_double_buffered(area_, FALSE);  // we keep our own back buffer (OnExpose)

  // Layout: the drawing area with the vertical bar at its right and the horizontal bar below.
  table_ = gtk_table_new(2, 2, FALSE);
  // The tree holds its own reference to the table, so the table lives until the destructor's unref
  // even when a container lets it go.
  g_object_ref_sink(table_);
  gtk_table_attach(GTK_TABLE(table_), area_, 0, 1, 0, 1,
                   GtkAttachOptions(GTK_EXPAND | GTK_FILL | GTK_SHRINK),
                   GtkAttachOptions(GTK_EXPAND | GTK_FILL | GTK_SHRINK), 0, 0);
  gtk_table_attach(GTK_TABLE(table_), gtk_vscrollbar_new(vadj_), 1, 2, 0, 1, GTK_FILL,
                   GtkAttachOptions(GTK_EXPAND | GTK_FILL | GTK_SHRINK), 0, 0);
  gtk_table_attach(GTK_TABLE(table_), gtk_hscrollbar_new(hadj_), 0, 1, 1, 2,
                   GtkAttachOptions(GTK_EXPAND | GTK_FILL | GTK_SHRINK), GTK_FILL, 0, 0);
  gtk_widget_show_all(table_);

  // The handles are kept in connections_, which the destructor clears before the table and area_
  // are destroyed.
  connections_.push_back(Connect<gboolean(GtkWidget*, GdkEventExpose*)>(
      area_, "expose-event", [this](GtkWidget*, GdkEventExpose* e) { return OnExpose(e); }));
  connections_.push_back(Connect<void(GtkWidget*, GtkAllocation*)>(
      area_, "size-allocate", [this](GtkWidget*, GtkAllocation* a) { OnSizeAllocate(a); }));
  connections_.push_back(Connect<gboolean(GtkWidget*, GdkEventButton*)>(
      area_, "button-press-event",
      [this](GtkWidget*, GdkEventButton* e) { return OnButtonPress(e); }));
  connections_.push_back(Connect<gboolean(GtkWidget*, GdkEventKey*)>(
      area_, "key-press-event", [this](GtkWidget*, GdkEventKey* e) { return OnKeyPress(e); }));
  connections_.push_back(Connect<gboolean(GtkWidget*, GdkEventScroll*)>(
      area_, "scroll-event", [this](GtkWidget*, GdkEventScroll* e) { return OnScrollEvent(e); }));
  connections_.push_back(Connect<gboolean(GtkWidget*, gint, gint, gboolean, GtkTooltip*)>(
      area_, "query-tooltip", [this](GtkWidget*, gint x, gint y, gboolean kb, GtkTooltip* t) {
        return OnQueryTooltip(x, y, kb, t);
      }));
  // The selection colour follows the keyboard focus.
  auto repaint = [this](GtkWidget*, GdkEventFocus*) -> gboolean {
    Invalidate();
    // FALSE lets other focus handlers, GTK's own among them, still run.
    return FALSE;
  };
  connections_.push_back(
      Connect<gboolean(GtkWidget*, GdkEventFocus*)>(area_, "focus-in-event", repaint));
  connections_.push_back(
      Connect<gboolean(GtkWidget*, GdkEventFocus*)>(area_, "focus-out-event", repaint));
  connections_.push_back(Connect<void(GtkAdjustment*)>(
      vadj_, "value-changed", [this](GtkAdjustment*) { OnVerticalValueChanged(); }));
  connections_.push_back(Connect<void(GtkAdjustment*)>(
      hadj_, "value-changed", [this](GtkAdjustment*) { OnHorizontalValueChanged(); }));

  // Every store change reclamps the scroll position, refreshes the scrollbars and repaints through
  // OnStoreChanged.
  store_.SetChangeHandler([this] { OnStoreChanged(); });
}

VirtualTree::~VirtualTree() {
  // The store's handler and the signal connections, all capturing `this`, are released before the
  // table goes; the tooltip, made on area_, is reset before area_ is destroyed with the table.
  store_.SetChangeHandler({});
  connections_.clear();
  tooltip_.reset();
  gtk_widget_destroy(table_);
  g_object_unref(table_);
  // The back buffer exists only after the first expose.
  if (back_buffer_) cairo_surface_destroy(back_buffer_);
}

// --- Appearance ------------------------------------------------------------------------------

void VirtualTree::SetDefaultNodeHeight(int pixels) {
  // At least 1 pixel, since PageRows, HitTest and PaintTo divide by it.
  row_height_ = std::max(1, pixels);
  UpdateAdjustments();
  Invalidate();
}

void VirtualTree::SetIndent(int pixels) {
  indent_ = std::max(0, pixels);
  Invalidate();
}

void VirtualTree::SetMargins(int margin, int text_margin) {
  margin_ = std::max(0, margin);
  text_margin_ = std::max(0, text_margin);
  Invalidate();
}

void VirtualTree::SetButtonSize(int pixels) {
  // Forced odd and at least 5 so the box has a centre pixel: 8 becomes 7, 9 stays 9, 2 becomes 1
  // and then 5. With 7, half is 3 and the box spans cx - 3 to cx + 3.
  button_size_ = std::max(5, pixels % 2 ? pixels : pixels - 1);
  Invalidate();
}

void VirtualTree::SetSelectionColors(ColorValue focused, ColorValue focused_border,
                                     ColorValue unfocused, ColorValue unfocused_border) {
  sel_focused_ = focused;
  sel_focused_border_ = focused_border;
  sel_unfocused_ = unfocused;
  sel_unfocused_border_ = unfocused_border;
  Invalidate();
}

void VirtualTree::SetSelectionCurveRadius(int pixels) {
  selection_radius_ = std::max(0, pixels);
  Invalidate();
}

void VirtualTree::SetBackgroundColor(ColorValue color) {
  background_ = color;
  Invalidate();
}

ColorValue VirtualTree::BackgroundColor() const {
  // kDefaultColor follows the system theme's window colour, read at each call.
  return background_ == kDefaultColor ? SystemThemeColors().window : background_;
}

ColorValue VirtualTree::TextColor() const { return SystemThemeColors().window_text; }

void VirtualTree::SetButtonColors(ColorValue border, ColorValue fill) {
  button_border_ = border;
  button_fill_ = fill;
  Invalidate();
}

// --- Focus and expansion -----------------------------------------------------------------------

void VirtualTree::SetFocusedNode(Node* node, bool scroll_into_view) {
  // The root is not a row, so asking to focus it clears the focus.
  if (node && node->IsRoot()) node = nullptr;
  Node* old = focused_.Get(store_);
  // The same node again: no repaint and no focus hook, only the requested scroll.
  if (old == node) {
    if (node && scroll_into_view) ScrollIntoView(node, false);
    return;
  }
  // Both rows are repainted because the selection is drawn for the focused row only; the hook runs
  // last, also when the focus is cleared.
  if (old) InvalidateNode(old);
  focused_.Set(store_, node);
  if (node) {
    InvalidateNode(node);
    if (scroll_into_view) ScrollIntoView(node, false);
  }
  DoFocusChanged(node);
}

Node* VirtualTree::FocusedNode() { return focused_.Get(store_); }

bool VirtualTree::IsSelected(const Node* node) { return node && node == focused_.Get(store_); }

// Returns whether the node still exists and is in the requested state: true when it already was,
// false for the root, a vetoed collapse or a node that went away during a hook.
bool VirtualTree::SetExpanded(Node* node, bool expanded) {
  if (!node || node->IsRoot()) return false;
  if (node->Expanded() == expanded) return true;
  NodeRef ref(store_, node);
  if (expanded) {
    // HasChildren may be true while ChildCount is still 0; DoExpanding runs before the count is
    // checked again, and a node still without child nodes afterwards is not expanded.
    if (!node->HasChildren()) return false;
    const bool allowed = DoExpanding(node);
    node = ref.Get(store_);  // the hook may have run a loop in which the node went away
    if (!node) return false;
    if (!allowed || node->ChildCount() == 0) return node->Expanded();
    // The hook may have expanded it already.
    if (!node->Expanded()) store_.SetExpanded(node, true);
    DoExpanded(node);
    return true;
  }
  if (!DoCollapsing(node)) return false;
  node = ref.Get(store_);
  if (!node || !node->Expanded()) return node != nullptr;
  // A focus inside the subtree moves to the collapsing node first, since a hidden row cannot keep
  // it; the focus hook thus runs before the store changes.
  Node* focus = focused_.Get(store_);
  if (focus && IsAncestor(node, focus)) SetFocusedNode(node, false);
  store_.Collapse(node);
  // DoCollapsed runs only for a node that still exists after the collapse.
  if ((node = ref.Get(store_)) != nullptr) DoCollapsed(node);
  return true;
}

bool VirtualTree::ToggleNode(Node* node) {
  if (!node || node->IsRoot()) return false;
  return SetExpanded(node, !node->Expanded());
}

// Expands every node under `top` in pre-order, so children revealed by an expansion are visited
// right after their parent, all within one update scope. For the root the walk starts at its first
// child, because SetExpanded refuses the root. Pointers are resolved again each step, since
// expansion hooks may delete nodes, `top` among them.
void VirtualTree::FullExpand(Node* top) {
  if (!top) top = store_.Root();
  core::NodeStore::UpdateScope update(store_);
  NodeRef top_ref(store_, top);
  const bool whole_tree = top->IsRoot();
  Node* node = top->IsRoot() ? top->FirstChild() : top;
  while (node) {
    NodeRef ref(store_, node);
    if (node->HasChildren() && !node->Expanded()) SetExpanded(node, true);
    node = ref.Get(store_);
    if (!node) node = ref.SurvivingAncestor(store_);  // its place went away: go on after it
    // A removed `top` ends a subtree walk; the limit is read again each round so NextInTree never
    // gets a stale pointer.
    if (!whole_tree && !top_ref.Get(store_)) return;
    Node* limit = whole_tree ? store_.Root() : top_ref.Get(store_);
    // A survivor that is the root leaves nothing more to walk.
    if (!node || node->IsRoot()) return;
    node = NextInTree(node, limit);
  }
}

// Walks backwards from the deepest last node under `top`, so every child is collapsed before its
// parent.
void VirtualTree::FullCollapse(Node* top) {
  if (!top) top = store_.Root();
  core::NodeStore::UpdateScope update(store_);
  NodeRef top_ref(store_, top);
  const bool whole_tree = top->IsRoot();
  Node* node = LastInSubtree(top);
  while (node && !node->IsRoot()) {
    NodeRef ref(store_, node);
    if (node->Expanded()) SetExpanded(node, false);
    node = ref.Get(store_);
    if (!node) node = ref.SurvivingAncestor(store_);
    Node* limit = whole_tree ? store_.Root() : top_ref.Get(store_);
    if (!limit || !node) return;
    if (node == limit) return;
    // For a subtree, passing the limit's parent as PreviousInTree's `top` lets the walk arrive at
    // the limit itself, which is collapsed last; the check below ends the walk if it steps out of
    // the subtree.
    node = PreviousInTree(node, whole_tree ? limit : limit->Parent());
    if (!whole_tree && node && node != limit && !IsAncestor(limit, node)) return;
  }
}

bool VirtualTree::MakeVisible(Node* node) {
  if (!node || node->IsRoot()) return false;
  NodeRef ref(store_, node);
  // Outermost first, so each expansion only reveals the next ancestor.
  std::vector<uint32_t> path = store_.IndexPath(node);
  // Example: an index path {2, 0, 5} expands the root's child 2, then that node's child 0; the
  // node itself, at index 5, is left as it is. The result says whether the node survived the hooks
  // and is now a visible row.
  Node* n = store_.Root();
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    n = n->Child(path[i]);
    if (!n) return false;
    if (!n->Expanded()) {
      NodeRef step(store_, n);
      if (!SetExpanded(n, true)) return false;
      if (!(n = step.Get(store_))) return false;
    }
  }
  return ref.Get(store_) != nullptr && store_.IsVisible(ref.Get(store_));
}

// The focus is dropped before the store is cleared, so if clearing reports a change,
// OnStoreChanged finds no focus that went away and does not call the focus hook.
void VirtualTree::Clear() {
  focused_.Reset();
  store_.Clear();
  top_row_ = 0;
  offset_x_ = 0;
  content_width_ = 0;
  UpdateAdjustments();
  Invalidate();
}

// --- Scrolling -----------------------------------------------------------------------------

int VirtualTree::ClientWidth() const { return area_->allocation.width > 1 ? area_->allocation.width : 0; }
// A width or height of 1 pixel or less counts as 0, and OnExpose then paints nothing.
int VirtualTree::ClientHeight() const {
  return area_->allocation.height > 1 ? area_->allocation.height : 0;
}

// Whole rows only, never fewer than 1: 100 pixels of 18-pixel rows give 5.
int64_t VirtualTree::PageRows() const { return std::max<int64_t>(1, ClientHeight() / row_height_); }

void VirtualTree::SetTopRow(int64_t row) {
  // Example: 50 visible rows and a 10-row page give a highest top row of 40, so the last page is
  // full. The early return keeps a repeated value from repainting or calling DoScroll.
  const int64_t max_top = std::max<int64_t>(0, store_.VisibleRowCount() - PageRows());
  row = std::clamp<int64_t>(row, 0, max_top);
  if (row == top_row_) return;
  top_row_ = row;
  UpdateAdjustments();
  Invalidate();
  NotifyScroll();
}

void VirtualTree::SetHorizontalOffset(int pixels) {
  const int max_x = std::max(0, content_width_ - ClientWidth());
  pixels = std::clamp(pixels, 0, max_x);
  if (pixels == offset_x_) return;
  offset_x_ = pixels;
  UpdateAdjustments();
  Invalidate();
  NotifyScroll();
}

// False when the node has no visible row. Centring puts the row (page - 1) / 2 rows below the top,
// 4 with a 10-row page; otherwise the view moves only as far as needed to bring the row to the top
// or bottom edge.
bool VirtualTree::ScrollIntoView(Node* node, bool center, bool horizontally) {
  const int64_t row = store_.RowOf(node);
  if (row < 0) return false;
  const int64_t page = PageRows();
  if (center)
    SetTopRow(row - (page - 1) / 2);
  else if (row < top_row_)
    SetTopRow(row);
  else if (row >= top_row_ + page)
    SetTopRow(row - page + 1);
  if (horizontally) {
    // Example: margin 2, level 3, indent 16 and text margin 4 put the text at x = 2 + 4 * 16 + 4 =
    // 70 in content coordinates. If that is off screen, the content width grows to at least cell +
    // client width + margin, so SetHorizontalOffset's clamp allows cell - indent, which also shows
    // the button's cell.
    const int cell = margin_ + (node->Level() + 1) * indent_ + text_margin_;
    if (cell < offset_x_ || cell >= offset_x_ + ClientWidth()) {
      GrowContentWidth(cell - offset_x_ + ClientWidth());
      SetHorizontalOffset(cell - indent_);
    }
  }
  return true;
}

Rect VirtualTree::RowRect(Node* node) const {
  const int64_t row = store_.RowOf(node);
  // One row past the page counts, because PageRows holds whole rows and a partial row can show at
  // the bottom; other rows, and nodes without a row (RowOf below 0), give an empty rect.
  if (row < top_row_ || row >= top_row_ + PageRows() + 1) return {};
  return {0, static_cast<int>(row - top_row_) * row_height_, ClientWidth(), row_height_};
}

HitInfo VirtualTree::HitTest(int x, int y) const {
  HitInfo hit;
  if (y < 0) return hit;
  hit.node = store_.NodeAtRow(top_row_ + y / row_height_);
  if (!hit.node) return hit;
  const int level = hit.node->Level();
  const int own = LevelLeft(level);
  // Example: margin 2, indent 16, level 1, no scroll: x below 18 is kIndent (the ancestors'
  // lines), 18 to 33 is kButton when the node has children, and 34 on, text margin included, is
  // kCell.
  if (x >= own + indent_) {
    hit.part = HitPart::kCell;
  } else if (x >= own && hit.node->HasChildren()) {
    hit.part = HitPart::kButton;  // the whole indent cell of the node's own level
  } else {
    hit.part = HitPart::kIndent;
  }
  return hit;
}

int VirtualTree::MeasureTextWidth(std::string_view text) const {
  // Invalid UTF-8 is cleaned before Pango sees it; single-paragraph mode measures text with line
  // breaks as one line.
  if (text.empty()) return 0;
  std::string clean;
  SanitizeUtf8(text, clean);
  PangoLayout* layout = gtk_widget_create_pango_layout(area_, nullptr);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, clean.data(), static_cast<int>(clean.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return w;
}

void VirtualTree::Invalidate() { gtk_widget_queue_draw(area_); }

void VirtualTree::InvalidateNode(Node* node) {
  const Rect r = RowRect(node);
  if (!r.empty()) gtk_widget_queue_draw_area(area_, r.left, r.top, r.width, r.height);
}

// A level's indent cell in view coordinates, after horizontal scrolling; negative when scrolled
// past.
int VirtualTree::LevelLeft(int level) const { return margin_ + level * indent_ - offset_x_; }

void VirtualTree::UpdateAdjustments() {
  // The value-changed signals emitted below reach OnVerticalValueChanged and
  // OnHorizontalValueChanged, which return at once while this flag is set, so the adjustments do
  // not feed back into SetTopRow or SetHorizontalOffset.
  syncing_adjustments_ = true;
  const double rows = static_cast<double>(store_.VisibleRowCount());
  // The page is capped at the row count so the thumb fills the trough when everything fits; a page
  // step of page - 1 rows keeps one row in view across a page.
  const double page = std::min(static_cast<double>(PageRows()), rows);
  vadj_->lower = 0;
  vadj_->upper = rows;
  vadj_->page_size = page;
  vadj_->step_increment = 1;
  vadj_->page_increment = std::max(1.0, page - 1);
  vadj_->value = static_cast<double>(top_row_);
  gtk_adjustment_changed(vadj_);
  gtk_adjustment_value_changed(vadj_);

  const double width = ClientWidth();
  hadj_->lower = 0;
  // Never below the client width, so the page fits inside the range.
  hadj_->upper = std::max<double>(content_width_, width);
  hadj_->page_size = width;
  hadj_->step_increment = std::max(1, indent_);
  hadj_->page_increment = std::max(1.0, width);
  hadj_->value = offset_x_;
  gtk_adjustment_changed(hadj_);
  gtk_adjustment_value_changed(hadj_);
  syncing_adjustments_ = false;
}

void VirtualTree::GrowContentWidth(int right_edge) {
  // `right_edge` is a view x: adding offset_x_ makes it a content x, and margin_ leaves room on
  // the right. Example: text ending at 300 with offset 40 and margin 2 makes the content 342 wide.
  // Only Clear and an emptied store shrink it.
  const int width = right_edge + offset_x_ + margin_;
  if (width <= content_width_) return;
  content_width_ = width;
  UpdateAdjustments();
}

void VirtualTree::NotifyScroll() { DoScroll(); }

void VirtualTree::OnVerticalValueChanged() {
  if (syncing_adjustments_) return;
  // The bar's value is a double; it is rounded to the nearest row and SetTopRow clamps it.
  SetTopRow(static_cast<int64_t>(std::llround(gtk_adjustment_get_value(vadj_))));
}

void VirtualTree::OnHorizontalValueChanged() {
  if (syncing_adjustments_) return;
  SetHorizontalOffset(static_cast<int>(std::lround(gtk_adjustment_get_value(hadj_))));
}

void VirtualTree::OnStoreChanged() {
  // empty() says a node was focused, while Get() gives null once that node is deleted; that pair
  // is reported as a lost focus after the view is updated.
  const bool had_focus = !focused_.empty();
  Node* focus = focused_.Get(store_);
  if (store_.NodeCount() == 0) content_width_ = 0;
  const int64_t max_top = std::max<int64_t>(0, store_.VisibleRowCount() - PageRows());
  // A shorter visible order may leave top_row_ past the last full page; it is pulled back and
  // DoScroll called.
  if (top_row_ > max_top) {
    top_row_ = max_top;
    NotifyScroll();
  }
  UpdateAdjustments();
  Invalidate();
  if (had_focus && !focus) DoFocusChanged(nullptr);
}

void VirtualTree::OnSizeAllocate(GtkAllocation*) {
  // A resize changes PageRows and the client width, so both scroll positions are clamped to their
  // new maximum before the scrollbars are refreshed.
  const int64_t max_top = std::max<int64_t>(0, store_.VisibleRowCount() - PageRows());
  if (top_row_ > max_top) top_row_ = max_top;
  const int max_x = std::max(0, content_width_ - ClientWidth());
  if (offset_x_ > max_x) offset_x_ = max_x;
  UpdateAdjustments();
}

// --- Default hooks -------------------------------------------------------------------------

void VirtualTree::DoExpanded(Node* node) {
  if (OnExpanded) OnExpanded(node);
}

void VirtualTree::DoCollapsed(Node* node) {
  if (OnCollapsed) OnCollapsed(node);
}

void VirtualTree::DoFocusChanged(Node* node) {
  if (OnFocusChanged) OnFocusChanged(node);
}

void VirtualTree::DoScroll() {
  if (OnScroll) OnScroll();
}

void VirtualTree::DoPopup(Node* node, guint button, guint32 time) {
  // A right click off any row, or the menu key without a focus, shows nothing.
  if (node && popup_menu_) popup_menu_->Popup(area_, button, time);
}

void VirtualTree::DoDrawTreeLine(Canvas& canvas, Node*, bool, int, int x1, int y1, int x2,
                                 int y2) {
  // The default ignores the node and the line's kind and draws in the button border colour.
  canvas.DottedLine(x1, y1, x2, y2, button_border_);
}

void VirtualTree::DoPaintButton(Canvas& canvas, Node*, int cx, int cy, bool expanded) {
  const int half = button_size_ / 2;
  const Rect box{cx - half, cy - half, button_size_, button_size_};
  canvas.FillRect(box, button_fill_ == kNoColor ? BackgroundColor() : button_fill_);
  canvas.Rectangle(box, button_border_);
  // The horizontal bar is always drawn and the vertical one only for a collapsed node, making a
  // plus; each arm stops 2 pixels inside the box.
  const int arm = half - 2;
  canvas.Line(cx - arm, cy, cx + arm, cy, button_border_);
  if (!expanded) canvas.Line(cx, cy - arm, cx, cy + arm, button_border_);
}

int VirtualTree::DoPaintText(Canvas& canvas, Node* node, const RowPaintInfo& info) {
  const std::string text = DoGetText(node);
  // Returns the right edge of the text in view coordinates, or the cell's left edge for empty
  // text; PaintRow passes it to GrowContentWidth.
  if (text.empty()) return info.cell.left;
  return info.cell.left + canvas.TextOut(info.cell, info.cell.left, text, TextColor());
}

// --- Painting ------------------------------------------------------------------------------

gboolean VirtualTree::OnExpose(GdkEventExpose* event) {
  const int width = ClientWidth(), height = ClientHeight();
  if (width <= 0 || height <= 0) return TRUE;
  // Rows are drawn into a client-side image and copied to the window in one operation: drawing
  // each line and glyph run through the X server costs several times more, and the single copy
  // means the window never shows a half-painted row.
  // Both contexts are released also when a paint hook throws.
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> window_owner(gdk_cairo_create(area_->window),
                                                                   &cairo_destroy);
  cairo_t* window_cr = window_owner.get();
  // The buffer is kept between exposes and made again only when the client size changes; RGB24
  // needs no alpha, as every pixel is painted.
  if (!back_buffer_ || cairo_image_surface_get_width(back_buffer_) != width ||
      cairo_image_surface_get_height(back_buffer_) != height) {
    if (back_buffer_) cairo_surface_destroy(back_buffer_);
    // An image "similar" to the window lives in memory shared with the X server where it can,
    // which makes the copy to the window cheap.
    back_buffer_ = cairo_surface_create_similar_image(cairo_get_target(window_cr),
                                                      CAIRO_FORMAT_RGB24, width, height);
    // If no image like the window can be made, a plain image surface is used.
    if (cairo_surface_status(back_buffer_) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(back_buffer_);
      back_buffer_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
  }
  {
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(back_buffer_),
                                                          &cairo_destroy);
    // Both contexts are clipped to the exposed region, so only those pixels are painted and
    // copied; PaintTo gets the region's bounding box to pick rows.
    gdk_cairo_region(cr.get(), event->region);
    cairo_clip(cr.get());
    PaintTo(cr.get(), {event->area.x, event->area.y, event->area.width, event->area.height});
  }

  gdk_cairo_region(window_cr, event->region);
  cairo_clip(window_cr);
  // SOURCE replaces the window's pixels with the buffer's instead of blending them.
  cairo_set_operator(window_cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(window_cr, back_buffer_, 0, 0);
  cairo_paint(window_cr);
  return TRUE;
}

void VirtualTree::PaintTo(cairo_t* cr, const Rect& area) {
  Canvas canvas(cr, gtk_widget_get_pango_context(area_));
  // Example: 18-pixel rows and an area from y 40 to 70 give view rows 40 / 18 = 2 to 69 / 18 = 3,
  // painted at y 36 and 54.
  const int first = std::max(0, area.top / row_height_);
  const int last = (area.bottom() - 1) / row_height_;
  Node* node = store_.NodeAtRow(top_row_ + first);
  int i = first;
  for (; i <= last && node; ++i, node = store_.NextVisible(node))
    PaintRow(canvas, node, top_row_ + i, i * row_height_);
  // Below the last row.
  const int bottom = i * row_height_;
  // Below the last row the area is filled with the background, so the previous frame left in the
  // buffer does not show.
  if (bottom < area.bottom())
    canvas.FillRect({area.left, bottom, area.width, area.bottom() - bottom}, BackgroundColor());
}

void VirtualTree::PaintRow(Canvas& canvas, Node* node, int64_t row, int y) {
  const int width = ClientWidth();
  RowPaintInfo info;
  info.level = node->Level();
  info.row = {0, y, width, row_height_};
  // The text starts one indent cell plus the text margin right of the level's own left edge; the
  // cell reaches the client area's right edge and its width never goes negative.
  const int cell_left = LevelLeft(info.level) + indent_ + text_margin_;
  info.cell = {cell_left, y, std::max(0, width - cell_left), row_height_};
  info.row_index = row;
  info.selected = node == focused_.Get(store_);
  info.tree_focused = GTK_WIDGET_HAS_FOCUS(area_);

  ColorValue background = BackgroundColor();
  // The hook may change `background`; kNoColor from it falls back to the tree's own background.
  DoBeforeItemErase(canvas, node, info, background);
  // Every pixel of the row is painted: the back buffer still holds the previous frame.
  canvas.FillRect(info.row, background == kNoColor ? BackgroundColor() : background);

  if (info.selected) {
    GtkStyle* style = gtk_widget_get_style(area_);
    ColorValue fill = info.tree_focused ? sel_focused_ : sel_unfocused_;
    ColorValue border = info.tree_focused ? sel_focused_border_ : sel_unfocused_border_;
    const ColorValue theme =
        ColorFromGdk(style->base[info.tree_focused ? GTK_STATE_SELECTED : GTK_STATE_ACTIVE]);
    if (fill == kDefaultColor) fill = theme;
    if (border == kDefaultColor) border = theme;
    cairo_t* cr = canvas.cairo();
    const double r = selection_radius_;
    // Half-pixel offsets put the 1-pixel border on pixel centres so it stays sharp; the four arcs
    // go clockwise from the top right corner.
    const double x0 = info.row.left + 0.5, y0 = info.row.top + 0.5;
    const double x1 = info.row.right() - 0.5, y1 = info.row.bottom() - 0.5;
    cairo_new_path(cr);
    if (r > 0) {
      cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
      cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
      cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
    } else {
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    }
    SetSourceColor(cr, fill);
    // preserve keeps the path for the border stroke that follows.
    cairo_fill_preserve(cr);
    SetSourceColor(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }

  PaintTreeLines(canvas, node, info.level, info.row);
  // The button is centred on the node's own indent cell.
  if (node->HasChildren())
    DoPaintButton(canvas, node, LevelLeft(info.level) + indent_ / 2, y + row_height_ / 2,
                  node->Expanded());
  // Each painted row may widen the content, so the horizontal range covers the widest row painted
  // so far, not every row.
  GrowContentWidth(DoPaintText(canvas, node, info));
}

void VirtualTree::PaintTreeLines(Canvas& canvas, Node* node, int level, const Rect& row) {
  const int mid = row.top + row_height_ / 2;
  const int bottom = row.bottom() - 1;
  // The node's own level: a stub to its cell and the line joining it to its siblings.
  const int x = LevelLeft(level) + indent_ / 2;
  const bool first_top_level = level == 0 && node->Index() == 0;
  // The first top-level row has no line above its middle, and a node without a next sibling stops
  // at the middle, forming an elbow. The flag is false for vertical lines and true for the
  // horizontal stub.
  DoDrawTreeLine(canvas, node, false, level, x, first_top_level ? mid : row.top, x,
                 node->NextSibling() ? bottom : mid);
  DoDrawTreeLine(canvas, node, true, level, x, mid, LevelLeft(level) + indent_ - 1, mid);
  // Ancestors with a later sibling continue their line through this row.
  int l = level - 1;
  // `l` drops one level with each ancestor, keeping each ancestor's line in its own column; the
  // root has no column.
  for (Node* a = node->Parent(); a && !a->IsRoot(); a = a->Parent(), --l) {
    if (!a->NextSibling()) continue;
    const int ax = LevelLeft(l) + indent_ / 2;
    DoDrawTreeLine(canvas, node, false, l, ax, row.top, ax, bottom);
  }
}

// --- Input ---------------------------------------------------------------------------------

gboolean VirtualTree::OnButtonPress(GdkEventButton* event) {
  WidgetGuard guard(area_);  // hooks may run nested loops: keep our window alive
  // Any click ends the typed prefix and its running search.
  type_ahead_.Reset();
  if (!GTK_WIDGET_HAS_FOCUS(area_)) gtk_widget_grab_focus(area_);
  const HitInfo hit = HitTest(static_cast<int>(event->x), static_cast<int>(event->y));
  // Only the first press of a right click opens the popup; its double-click events reach the check
  // below and are ignored.
  if (event->button == 3 && event->type == GDK_BUTTON_PRESS) {
    DoPopup(hit.node, event->button, event->time);
    return TRUE;
  }
  // Clicks are always consumed, also those off any row.
  if (event->button != 1 || !hit.node) return TRUE;
  if (event->type == GDK_BUTTON_PRESS) {
    // A press on the button toggles without moving the focus; one anywhere else, the indent left
    // of it included, focuses the row.
    if (hit.part == HitPart::kButton) ToggleNode(hit.node);
    else
      SetFocusedNode(hit.node, false);
  } else if (event->type == GDK_2BUTTON_PRESS && hit.part != HitPart::kButton) {
    // The button already toggled on each of the two presses.
    ToggleNode(hit.node);
  }
  return TRUE;
}

gboolean VirtualTree::OnKeyPress(GdkEventKey* event) {
  WidgetGuard guard(area_);  // hooks may run nested loops: keep our window alive
  // Only the standard accelerator modifiers are kept, so lock keys such as Num Lock do not change
  // which keys match.
  const auto state = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  // DoKeyAction can veto a key, which then goes on to other handlers.
  if (!DoKeyAction(event->keyval, state)) return FALSE;
  // Navigation ends the prefix, so the next letter starts a new search from the new focus.
  if (HandleNavigationKey(event->keyval, state)) {
    type_ahead_.Reset();
    return TRUE;
  }
  Node* focus = focused_.Get(store_);
  // A focus hidden under a collapsed ancestor counts as none.
  if (focus && !store_.IsVisible(focus)) focus = nullptr;
  return type_ahead_.Key(event->keyval, state, focus) ? TRUE : FALSE;
}

void VirtualTree::MoveFocus(Node* node) {
  // A null target is ignored, so moving past the first or last row, or to a missing child, does
  // nothing.
  if (node) SetFocusedNode(node, true);
}

bool VirtualTree::HandleNavigationKey(guint keyval, GdkModifierType state) {
  Node* focus = focused_.Get(store_);
  // With a hidden focus treated as none, Up and Down start at the first visible row.
  if (focus && !store_.IsVisible(focus)) focus = nullptr;
  switch (keyval) {
    case GDK_Up:
    case GDK_KP_Up:
      MoveFocus(focus ? store_.PreviousVisible(focus) : store_.FirstVisible());
      return true;
    case GDK_Down:
    case GDK_KP_Down:
      MoveFocus(focus ? store_.NextVisible(focus) : store_.FirstVisible());
      return true;
    case GDK_Home:
    case GDK_KP_Home:
      MoveFocus(store_.FirstVisible());
      return true;
    case GDK_End:
    case GDK_KP_End:
      MoveFocus(store_.LastVisible());
      return true;
    case GDK_Page_Up:
    case GDK_KP_Page_Up:
    case GDK_Page_Down:
    case GDK_KP_Page_Down: {
      const bool down = keyval == GDK_Page_Down || keyval == GDK_KP_Page_Down;
      const int64_t rows = store_.VisibleRowCount();
      if (rows == 0) return true;
      // Example: with a 10-row page the step is 9; focus at row 25 with top row 20 moves the focus
      // to 34 and the top to 29, keeping the focus 5 rows below the top. Near the ends `to` is
      // clamped, SetTopRow clamps too, and MoveFocus scrolls if the focus then lies off the page.
      const int64_t step = std::max<int64_t>(1, PageRows() - 1);
      // Without a focus the page moves from the top row.
      const int64_t from = focus ? store_.RowOf(focus) : top_row_;
      const int64_t to = std::clamp<int64_t>(down ? from + step : from - step, 0, rows - 1);
      // Keep the focused row at the same place on the screen when the whole page moves.
      SetTopRow(top_row_ + (to - from));
      MoveFocus(store_.NodeAtRow(to));
      return true;
    }
    case GDK_Left:
    case GDK_KP_Left:
      if (!focus) return true;
      // Left collapses an expanded row, else moves to its parent unless that is the root.
      if (focus->Expanded())
        SetExpanded(focus, false);
      else if (focus->Parent() && !focus->Parent()->IsRoot())
        MoveFocus(focus->Parent());
      return true;
    case GDK_Right:
    case GDK_KP_Right:
      if (!focus) return true;
      // Right expands a collapsed row that has children, else moves into the first child of an
      // expanded one.
      if (!focus->Expanded()) {
        if (focus->HasChildren()) SetExpanded(focus, true);
      } else {
        MoveFocus(focus->FirstChild());
      }
      return true;
    case GDK_KP_Add:
      if (focus) SetExpanded(focus, true);
      return true;
    case GDK_KP_Subtract:
      if (focus) SetExpanded(focus, false);
      return true;
    case GDK_Menu:
      // Menu and Shift+F10 open the popup for the focused row, with button 0 as no mouse button
      // started it.
      DoPopup(focus, 0, gtk_get_current_event_time());
      return true;
    case GDK_F10:
      if (state & GDK_SHIFT_MASK) {
        DoPopup(focus, 0, gtk_get_current_event_time());
        return true;
      }
      // Plain F10 is not navigation; OnKeyPress then offers it to type-ahead.
      return false;
    default:
      return false;
  }
}

gboolean VirtualTree::OnScrollEvent(GdkEventScroll* event) {
  WidgetGuard guard(area_);  // hooks may run nested loops: keep our window alive
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  switch (event->direction) {
    case GDK_SCROLL_UP:
    case GDK_SCROLL_DOWN: {
      // A notch moves 3 rows; with Shift the vertical wheel scrolls sideways by the pixel height
      // of 3 rows, as the sideways notches do.
      const int sign = event->direction == GDK_SCROLL_UP ? -1 : 1;
      if (shift)
        SetHorizontalOffset(offset_x_ + sign * kWheelRows * row_height_);
      else
        SetTopRow(top_row_ + sign * kWheelRows);
      return TRUE;
    }
    case GDK_SCROLL_LEFT:
      SetHorizontalOffset(offset_x_ - kWheelRows * row_height_);
      return TRUE;
    case GDK_SCROLL_RIGHT:
      SetHorizontalOffset(offset_x_ + kWheelRows * row_height_);
      return TRUE;
  }
  return FALSE;
}

gboolean VirtualTree::OnQueryTooltip(int x, int y, gboolean keyboard, GtkTooltip* tooltip) {
  if (!tooltip_->Allowed()) return FALSE;
  // In keyboard mode the tip is for the focused row, else for the row under the pointer.
  Node* node = keyboard ? focused_.Get(store_) : HitTest(x, y).node;
  if (!node) return FALSE;
  std::string text = DoGetTooltip(node, kMaxTooltipBytes);
  if (text.empty()) return FALSE;
  // DoGetTooltip may return more than asked; the cut lands on a character boundary so no UTF-8
  // character is split before "..." is added.
  if (text.size() > kMaxTooltipBytes) {
    text.resize(CharBoundary(text, kMaxTooltipBytes));
    text += "...";
  }
  tooltip_->SetText(text);
  // The tip stays while the pointer is on the same row and is asked again on another.
  Rect r = RowRect(node);
  GdkRectangle area{r.left, r.top, r.width, r.height};
  // RowRect is in area_'s own coordinates, which is what the tip area is measured in.
  gtk_tooltip_set_tip_area(tooltip, &area);
  return TRUE;
}

}  // namespace widgets
