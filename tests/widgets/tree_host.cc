#include "widgets/tree_host.h"

#include <cstdlib>
#include <sstream>

namespace widgets_test {

using core::Node;

HostTree::HostTree(const Options& options) : options_(options) {
  auto& store = Store();
  core::NodeStore::UpdateScope update(store);
  store.SetChildCount(store.Root(), options_.top_level);
  // Only even indices get the has-children mark, and only when max_depth > 1; the children
  // themselves appear later, in DoExpanding.
  for (uint32_t i = 0; i < options_.top_level; i += 2)
    store.SetHasChildren(store.Root()->Child(i), options_.max_depth > 1);
}

std::string HostTree::Dotted(const Node* node) const {
  std::string out;
  // The index path {3, 1} becomes "3.1"; a node with an empty path gives "".
  for (uint32_t i : Store().IndexPath(node)) {
    if (!out.empty()) out += '.';
    out += std::to_string(i);
  }
  return out;
}

std::string HostTree::TextOf(const Node* node) const {
  if (options_.text) return options_.text(Dotted(node));
  std::string text = "Node ";
  text += Dotted(node);
  text += options_.suffix;
  return text;
}

Node* HostTree::At(const std::string& dotted) {
  std::vector<uint32_t> path;
  std::stringstream in(dotted);
  // Each dot-separated part goes through std::stoul, so a non-numeric part throws.
  for (std::string part; std::getline(in, part, '.');) path.push_back(std::stoul(part));
  return Store().NodeAtIndexPath(path);
}

std::string HostTree::FocusedPath() { return FocusedNode() ? Dotted(FocusedNode()) : ""; }

bool HostTree::DoExpanding(Node* node) {
  ++expanding_calls;
  if (veto_expand.count(Dotted(node))) return false;
  const uint64_t epoch = Store().Epoch();
  if (during_expanding) during_expanding(node);
  // The loop above may have deleted the node: never touch it after a change of epoch.
  if (Store().Epoch() != epoch) return false;
  // Children are made only on the first expansion; a node that already has children keeps them.
  if (node->ChildCount() == 0) {
    core::NodeStore::UpdateScope update(Store());
    Store().SetChildCount(node, options_.children_per_node);
    // A node of level L marks its children expandable only while L + 2 < max_depth.
    if (node->Level() + 2 < options_.max_depth)
      for (Node* c = node->FirstChild(); c; c = c->NextSibling()) Store().SetHasChildren(c, true);
  }
  return true;
}

bool HostTree::DoCollapsing(Node* node) {
  ++collapsing_calls;
  return veto_collapse.count(Dotted(node)) == 0;
}

void HostTree::DoFocusChanged(Node* node) {
  focus_trace.push_back(node ? Dotted(node) : "-");
  // The focus is recorded before the base call, and a null focus is recorded as "-".
  VirtualTree::DoFocusChanged(node);
}

std::string HostTree::DoGetTooltip(Node* node, size_t) {
  std::string tip = "Tip of ";
  tip += TextOf(node);
  return tip;
}

bool HostTree::DoKeyAction(guint keyval, GdkModifierType) { return withheld_keys.count(keyval) == 0; }

void HostTree::DoPopup(Node* node, guint button, guint32 time) {
  ++popup_calls;
  popup_node = node;
  VirtualTree::DoPopup(node, button, time);
}

TreeHostWindow::TreeHostWindow(const HostTree::Options& options, int width, int height)
    : form_(std::make_unique<widgets::Form>()), tree_(std::make_unique<HostTree>(options)) {
  form_->SetCaption("Tree host");
  gtk_box_pack_start(form_->Client(), tree_->Widget(), TRUE, TRUE, 0);
  form_->SetBounds({0, 0, width, height});
  form_->Show();
  // Key events from SendKey reach the tree only after its area takes the focus.
  gtk_widget_grab_focus(tree_->Area());
}

void MaybeScreenshot(const std::string& name) {
  const char* dir = std::getenv("VIEWER_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  // Flushes pending drawing to the X server so the capture shows it.
  gdk_flush();
  const std::string cmd = "import -window root '" + std::string(dir) + "/" + name + ".png'";
  if (std::system(cmd.c_str()) != 0) {
    // A missing screenshot only loses a picture for a person; the test itself goes on.
  }
}

}  // namespace widgets_test
