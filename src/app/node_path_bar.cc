// The node-path bar: the focused node's path in, the path on the clipboard out.
//
// Contents, by caller:
//   the window       SetPath, Clear, SetVisible, Scale
//   the bar's events NodePath_sbMouseUp, NodePathCopy_miClick
#include "app/node_path_bar.h"

#include <utility>

#include "app/rules/status_bar_layout.h"
#include "app/rules/status_texts.h"
#include "widgets/clipboard.h"
#include "widgets/form.h"

namespace app {

NodePathBar::NodePathBar() {
  NodePathCopy_mi_ = NodePath_pm_.AddItem("Copy", [this] { NodePathCopy_miClick(); });
  mouse_up_ = widgets::Connect<gboolean(GtkWidget*, GdkEventButton*)>(
      NodePath_sb_.Widget(), "button-release-event",
      [this](GtkWidget* bar, GdkEventButton* event) -> gboolean {
        widgets::WidgetGuard guard(bar);
        return NodePath_sbMouseUp(*event);
      },
      false);
}

// --- Setters ----------------------------------------------------------------------------------------

void NodePathBar::SetPath(std::string path) {
  NodePathText_ = std::move(path);
  // The bar draws the start of a huge path only; Copy takes the whole of it.
  NodePath_sb_.SetPanelText(0, NodePathShownText(NodePathText_));
}

void NodePathBar::Clear() {
  NodePathText_.clear();
  NodePath_sb_.SetPanelText(0, "");
}

void NodePathBar::SetVisible(bool visible) { NodePath_sb_.SetVisible(visible); }

void NodePathBar::Scale(const std::function<int(int)>& scaled) {
  NodePath_sb_.SetSizeRequest(-1, scaled(kStatusBarHeight));
  NodePath_sb_.SetTextLeft(scaled(kStatusTextLeft));
}

// --- The bar's events --------------------------------------------------------------------------------

bool NodePathBar::NodePath_sbMouseUp(const GdkEventButton& event) {
  if (event.button != 3) return false;
  NodePath_pm_.Popup(NodePath_sb_.Widget(), event.button, event.time);
  return true;
}

void NodePathBar::NodePathCopy_miClick() {
  // Handed out as Copy Selection Path hands it out: byte for byte, whoever pastes.
  widgets::SetClipboardText(NodePathText_);
}

}  // namespace app
