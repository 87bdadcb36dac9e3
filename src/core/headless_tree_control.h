// A tree control without a display: the node store alone. Loads, scans and searches run against
// it in tests and benchmarks exactly as they run against the GTK tree.
#pragma once

#include "core/provider.h"
#include "core/tree_control.h"

namespace core {

class HeadlessTreeControl : public ITreeControl {
 public:
  NodeStore& Store() override { return store_; }
  void Clear() override { store_.Clear(); }
  void Repaint() override {}
  void SetView(TVView*, TVProvider* provider) override { provider_ = provider; }
  // Scans the children when the node has none yet, like the tree's expanding hook.
  bool ExpandNode(Node* node) override {
    if (!node->HasChildren()) return false;
    if (node->ChildCount() == 0 && (!provider_ || !provider_->InitChildren(node))) return false;
    store_.SetExpanded(node, true);
    return true;
  }

 private:
  NodeStore store_;
  TVProvider* provider_ = nullptr;
};

}  // namespace core
