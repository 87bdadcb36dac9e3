#include "tree/viewer.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "core/provider.h"
#include "core/view.h"
#include "widgets/application.h"
#include "widgets/screen.h"
#include "widgets/signal.h"
#include "widgets/theme.h"

namespace tree {

// Handlers, grouped by caller:
//   construction        TVViewer, AfterConstruction, CreatePopupMenu
//   the view            SetView, Clear, SelectNode, FreeFindRegex
//   the View menu       CollapseCurrentLevel, ExpandNextLevel
//   widget hooks        DoBeforeItemErase, DoExpanding, DoExpanded, DoKeyAction, DoPopup, DoScroll
//   the subclass        PaintFindMatches, PaintNodeMatch, NodePath

namespace {

// Selection colours, fixed once at creation by the theme.
constexpr widgets::ColorValue kSelectionDark = 0x884312;
constexpr widgets::ColorValue kSelectionLight = 0xFEE7C7;
constexpr widgets::ColorValue kUnfocusedSelectionDark = 0x423D3B;
constexpr widgets::ColorValue kUnfocusedSelectionLight = 0xD6D6D6;
// Where the current match lands when the painter scrolls it into view horizontally.
constexpr int kMatchMargin = 8;
// The tree's sizes at 96 pixels per inch: a level's indent, the margins before the first level
// and before a row's text, the expand button's side.
constexpr int kDesignIndent = 18;
constexpr int kDesignMargin = 4;
constexpr int kDesignButtonSize = 9;

bool Terminated() {
  const widgets::Application* app = widgets::Application::Current();
  return app && app->Terminated();
}

// The frame of a level command: hourglass and ManagedCursor for its run; afterwards the cursor
// comes back, pending messages are handled once and ManagedCursor returns to what it was (a level
// command run from inside another command's loop must not end the outer one's management).
class LevelCommandFrame {
 public:
  LevelCommandFrame(bool& managed_cursor, void (*process)())
      : managed_cursor_(managed_cursor), was_managed_(managed_cursor), process_(process) {
    managed_cursor_ = true;
    busy_ = std::make_unique<widgets::BusyCursor>();
    process_();
  }
  ~LevelCommandFrame() {
    busy_.reset();
    widgets::CallGuarded("level command", [this] { process_(); });
    managed_cursor_ = was_managed_;
  }
  LevelCommandFrame(const LevelCommandFrame&) = delete;
  LevelCommandFrame& operator=(const LevelCommandFrame&) = delete;

 private:
  bool& managed_cursor_;
  const bool was_managed_;
  void (*const process_)();
  std::unique_ptr<widgets::BusyCursor> busy_;
};

}  // namespace

// --- Construction ---------------------------------------------------------------------------

TVViewer::TVViewer(GtkWidget* owner) {
  if (owner) {
    if (GTK_IS_BOX(owner))
      gtk_box_pack_start(GTK_BOX(owner), Widget(), TRUE, TRUE, 0);
    else if (GTK_IS_CONTAINER(owner))
      gtk_container_add(GTK_CONTAINER(owner), Widget());
  }
  const int ppi = widgets::MonitorOfWidget(owner ? owner : Widget()).pixels_per_inch;
  const auto scaled = [ppi](int design) { return widgets::ScaleToDPI(design, ppi); };
  SetDefaultNodeHeight(scaled(22));
  // The tree's other design sizes follow the density too, so that the expand button keeps its
  // room between the tree lines and the text.
  SetIndent(scaled(kDesignIndent));
  SetMargins(scaled(kDesignMargin), scaled(kDesignMargin));
  SetButtonSize(scaled(kDesignButtonSize));
  const bool dark = widgets::IsDarkTheme();
  const TColor focused = dark ? kSelectionDark : kSelectionLight;
  const TColor unfocused = dark ? kUnfocusedSelectionDark : kUnfocusedSelectionLight;
  SetSelectionColors(focused, focused, unfocused, unfocused);
  SetSelectionCurveRadius(2);
  hscroll_timer_.OnTimer = [this] {
    hscroll_timer_.SetEnabled(false);
    keep_match_visible_ = false;
    SetHorizontalOffset(pending_hscroll_);
  };
}

TVViewer::~TVViewer() { SetPopupMenu(nullptr); }

void TVViewer::AfterConstruction() { CreatePopupMenu(); }

void TVViewer::CreatePopupMenu() {
  PopupMenu = std::make_unique<widgets::PopupMenu>();
  SetPopupMenu(PopupMenu.get());
}

// --- The view ---------------------------------------------------------------------------------

void TVViewer::SetView(core::TVView* view, core::TVProvider* provider) {
  View = view;
  Provider = provider;
}

core::ViewState TVViewer::ViewState() const {
  core::ViewState state;
  if (!View) return state;
  state.ViewMode = View->ViewMode;
  state.UnicodeSuportMode = View->UnicodeSuportMode();
  state.FindValue = View->FindValue();
  state.FindOptions = View->FindOptions();
  state.InvalidFind = View->InvalidFind();
  state.FindCount = View->FindCount();
  state.Results = View->Results();
  const int64_t index = View->FindResultIndex();
  if (index >= 0 && static_cast<uint64_t>(index) < state.Results.size())
    state.ResultOffset = static_cast<int64_t>(state.Results[static_cast<size_t>(index)]);
  state.ResultNode = View->ResultNode();
  return state;
}

void TVViewer::Clear() {
  keep_match_visible_ = false;
  VirtualTree::Clear();
}

void TVViewer::SelectNode(core::Node* node) {
  if (!node || node->IsRoot()) return;
  widgets::NodeRef ref(Store(), node);
  SetFocusedNode(node, false);
  // The focus hook may have run anything: take the node again from its place.
  if (!(node = ref.Get(Store()))) return;
  ScrollIntoView(node, /*center=*/true, /*horizontally=*/false);
  // After the vertical scroll, which clears it like every scroll does.
  keep_match_visible_ = true;
  Invalidate();
}

void TVViewer::FreeFindRegex() { regex_cache_.reset(); }

// --- Level commands -----------------------------------------------------------------------

void TVViewer::CollapseCurrentLevel() {
  LevelCommandFrame frame(ManagedCursor, &TVViewer::ProcessMessages);
  core::Node* start = Store().Root()->FirstChild();
  if (core::Node* focus = FocusedNode()) {
    core::Node* level_parent = focus->Parent();
    if (!level_parent->IsRoot()) level_parent = level_parent->Parent();
    start = level_parent->FirstChild();
  }
  if (!start) return;
  core::NodeStore::UpdateScope update(Store());
  for (core::Node* node = start; node;) {
    widgets::NodeRef ref(Store(), node);
    if (node->Expanded()) SetExpanded(node, false);
    // A collapse frees the children of the oldest remembered node, which may hold this level.
    if (!(node = ref.Get(Store()))) break;
    node = node->NextSibling();
  }
}

void TVViewer::ExpandNextLevel() {
  LevelCommandFrame frame(ManagedCursor, &TVViewer::ProcessMessages);
  core::Node* focus = FocusedNode();
  core::Node* start = focus ? focus->Parent()->FirstChild() : Store().Root()->FirstChild();
  if (!start) return;
  core::NodeStore::UpdateScope update(Store());
  for (core::Node* node = start; node;) {
    widgets::NodeRef ref(Store(), node);
    if (!node->Expanded() && node->HasChildren()) SetExpanded(node, true);
    if (!(node = ref.Get(Store()))) break;
    node = node->NextSibling();
  }
}

// --- Widget hooks -------------------------------------------------------------------------

void TVViewer::DoBeforeItemErase(widgets::Canvas&, core::Node*, const widgets::RowPaintInfo& info,
                                 TColor& color) {
  const TColor even = Themed(core::TreeColor::kContentEven);
  const TColor odd = Themed(core::TreeColor::kContentOdd);
  const TColor chosen = even == odd ? even : (info.row_index % 2 != 0 ? odd : even);
  if (chosen != widgets::kNoColor) color = chosen;
}

bool TVViewer::DoExpanding(core::Node* node) {
  if (!node->HasChildren()) return false;
  widgets::NodeRef ref(Store(), node);
  std::unique_ptr<widgets::BusyCursor> busy;
  if (!ManagedCursor) {
    busy = std::make_unique<widgets::BusyCursor>();
    ProcessMessages();
    // Anything may have run: the document closed, the node's place freed, the node expanded.
    node = ref.Get(Store());
    if (!node || Terminated() || !node->HasChildren()) return false;
    if (node->Expanded()) {
      expansion_cursor_ = std::move(busy);
      return true;
    }
  }
  // Children kept by the collapse memory are shown again (the store forgets the node's place in
  // the memory as it expands); otherwise the provider scans them.
  bool allowed = node->ChildCount() > 0 || (Provider && Provider->InitChildren(node));
  node = ref.Get(Store());
  // A refused or empty listing leaves the node collapsed (children listed before a failure stay
  // for the next try), and the cursor comes back now: no expanded hook follows.
  allowed = allowed && node && node->ChildCount() > 0;
  if (allowed && busy) expansion_cursor_ = std::move(busy);
  return allowed;
}

void TVViewer::DoExpanded(core::Node* node) {
  if (expansion_cursor_) {
    widgets::NodeRef ref(Store(), node);
    expansion_cursor_.reset();
    ProcessMessages();
    if (!(node = ref.Get(Store()))) return;
  }
  VirtualTree::DoExpanded(node);
}

bool TVViewer::DoKeyAction(guint keyval, GdkModifierType state) {
  return KeyActionFilter(keyval, state);
}

void TVViewer::DoPopup(core::Node* node, guint button, guint32 time) {
  if (!node || !PopupMenu) return;
  for (const auto& item : PopupMenu->Items())
    if (item->Visible() && !item->IsSeparator()) {
      VirtualTree::DoPopup(node, button, time);
      return;
    }
}

void TVViewer::DoScroll() {
  keep_match_visible_ = false;
  VirtualTree::DoScroll();
}

bool TVViewer::KeyActionFilter(guint keyval, GdkModifierType state) {
  const auto both = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  if ((state & both) != both) return true;
  switch (keyval) {
    case GDK_equal:
    case GDK_plus:
    case GDK_KP_Add:
    case GDK_minus:
    case GDK_underscore:
    case GDK_KP_Subtract:
      return false;
    default:
      return true;
  }
}

// --- For the subclass -----------------------------------------------------------------------

widgets::ColorValue TVViewer::Themed(core::TreeColor color) const {
  return Colors.Get(color, widgets::IsDarkTheme());
}

void TVViewer::PaintFindMatches(widgets::Canvas& canvas, core::MatchGeometry& geometry,
                                const core::CellMatchQuery& query, const widgets::Rect& cell) {
  // Paints the geometry's extents onto the real canvas in the match colours.
  class Painter : public core::MatchCanvas {
   public:
    Painter(widgets::Canvas& canvas, core::MatchGeometry& geometry, const widgets::Rect& cell,
            TColor normal, TColor focused)
        : canvas_(canvas), geometry_(geometry), cell_(cell), normal_(normal), focused_(focused) {}
    int XAt(uint64_t position, bool exact) override { return geometry_.XAt(position, exact); }
    int EllipsisWidth() override { return geometry_.EllipsisWidth(); }
    void FillMatch(int left, int right, bool current) override {
      canvas_.FillRect({cell_.left + left, cell_.top, right - left, cell_.height},
                       current ? focused_ : normal_);
    }

   private:
    widgets::Canvas& canvas_;
    core::MatchGeometry& geometry_;
    const widgets::Rect& cell_;
    const TColor normal_, focused_;
  };
  Painter painter(canvas, geometry, cell, Themed(core::TreeColor::kSearchResults),
                  Themed(core::TreeColor::kSearchResultsFocused));
  const std::optional<core::PaintedMatch> current = core::PaintCellMatches(painter, query, regex_cache_);
  if (!current || !keep_match_visible_) return;
  const int left = cell.left + current->left;
  const int right = cell.left + current->right;
  if (left < 0 || right > ClientWidth())
    ScrollHorizontallyLater(HorizontalOffset() + left - kMatchMargin);
}

void TVViewer::PaintNodeMatch(widgets::Canvas& canvas, core::Node* node, const widgets::Rect& cell) {
  const bool current = node && node == ViewState().ResultNode;
  canvas.FillRect(cell, current ? Themed(core::TreeColor::kSearchResultsFocused)
                                : Themed(core::TreeColor::kSearchResults));
}

void TVViewer::NodePath(std::vector<core::Node*>& nodes, core::Node* node) {
  nodes.clear();
  for (core::Node* n = node; n && !n->IsRoot(); n = n->Parent()) nodes.push_back(n);
  std::reverse(nodes.begin(), nodes.end());
}

void TVViewer::ProcessMessages() {
  if (widgets::Application* app = widgets::Application::Current()) app->ProcessMessages();
}

void TVViewer::ScrollHorizontallyLater(int offset) {
  pending_hscroll_ = offset;
  if (!hscroll_timer_.Enabled()) hscroll_timer_.SetEnabled(true);
}

}  // namespace tree
