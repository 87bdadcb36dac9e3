/*
 * Stores the node with the store's epoch and the node's index path. Get trusts the pointer only
 * while the epoch is unchanged and otherwise resolves the path again. SurvivingAncestor walks the
 * path from the root for as long as the children exist.
 */
#include "widgets/node_ref.h"

namespace widgets {

void NodeRef::Set(const core::NodeStore& store, core::Node* node) {
  if (!node || node->IsRoot()) {
    Reset();
    return;
  }
  node_ = node;
  epoch_ = store.Epoch();
  path_ = store.IndexPath(node);
}

void NodeRef::Reset() {
  node_ = nullptr;
  path_.clear();
}

core::Node* NodeRef::Get(const core::NodeStore& store) {
  if (!node_) return nullptr;
  if (epoch_ != store.Epoch()) {
    // With path {2, 0}, after the epoch moves this gives whatever is now child 0 of child 2 of the
    // root, or nullptr.
    node_ = store.NodeAtIndexPath(path_);
    epoch_ = store.Epoch();
  }
  return node_;
}

core::Node* NodeRef::SurvivingAncestor(const core::NodeStore& store) const {
  if (path_.empty()) return nullptr;
  core::Node* node = const_cast<core::NodeStore&>(store).Root();
  for (uint32_t index : path_) {
    core::Node* child = node->Child(index);
    // Stops at the first missing index. The path is not empty here, so the result is at least the
    // root.
    if (!child) break;
    node = child;
  }
  return node;
}

}  // namespace widgets
