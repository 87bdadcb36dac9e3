// A node reference that never dangles.
//
// The node store deletes nodes on Clear, on lowered child counts and through its collapse memory,
// and any of those can happen inside a nested event loop while the tree holds a node (the focused
// node, the node under the mouse, the node a hook is running for). A NodeRef remembers the node
// together with the store's epoch and the node's index path. While the epoch is unchanged the
// pointer is returned as is; after a deletion the path is resolved again, giving the node now at
// that place, or nullptr when the place is gone. The old pointer is never dereferenced.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/node_store.h"

namespace widgets {

class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(const core::NodeStore& store, core::Node* node) { Set(store, node); }

  // nullptr or the root clear the reference.
  void Set(const core::NodeStore& store, core::Node* node);
  void Reset();
  // The referenced node, or nullptr when it was deleted (or never set).
  core::Node* Get(const core::NodeStore& store);
  // The deepest node of the remembered path that still exists (the root when the top-level
  // ancestor is gone); nullptr when the reference is empty. After Get() gave nullptr this is
  // where a walk through the tree can go on.
  core::Node* SurvivingAncestor(const core::NodeStore& store) const;
  bool empty() const { return node_ == nullptr; }

 private:
  core::Node* node_ = nullptr;
  uint64_t epoch_ = 0;
  std::vector<uint32_t> path_;
};

}  // namespace widgets
