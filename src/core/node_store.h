// The node store: the headless data model behind the document tree.
//
// Every row of the tree is a Node. A node carries only where its member name and its value lie in
// the document buffer (TVNodeData), two states (has-children, expanded) and its links; children are
// created lazily, by the provider, when a node is first expanded. The store also keeps the visible
// row of every node, so that the widget can map a scroll position to a node and back in
// O(depth x log n) whatever the size of the tree (10 million top-level rows scroll instantly).
//
// Memory. A node is 48 bytes. The children of a node live in blocks that are never moved or
// reallocated: the first block is sized exactly by the first raise of the child count (so a node
// with a handful of children wastes nothing), three more blocks of that size follow (the provider
// raises by 32, so lists up to 128 children waste less than one raise), then blocks double up to
// 4096 nodes and stay near that size (those come from large mappings on huge pages, see
// node_block_pool.h). A long list therefore costs 48 bytes per node plus well under one byte of
// block table and row index. Each node that has children adds one 40-byte list header.
//
// Visible rows. Each child list knows the total visible rows below it; a Fenwick tree over groups
// of 32 children holds the extra rows of expanded children, with a bit mask of the expanded
// children per group, and is only built when a child of the list is first expanded (until then
// child i is simply row i of the list).
//
// Node pointers stay valid until the node is deleted: appending children never moves a node. Nodes
// are deleted by Clear, DeleteChildren, lowering a child count and the collapse memory; each of
// those bumps Epoch(), so code that keeps a node across a nested event loop compares the epoch it
// saw with the current one before it touches the node again.
//
// Threads: main thread only, like every widget. Nothing here locks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/node_block_pool.h"

namespace base {
class DocumentBuffer;
}

namespace core {

// Where a node's member name and value lie in the document buffer. Positions are byte offsets from
// the start of the buffer, not pointers: a node that somehow outlives its buffer, or is read
// against a shorter one, gives clamped (wrong but harmless) text instead of a read through a
// dangling pointer. New nodes are all zero: no name, empty value at offset 0.
//
// Packed to 28 bytes at 4-byte alignment, which is what keeps a node at 48 bytes. Fields are read
// and assigned as usual; only a reference or pointer to one of them cannot be taken (copy it).
struct __attribute__((packed, aligned(4))) TVNodeData {
  uint64_t NamePos = 0;  // first byte of the name (after an opening quote); meaningful with HasName
  uint64_t ValuePos = 0;      // first byte of the value
  int64_t ValueLen = 0;       // from the first to the last non-blank byte of the value
  uint32_t NameLen : 31 = 0;  // 0 without a name, and also for the empty member name ""
  uint32_t HasName : 1 = 0;   // 0 for array items and top-level documents

  // The name's first byte in `buffer`, nullptr when the node has no name. A position past the
  // buffer's end is clamped to the end (the terminating NUL).
  const char* NamePtr(const base::DocumentBuffer& buffer) const;
  // The value's first byte in `buffer`, clamped like NamePtr.
  const char* ValuePtr(const base::DocumentBuffer& buffer) const;
  // The name's bytes (empty without a name) and the value's bytes, both clipped to the buffer.
  std::string_view Name(const base::DocumentBuffer& buffer) const;
  std::string_view Value(const base::DocumentBuffer& buffer) const;
};

class ChildList;  // the children of one node; internal to node_store.cc
class NodeStore;

// One node of the tree. Navigation is O(1) except Level (O(depth)). Structure and states change
// only through the NodeStore that owns the node, which keeps the row accounting right; the data
// record may be written directly.
class Node {
 public:
  // Nodes live in the store's blocks and are linked by address: a copy would be a node that no
  // parent lists.
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  TVNodeData& Data() { return data_; }
  const TVNodeData& Data() const { return data_; }

  // nullptr for the root.
  Node* Parent() const { return reinterpret_cast<Node*>(link_ & ~kStates); }
  bool IsRoot() const { return Parent() == nullptr; }
  // Position among the parent's children, from 0 (0 for the root).
  uint32_t Index() const { return index_; }
  // Depth below the root: 0 for a top-level node, -1 for the root.
  int Level() const;

  // The has-children mark: the node shows an expand button and asks the provider for its children
  // when expanded. It is a state of its own, not "ChildCount() > 0": a node whose children were
  // deleted keeps the mark so that its next expansion scans again.
  bool HasChildren() const { return (link_ & kHasChildren) != 0; }
  // The root always reads as expanded.
  bool Expanded() const { return (link_ & kExpanded) != 0; }

  uint32_t ChildCount() const;
  // nullptr when out of range. O(1).
  Node* Child(uint32_t index) const;
  Node* FirstChild() const;
  Node* LastChild() const;
  Node* NextSibling() const;
  Node* PrevSibling() const;

 private:
  friend class NodeStore;
  friend class ChildList;

  Node() = default;  // zeroed when value-initialised, which is how the store makes nodes

  // The two states live in the low bits of the parent's address, which nodes' alignment leaves
  // free.
  static constexpr uintptr_t kHasChildren = 1;
  static constexpr uintptr_t kExpanded = 2;
  static constexpr uintptr_t kStates = kHasChildren | kExpanded;

  void SetParent(Node* parent) { link_ = reinterpret_cast<uintptr_t>(parent) | (link_ & kStates); }
  void SetState(uintptr_t state, bool on) { link_ = on ? link_ | state : link_ & ~state; }

  TVNodeData data_;
  uint32_t index_;
  uintptr_t link_;       // parent address | states
  ChildList* children_;  // owned; nullptr until children are first added
};

// The tree of nodes under one root, with its visible-row accounting, collapse memory, epoch and
// update batching. Owned by the tree control; the provider fills it.
class NodeStore {
 public:
  // Called after the structure, a state or the visible rows changed; while an update is open, once
  // at the outermost EndUpdate instead. The store is consistent when it runs and the handler may
  // change the store again (which notifies again). It must not throw: it may run from
  // UpdateScope's destructor.
  using ChangeHandler = std::function<void()>;

  NodeStore();
  ~NodeStore();
  // Nodes point at each other and at their lists, and the widget holds node pointers: a copy
  // would alias all of them.
  NodeStore(const NodeStore&) = delete;
  NodeStore& operator=(const NodeStore&) = delete;

  // The invisible root; its children are the top-level rows. Lives as long as the store.
  Node* Root() { return &root_; }
  const Node* Root() const { return &root_; }

  // Bumped by every Clear and every deletion of nodes.
  uint64_t Epoch() const { return epoch_; }
  // Nodes below the root.
  uint64_t NodeCount() const { return node_count_; }
  // Bytes the store has allocated for nodes, block tables, list headers and row indexes.
  uint64_t AllocatedBytes() const { return allocated_bytes_; }

  // --- Structure -------------------------------------------------------------------------------
  // Raising the count appends zeroed children (no data, no states) and sets the node's
  // has-children mark; existing children never move. Lowering it deletes the last children with
  // their subtrees; 0 deletes all of them, like DeleteChildren. Throws std::bad_alloc when memory
  // runs out, with the store unchanged.
  void SetChildCount(Node* node, uint32_t count);
  // Appends `count` zeroed children and returns the first of them (the others follow it as next
  // siblings). nullptr, nothing changed, when count is 0 or the total would pass UINT32_MAX.
  Node* AddChildren(Node* node, uint32_t count);
  // Makes room for `node` to hold `count` children without adding any, for a list that already
  // has children and is about to grow by many more: the blocks are allocated now and their pages
  // faulted in on a few short-lived threads at once, which on a virtual machine takes a fraction
  // of the faults the main thread would take filling them. Throws std::bad_alloc, leaving at most
  // spare blocks behind.
  void ReserveChildren(Node* node, uint32_t count);
  // Deletes every child of `node` with its subtree; the node keeps its has-children mark and its
  // expanded state.
  void DeleteChildren(Node* node);
  // Deletes every node below the root and empties the collapse memory.
  void Clear();
  void SetHasChildren(Node* node, bool has_children);

  // --- Expansion ---------------------------------------------------------------------------------
  // Sets the expanded state, nothing more: the widget's expanding and collapsing hooks decide
  // whether a change is allowed. An expanded node is never in the collapse memory. Ignored for the
  // root.
  void SetExpanded(Node* node, bool expanded);
  // The user's collapse: collapses an expanded node and applies the collapse memory, in which only
  // the two most recently collapsed nodes keep their children; collapsing a third deletes the
  // children of the oldest (keeping its has-children mark, so its next expansion scans again).
  // This may delete `node` itself when it lies under that oldest node: compare Epoch() before
  // using it again. Nothing happens for a node that is not expanded, or for the root.
  void Collapse(Node* node);
  // Oldest first, at most two; only ever holds live nodes.
  const std::vector<Node*>& RecentlyCollapsed() const { return recently_collapsed_; }

  // --- Visible rows ------------------------------------------------------------------------------
  // A node is visible when all its ancestors below the root are expanded. Rows count from 0 at the
  // first top-level node down the visible nodes; the row's parity picks the row colour.
  int64_t VisibleRowCount() const;
  bool IsVisible(const Node* node) const;
  // -1 for nullptr, the root or a hidden node. O(depth x log n).
  int64_t RowOf(const Node* node) const;
  // nullptr outside [0, VisibleRowCount()). O(depth x log n).
  Node* NodeAtRow(int64_t row) const;
  // The rows `node` takes when visible: 1 plus, when expanded, its visible descendants.
  int64_t VisibleRowsOf(const Node* node) const;
  // Visible-order walking, amortised O(1) per step; nullptr past either end. NextVisible and
  // PreviousVisible of a hidden node give the node that follows or precedes it in visible order as
  // if it were shown.
  Node* FirstVisible() const;
  Node* LastVisible() const;
  Node* NextVisible(const Node* node) const;
  Node* PreviousVisible(const Node* node) const;

  // --- Paths -------------------------------------------------------------------------------------
  // Indexes from the top-level ancestor down to `node`; empty for nullptr and the root.
  std::vector<uint32_t> IndexPath(const Node* node) const;
  // The node at such a path (the root for an empty one); nullptr when an index is out of range.
  Node* NodeAtIndexPath(std::span<const uint32_t> path) const;

  // --- Updates -----------------------------------------------------------------------------------
  // Nested batches: change notifications wait for the outermost EndUpdate, which fires one when
  // anything changed. An EndUpdate without a BeginUpdate is ignored.
  void BeginUpdate() { ++update_depth_; }
  void EndUpdate();
  bool Updating() const { return update_depth_ > 0; }
  void SetChangeHandler(ChangeHandler handler) { change_handler_ = std::move(handler); }

  // BeginUpdate on construction, EndUpdate on destruction, also when an exception passes.
  class UpdateScope {
   public:
    explicit UpdateScope(NodeStore& store) : store_(store) { store_.BeginUpdate(); }
    ~UpdateScope() { store_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

   private:
    NodeStore& store_;
  };

 private:
  ChildList* NewList(uint32_t first_block);
  void FreeSubtreeLists(Node* owner);
  void FreeList(ChildList* list);
  void GrowCapacity(ChildList* list, uint64_t capacity);
  void RemoveLastChildren(Node* node, uint32_t count);
  void AddVisibleRows(Node* node, int64_t delta);
  void ForgetDeleted(const Node* parent, uint32_t first_deleted);
  void MarkChanged();

  Node root_{};
  uint64_t epoch_ = 0;
  uint64_t node_count_ = 0;
  uint64_t allocated_bytes_ = 0;
  int update_depth_ = 0;
  bool change_pending_ = false;
  std::vector<Node*> recently_collapsed_;
  ChangeHandler change_handler_;
  NodeBlockPool fixed_blocks_;
};

}  // namespace core
