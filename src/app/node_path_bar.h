// The node-path bar of a document window: one panel above the status bar showing the path of the
// tree's focused node ($.a[3].b), and a pop-up menu on the right button whose one item, "Copy",
// puts the whole path on the clipboard.
//
// The bar owns its controls and the path. The window sets the path on every focus change of the
// tree and clears it when no node is focused; nothing goes back to the window. A huge path is
// shown cut (NodePathShownText) and copied whole. Putting text on the clipboard returns at once:
// nothing here runs a nested event loop.
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "widgets/popup_menu.h"
#include "widgets/signal.h"
#include "widgets/status_bar.h"

namespace app {

class NodePathBar {
 public:
  // Builds the bar empty, with its pop-up menu; sizes come with Scale.
  NodePathBar();
  NodePathBar(const NodePathBar&) = delete;
  NodePathBar& operator=(const NodePathBar&) = delete;

  // --- Setters in -------------------------------------------------------------------------------
  // The focused node's whole path.
  void SetPath(std::string path);
  // No node is focused: no path.
  void Clear();
  void SetVisible(bool visible);
  // Whether the bar is shown (the window's NodePathShown).
  bool Visible() const { return NodePath_sb_.Visible(); }
  // The whole path last set (the window's NodePathText); "" when no node is focused.
  const std::string& Text() const { return NodePathText_; }
  // Sizes from the design sizes; `scaled` turns a size at 96 pixels per inch into the window's.
  void Scale(const std::function<int(int)>& scaled);

  // The widget the window packs.
  GtkWidget* Widget() { return NodePath_sb_.Widget(); }

  // --- The controls, for tests ---------------------------------------------------------------------
  widgets::StatusBar& NodePath_sb() { return NodePath_sb_; }
  widgets::PopupMenu& NodePath_pm() { return NodePath_pm_; }
  widgets::MenuItem& NodePathCopy_mi() { return *NodePathCopy_mi_; }

 private:
  // The right button opens the pop-up menu; true when the release was the right button's.
  bool NodePath_sbMouseUp(const GdkEventButton& event);
  void NodePathCopy_miClick();

  // The menu is attached to the bar's widget, so it comes after the bar and goes first.
  widgets::StatusBar NodePath_sb_{1};
  widgets::PopupMenu NodePath_pm_;
  widgets::MenuItem* NodePathCopy_mi_ = nullptr;  // owned by NodePath_pm_
  std::string NodePathText_;
  // NodePath_sbMouseUp's signal; after the controls, so it is disconnected first.
  widgets::SignalConnection mouse_up_;
};

}  // namespace app
