// TVJSONViewer: the tree control for vfJSON documents.
//
// Every row stands for one JSON value of the document buffer and carries only where its name and
// value lie (TVNodeData); its text is made again from those positions at every paint, tooltip and
// text request (node_texts.h), and only the bytes that are drawn are copied (cell_text.h). Rows are
// drawn in one of the view's three modes:
//   vvmSimple         the cell text in the theme's text colour;
//   vvmSimpleColored  the cell text in the colour of the value's kind;
//   vvmNameValue      the label (index label, name, separator) in the text-high colour, then the
//                     value in the colour of its kind; an expanded container shows its label only.
// Search matches are painted under the text (match_painter.h). Tree lines are solid, in the
// tree-line colour, except those of the focused node's level inside its parent, which take the
// medium text colour. The tooltip shows the start of the node's raw value text, as much as the
// screen holds (widgets/text_tooltip.h).
//
// Text reaches Pango as plain text with invalid UTF-8 bytes shown as `?`. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/node_texts.h"
#include "tree/json_popup_menu.h"
#include "tree/viewer.h"
#include "widgets/signal.h"

namespace tree {

class CellLayout;

class TVJSONViewer : public TVViewer {
 public:
  // Builds the control packed into `owner` (nullptr: the caller packs Widget()) and runs its
  // second construction phase. The class registry's factory for vfJSON.
  static std::unique_ptr<TVJSONViewer> Create(GtkWidget* owner);
  ~TVJSONViewer() override;

  // The five texts of `node`, viewing the provider's buffer: valid until the document is closed
  // (hold Provider->Data() to keep them longer). Empty texts without a document.
  core::NodeTexts GetNodeTexts(core::Node* node) const;
  // The cell text as the text hook gives it: at most kMaxCellBytes bytes of it, raw.
  std::string CellText(core::Node* node) const;
  // The tooltip text of `node`: its raw value text, cut after kMaxTooltipBytes (at a character
  // boundary) with "..." appended; empty when the node has no value. Copies no more than that,
  // whatever the value's size.
  std::string TooltipText(core::Node* node) const;

  // Level of the node that last got the focus (0 for a top-level node) and its parent (the root
  // for a top-level node); the parent reads nullptr before any focus and once it was freed.
  uint32_t FocusedLevel() const { return focused_level_; }
  core::Node* FocusedParent();

  void Clear() override;
  // Also gives the provider this window's dialogs and clipboard for its copies and exports.
  void SetView(core::TVView* view, core::TVProvider* provider) override;
  // The pop-up menu's items (json_popup_menu.h).
  JSONPopupMenu& PopupItems() { return *popup_items_; }

 protected:
  explicit TVJSONViewer(GtkWidget* owner);
  void CreatePopupMenu() override;
  // Remembers the node as PopupNode, then opens the menu for it.
  void DoPopup(core::Node* node, guint button, guint32 time) override;

  // The node the pop-up menu was last opened for (nullptr when none, or once it was freed).
  core::Node* PopupNode() { return popup_node_.Get(Store()); }
  void SetPopupNode(core::Node* node) { popup_node_.Set(Store(), node); }

  // --- Widget hooks ----------------------------------------------------------------------------
  int DoPaintText(widgets::Canvas& canvas, core::Node* node, const widgets::RowPaintInfo& info) override;
  std::string DoGetText(core::Node* node) override { return CellText(node); }
  // Type-ahead reads no more of the cell text than the typed prefix needs.
  std::string DoGetSearchText(core::Node* node, size_t max_bytes) override {
    return GetNodeTexts(node).CellText(max_bytes);
  }
  std::string DoGetTooltip(core::Node* node, size_t) override { return TooltipText(node); }
  void DoDrawTreeLine(widgets::Canvas& canvas, core::Node* node, bool horizontal, int level, int x1,
                      int y1, int x2, int y2) override;
  void DoFocusChanged(core::Node* node) override;

 private:
  // Main thread only.
  uint32_t focused_level_ = 0;
  bool has_focused_parent_ = false;
  bool focused_parent_is_root_ = false;
  widgets::NodeRef focused_parent_;  // when not the root
  widgets::NodeRef popup_node_;
  // The current row's text, laid out once for its matches and its drawing.
  std::unique_ptr<CellLayout> cell_layout_;
  std::unique_ptr<JSONPopupMenu> popup_items_;
};

// Registers TVJSONViewer as the vfJSON tree control of the format class registry; the program
// calls it once at start-up, beside the core's own registration of the provider.
void RegisterJsonTreeControl();

}  // namespace tree
