#include "core/result_mapping.h"

#include <algorithm>

namespace core {
namespace {

uint64_t ValueEnd(const Node* node) {
  return node->Data().ValuePos + static_cast<uint64_t>(node->Data().ValueLen);
}

// The first child of `parent` whose value ends after `offset`; nullptr when none does.
Node* ChildHolding(const Node* parent, uint64_t offset) {
  uint32_t low = 0;
  uint32_t high = parent->ChildCount();
  while (low < high) {
    uint32_t mid = low + (high - low) / 2;
    if (offset >= ValueEnd(parent->Child(mid))) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return parent->Child(low);
}

}  // namespace

Node* NodeAtOffset(NodeStore& store, uint64_t offset, const ExpandNodeFunction& expand) {
  Node* node = ChildHolding(store.Root(), offset);
  while (node) {
    const TVNodeData& data = node->Data();
    const bool in_name = data.HasName && offset < data.NamePos + data.NameLen;
    // The opening bracket of a container belongs to the container, not to its first child.
    if (in_name || !node->HasChildren() || offset <= data.ValuePos) return node;
    if (!node->Expanded() || node->ChildCount() == 0) {
      const uint64_t epoch = store.Epoch();
      if (!expand(node)) return nullptr;
      // A nested event loop may have closed or changed the document meanwhile.
      if (store.Epoch() != epoch) return nullptr;
    }
    node = ChildHolding(node, offset);
  }
  return nullptr;
}

int64_t HitsAround(const Node* node, size_t index, const TVStringFinderResults& results,
                   int64_t* hits_after) {
  const TVNodeData& data = node->Data();
  const uint64_t start = data.HasName ? data.NamePos : data.ValuePos;
  const uint64_t end = ValueEnd(node);
  // Results ascend, so the hits inside the node are one run around `index`.
  const auto at = results.begin() + static_cast<std::ptrdiff_t>(index);
  if (hits_after) *hits_after = std::upper_bound(at + 1, results.end(), end) - (at + 1);
  return at - std::lower_bound(results.begin(), at, start);
}

Node* ResultToNode(NodeStore& store, size_t index, const TVStringFinderResults& results,
                   int64_t& hits_before, int64_t& hits_after, const ExpandNodeFunction& expand) {
  if (index >= results.size()) return nullptr;
  const uint64_t offset = results[index];
  Node* node = NodeAtOffset(store, offset, expand);
  if (!node || index >= results.size() || results[index] != offset) return nullptr;
  hits_before = HitsAround(node, index, results, &hits_after);
  return node;
}

}  // namespace core
