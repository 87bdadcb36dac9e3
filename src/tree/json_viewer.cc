/*
 * Implements the JSON tree control over TVViewer: it supplies each node's texts, paints rows
 * through one reused CellLayout so highlights and text share one shaping, colours the focused
 * branch's tree lines and connects the pop-up menu and a GTK export UI to the provider. Text
 * accessors hold the provider's current document for the call and return empty for the root or
 * with no document.
 */
#include "tree/json_viewer.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/cell_text.h"
#include "core/format_registry.h"
#include "core/provider.h"
#include "tree/cell_layout.h"
#include "tree/gtk_export_ui.h"
#include "widgets/canvas.h"

namespace tree {

// Handlers, grouped by caller:
//   construction      Create, TVJSONViewer
//   texts             GetNodeTexts, CellText, TooltipText
//   widget hooks      DoPaintText, DoDrawTreeLine, DoFocusChanged
//   the view          Clear

namespace {

using widgets::Canvas;
using widgets::ColorValue;
using widgets::Rect;

// A binary search per non-empty span [begin, end) finds the first result not below begin and
// checks it is below end, so results must be sorted; results {5, 40} with span [10, 30) give 40,
// not below 30, so false.
bool AnyResultIn(std::span<const uint64_t> results,
                 const std::array<core::NodeTexts::Span, 2>& spans) {
  for (const core::NodeTexts::Span& span : spans) {
    if (span.begin >= span.end) continue;
    auto it = std::lower_bound(results.begin(), results.end(), span.begin);
    if (it != results.end() && *it < span.end) return true;
  }
  return false;
}

}  // namespace

// --- Construction ---------------------------------------------------------------------------

std::unique_ptr<TVJSONViewer> TVJSONViewer::Create(GtkWidget* owner) {
  // Viewers are built here so AfterConstruction runs on the fully constructed object.
  std::unique_ptr<TVJSONViewer> viewer(new TVJSONViewer(owner));
  viewer->AfterConstruction();
  return viewer;
}

TVJSONViewer::TVJSONViewer(GtkWidget* owner)
    : TVViewer(owner),
      cell_layout_(std::make_unique<CellLayout>(gtk_widget_get_pango_context(Area()))) {}

TVJSONViewer::~TVJSONViewer() = default;

void TVJSONViewer::CreatePopupMenu() {
  TVViewer::CreatePopupMenu();
  // Needs the PopupMenu the base creates, so the base call comes first.
  popup_items_ = std::make_unique<JSONPopupMenu>(*PopupMenu);
  popup_items_->OnQueryTarget = [this] {
    return JSONPopupMenu::PopupTarget{PopupNode(), Provider};
  };
  popup_items_->OnFocusNode = [this](core::Node* node) { SetFocusedNode(node); };
}

void TVJSONViewer::SetView(core::TVView* view, core::TVProvider* provider) {
  TVViewer::SetView(view, provider);
  // An export UI is installed only when the provider has none, anchored on this control's widget;
  // an existing one is kept.
  if (provider && !provider->ExportUi) {
    provider->ExportUi = std::make_shared<tree::GtkExportUi>(Widget());
  }
}

void TVJSONViewer::DoPopup(core::Node* node, guint button, guint32 time) {
  // Recorded first so OnQueryTarget, which answers with PopupNode(), already reports this node
  // during the base popup.
  SetPopupNode(node);
  TVViewer::DoPopup(node, button, time);
}

// --- Texts ----------------------------------------------------------------------------------

core::NodeTexts TVJSONViewer::GetNodeTexts(core::Node* node) const {
  const base::DocumentBufferPtr data = Provider ? Provider->Data() : nullptr;
  if (!data || !node || node->IsRoot()) return {};
  return core::GetNodeTexts(*node, *data);
}

std::string TVJSONViewer::CellText(core::Node* node) const {
  const base::DocumentBufferPtr data = Provider ? Provider->Data() : nullptr;
  if (!data || !node || node->IsRoot()) return {};
  return core::GetNodeTexts(*node, *data).CellText(core::kMaxCellBytes);
}

std::string TVJSONViewer::TooltipText(core::Node* node) const {
  const base::DocumentBufferPtr data = Provider ? Provider->Data() : nullptr;
  if (!data || !node || node->IsRoot()) return {};
  const std::string_view value = node->Data().Value(*data);
  // Cuts at kMaxTooltipBytes, then steps back over continuation bytes (10xxxxxx) so no character
  // is split; if the cut falls on the second byte of a two-byte character, cut moves back one and
  // the character is dropped whole.
  size_t cut = std::min(value.size(), kMaxTooltipBytes);
  if (cut == value.size()) return std::string(value);
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  std::string text(value.substr(0, cut));
  text += "...";
  return text;
}

core::Node* TVJSONViewer::FocusedParent() {
  if (!has_focused_parent_) return nullptr;
  // A parent that is the root is kept only as a flag and resolved to Store().Root() here.
  return focused_parent_is_root_ ? Store().Root() : focused_parent_.Get(Store());
}

void TVJSONViewer::Clear() {
  // The viewer's own node references are reset before the base clears the tree.
  has_focused_parent_ = false;
  focused_parent_.Reset();
  popup_node_.Reset();
  TVViewer::Clear();
}

// --- Widget hooks ---------------------------------------------------------------------------

int TVJSONViewer::DoPaintText(Canvas& canvas, core::Node* node, const widgets::RowPaintInfo& info) {
  const Rect& cell = info.cell;
  // Held for the whole paint: the texts view it.
  const base::DocumentBufferPtr data = Provider ? Provider->Data() : nullptr;
  // Without a document nothing is drawn and the right edge returned is the cell's left edge.
  if (!data) return cell.left;
  const core::ViewState state = ViewState();
  const core::NodeTexts texts = core::GetNodeTexts(*node, *data);
  const bool split = state.ViewMode == core::TVViewMode::vvmNameValue;
  // An expanded container shows only its label in vvmNameValue.
  cell_layout_->Set(texts, split, !split || !node->Expanded(), state.UnicodeSuportMode,
                    ClientWidth() - cell.left);

  // Match backgrounds first: the text is drawn over them.
  if (state.FindIsActive() && !state.InvalidFind) {
    // Path searches mark whole rows: the current result node, or rows whose value position is
    // among the sorted results.
    if (state.FindOptions & core::vsfoPath) {
      // A path search selects values: a row is a match when its value is a result.
      const uint64_t value_pos = node->Data().ValuePos;
      if (node == state.ResultNode ||
          std::binary_search(state.Results.begin(), state.Results.end(), value_pos))
        PaintNodeMatch(canvas, node, cell);
    } else {
      const std::string text =
          texts.CellText(core::kMaxCellBytes + core::CellMatchWindow(state.FindValue, state.FindOptions));
      const core::NodeTexts::Ranges ranges = texts.MatchRanges();
      core::CellMatchQuery query;
      query.text = text;
      query.length = texts.Length();
      query.ranges = std::span<const int64_t>(ranges.pairs.data(), ranges.size);
      query.pattern = state.FindValue;
      query.options = state.FindOptions;
      // The current match is passed only for the result node, its buffer offset mapped to a cell
      // position.
      if (state.ResultOffset >= 0 && node == state.ResultNode)
        query.current = texts.CellPositionOf(static_cast<uint64_t>(state.ResultOffset));
      const uint64_t visible = core::VisibleCellBytes(text, query.length);
      // True only for a cut cell (visible below length) with some result in the buffer spans from
      // the visible end on.
      query.results_beyond_cut =
          visible < query.length && AnyResultIn(state.Results, texts.BufferSpansFrom(visible));
      PaintFindMatches(canvas, *cell_layout_, query, cell);
    }
  }

  TColor kind_color;
  // Booleans and null share one colour, arrays and objects another; kOther and unknown kinds use
  // the high text colour.
  switch (texts.Kind) {
    case core::CellValueKind::kString: kind_color = Themed(core::TreeColor::kString); break;
    case core::CellValueKind::kNumber: kind_color = Themed(core::TreeColor::kNumber); break;
    case core::CellValueKind::kBoolean:
    case core::CellValueKind::kNull: kind_color = Themed(core::TreeColor::kBoolean); break;
    case core::CellValueKind::kArray:
    case core::CellValueKind::kObject: kind_color = Themed(core::TreeColor::kObject); break;
    case core::CellValueKind::kOther:
    default:
      kind_color = Themed(core::TreeColor::kTextHigh);
      break;
  }

  const TColor high = Themed(core::TreeColor::kTextHigh);
  // Each mode returns the text's right edge; name-value and unknown modes draw the label in the
  // high colour and the value in the kind colour.
  switch (state.ViewMode) {
    case core::TVViewMode::vvmSimple:
      return cell_layout_->Draw(canvas.cairo(), cell, cell.left, TextColor(), TextColor());
    case core::TVViewMode::vvmSimpleColored:
      return cell_layout_->Draw(canvas.cairo(), cell, cell.left, kind_color, kind_color);
    case core::TVViewMode::vvmNameValue:
    default:
      return cell_layout_->Draw(canvas.cairo(), cell, cell.left, high, kind_color);
  }
}

void TVJSONViewer::DoDrawTreeLine(Canvas& canvas, core::Node* node, bool, int level, int x1, int y1,
                                  int x2, int y2) {
  TColor color = Themed(core::TreeColor::kTreeLines);
  // Only lines at the focused node's level qualify; one turns medium when the focused parent is
  // its node or an ancestor of it.
  if (has_focused_parent_ && level >= 0 && static_cast<uint32_t>(level) == focused_level_) {
    if (const core::Node* parent = FocusedParent()) {
      for (const core::Node* n = node; n; n = n->Parent())
        if (n == parent) {
          color = Themed(core::TreeColor::kTextMedium);
          break;
        }
    }
  }
  canvas.Line(x1, y1, x2, y2, color);
}

void TVJSONViewer::DoFocusChanged(core::Node* node) {
  TVViewer::DoFocusChanged(node);
  // The owner's focus callback may have run anything: ask the tree for its focus again.
  if (core::Node* focused = FocusedNode()) {
    // When nothing is focused, the previous level and parent stay in effect.
    focused_level_ = static_cast<uint32_t>(focused->Level());
    core::Node* parent = focused->Parent();
    focused_parent_is_root_ = parent->IsRoot();
    if (focused_parent_is_root_)
      focused_parent_.Reset();
    else
      focused_parent_.Set(Store(), parent);
    has_focused_parent_ = true;
  }
  // The focused branch's tree lines change colour anywhere on the screen.
  Invalidate();
}

// --- Registration ---------------------------------------------------------------------------

void RegisterJsonTreeControl() {
  // The owner handed to the factory must be a GtkWidget.
  core::FormatClassRegistry::Entry(core::TVFormat::vfJSON).TreeControl =
      [](void* owner) -> std::unique_ptr<core::ITreeControl> {
    return TVJSONViewer::Create(static_cast<GtkWidget*>(owner));
  };
}

}  // namespace tree
