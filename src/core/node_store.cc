// The node store's child lists, row index and row accounting.
//
// Row accounting in one paragraph. Every child list keeps `rows`, the visible rows of all its
// children (each child counts 1, plus its own list's rows when it is expanded), whether or not its
// owner is expanded, so that expanding a node only adds a number. A child's "extra" is what it adds
// beyond its own row. When a node's visible rows change by d, the change walks up: its parent's
// list gains d rows and d extra at the node's index; if the parent is expanded its visible rows
// changed by d too, and the walk goes on, else it stops. Row lookups within a list use the
// RowIndex below, built when a child of the list is first expanded; before that child i is simply
// row i of the list.
#include "core/node_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "base/document_buffer.h"
#include "base/huge_page_mapping.h"
#include "base/thread_check.h"

namespace core {

namespace {

// Blocks of the first size that a list starts with. The provider raises child counts by 32, so
// four such blocks hold lists of up to 128 children with less than one raise unused.
constexpr uint32_t kLinearBlocks = 4;
// Largest block of the doubling phase and largest first block, in nodes.
constexpr uint32_t kMaxBlock = 4096;
// Size of every block after the doubling phase, which the store's block pool hands out.
constexpr uint32_t kFixedBlock = 4095;
// Threads that fault in a reserve's pages: past four they wait on each other in the kernel.
constexpr unsigned kPopulateThreads = 4;
// Children per row-index group, one bit each in the group's mask of expanded children.
constexpr uint64_t kGroup = 32;

uint64_t GroupCount(uint64_t children) { return (children + kGroup - 1) / kGroup; }

// The row index of one child list: a Fenwick tree over groups of kGroup children holding the
// extra rows of each group, and per group a mask of its expanded children, so that a lookup inside
// a group reads only the expanded siblings (a lookup that read every sibling of a group would
// touch 32 nodes of cold memory). The tree's size is a power of two so that doubling it costs
// O(1) beyond the resize: in a tree of size m the entries m+1 .. 2m-1 only cover groups past m (all
// zero when it grows), and entry 2m is entry m.
class RowIndex {
 public:
  explicit RowIndex(uint64_t groups)
      : tree_(std::bit_ceil(std::max<uint64_t>(groups, 1)) + 1), expanded_(tree_.size() - 1) {}

  uint64_t Size() const { return tree_.size() - 1; }
  uint64_t Bytes() const {
    return sizeof(RowIndex) + tree_.capacity() * sizeof(int64_t) +
           expanded_.capacity() * sizeof(uint32_t);
  }

  // Throws std::bad_alloc with the index unchanged.
  void Grow(uint64_t groups) {
    uint64_t m = Size();
    if (groups <= m) return;
    uint64_t grown = std::bit_ceil(groups);
    expanded_.reserve(grown);
    tree_.resize(grown + 1, 0);
    expanded_.resize(grown, 0);
    for (; m < grown; m *= 2) tree_[2 * m] = tree_[m];
  }

  uint32_t ExpandedMask(uint64_t group) const { return expanded_[group]; }
  void SetExpanded(uint64_t child, bool expanded) {
    uint32_t bit = uint32_t{1} << (child % kGroup);
    if (expanded) {
      expanded_[child / kGroup] |= bit;
    } else {
      expanded_[child / kGroup] &= ~bit;
    }
  }

  void Add(uint64_t group, int64_t delta) {
    const uint64_t m = Size();
    for (uint64_t i = group + 1; i <= m; i += i & (~i + 1)) tree_[i] += delta;
  }

  // Extra rows of groups [0, groups).
  int64_t Prefix(uint64_t groups) const {
    int64_t sum = 0;
    for (uint64_t i = groups; i > 0; i &= i - 1) sum += tree_[i];
    return sum;
  }

  // The largest g with g * kGroup + Prefix(g) <= row, and that number of rows before group g.
  std::pair<uint64_t, int64_t> FindGroup(int64_t row) const {
    const uint64_t m = Size();
    uint64_t pos = 0;
    int64_t before = 0;
    for (uint64_t step = m; step > 0; step >>= 1) {
      if (pos + step > m) continue;
      int64_t candidate = before + static_cast<int64_t>(step * kGroup) + tree_[pos + step];
      if (candidate <= row) {
        pos += step;
        before = candidate;
      }
    }
    return {pos, before};
  }

 private:
  std::vector<int64_t> tree_;       // 1-based
  std::vector<uint32_t> expanded_;  // bit i of group g: child g * kGroup + i is expanded
};

}  // namespace

// The children of one node. Allocated together with its first block, which follows the header;
// the other blocks are allocated one by one and never move. With c = first_block and
// B = kLinearBlocks * c, the blocks are, in three phases:
//   linear:   kLinearBlocks blocks of c nodes, holding children [0, B);
//   doubling: `doublings` blocks of B, 2B, 4B ... nodes (each at most kMaxBlock), block
//             kLinearBlocks + k holding children [B << k, B << (k + 1)), up to E = B << doublings;
//   fixed:    blocks of kFixedBlock nodes from E on.
// So a list locates child i with at most two divisions and no search.
class ChildList {
 public:
  uint32_t count = 0;        // children in use
  uint16_t first_block = 0;  // c, at most kMaxBlock
  uint8_t doublings = 0;     // blocks in the doubling phase
  uint32_t block_count = 1;
  uint32_t lists_below = 0;       // children that have lists of their own
  int64_t rows = 0;               // visible rows of all children
  Node** table = nullptr;         // block addresses, nullptr while block 0 is the only block
  RowIndex* row_index = nullptr;  // nullptr until a child is first expanded

  Node* Block0() { return reinterpret_cast<Node*>(this + 1); }
  const Node* Block0() const { return reinterpret_cast<const Node*>(this + 1); }

  uint64_t LinearEnd() const { return uint64_t{kLinearBlocks} * first_block; }
  uint64_t DoublingEnd() const { return LinearEnd() << doublings; }

  // Blocks of the fixed phase come from the store's pool.
  bool IsFixed(uint32_t block) const { return block >= kLinearBlocks + doublings; }

  uint64_t BlockSize(uint32_t block) const {
    if (block < kLinearBlocks) return first_block;
    if (block < kLinearBlocks + doublings) return LinearEnd() << (block - kLinearBlocks);
    return kFixedBlock;
  }

  uint64_t Capacity() const {
    if (block_count <= kLinearBlocks) return uint64_t{block_count} * first_block;
    if (block_count <= kLinearBlocks + doublings) {
      return LinearEnd() << (block_count - kLinearBlocks);
    }
    return DoublingEnd() + uint64_t{block_count - kLinearBlocks - doublings} * kFixedBlock;
  }

  static uint32_t TableCapacity(uint32_t blocks) { return blocks <= 2 ? 2 : std::bit_ceil(blocks); }

  Node* At(uint64_t index) const {
    if (index < first_block) return const_cast<Node*>(Block0()) + index;
    if (index < LinearEnd()) return table[index / first_block] + index % first_block;
    if (index < DoublingEnd()) {
      unsigned k = std::bit_width(index / LinearEnd()) - 1;
      return table[kLinearBlocks + k] + (index - (LinearEnd() << k));
    }
    uint64_t past = index - DoublingEnd();
    return table[kLinearBlocks + doublings + past / kFixedBlock] + past % kFixedBlock;
  }

  static int64_t Extra(const Node* child) {
    return child->Expanded() && child->children_ ? child->children_->rows : 0;
  }

  // Visible rows of children [0, index).
  int64_t RowsBefore(uint32_t index) const {
    if (!row_index) return index;
    uint64_t group = index / kGroup;
    int64_t rows_before = index + row_index->Prefix(group);
    uint32_t before_index = (uint32_t{1} << (index % kGroup)) - 1;
    for (uint32_t mask = row_index->ExpandedMask(group) & before_index; mask; mask &= mask - 1) {
      rows_before += Extra(At(group * kGroup + std::countr_zero(mask)));
    }
    return rows_before;
  }

  // The child whose rows hold `row` (0 <= row < rows) and the row at which it starts.
  std::pair<uint32_t, int64_t> ChildAtRow(int64_t row) const {
    if (!row_index) return {static_cast<uint32_t>(row), row};
    auto [group, start] = row_index->FindGroup(row);
    const uint64_t first = group * kGroup;
    // `start` is the row of child `first`; each expanded child pushes the later ones down.
    for (uint32_t mask = row_index->ExpandedMask(group); mask; mask &= mask - 1) {
      uint64_t index = first + std::countr_zero(mask);
      int64_t row_of_index = start + static_cast<int64_t>(index - first);
      if (row < row_of_index) break;
      int64_t extra = Extra(At(index));
      if (row <= row_of_index + extra) return {static_cast<uint32_t>(index), row_of_index};
      start += extra;
    }
    return {static_cast<uint32_t>(first + (row - start)), row};
  }
};

static_assert(sizeof(ChildList) % alignof(Node) == 0, "block 0 follows the header");
static_assert(sizeof(ChildList) <= 40, "list header budget");
static_assert(kMaxBlock <= UINT16_MAX, "first_block is 16 bits");
static_assert(sizeof(TVNodeData) == 28 && sizeof(Node) == 48, "node memory budget");
static_assert(alignof(Node) >= 4, "two state bits ride in the parent address");

// --- TVNodeData ---

const char* TVNodeData::NamePtr(const base::DocumentBuffer& buffer) const {
  if (!HasName) return nullptr;
  return buffer.data() + std::min<uint64_t>(NamePos, buffer.size());
}

const char* TVNodeData::ValuePtr(const base::DocumentBuffer& buffer) const {
  return buffer.data() + std::min<uint64_t>(ValuePos, buffer.size());
}

namespace {

std::string_view Clip(const base::DocumentBuffer& buffer, uint64_t pos, int64_t len) {
  uint64_t start = std::min<uint64_t>(pos, buffer.size());
  uint64_t size =
      std::min<uint64_t>(len < 0 ? 0 : static_cast<uint64_t>(len), buffer.size() - start);
  return {buffer.data() + start, size};
}

}  // namespace

std::string_view TVNodeData::Name(const base::DocumentBuffer& buffer) const {
  if (!HasName) return {};
  return Clip(buffer, NamePos, NameLen);
}

std::string_view TVNodeData::Value(const base::DocumentBuffer& buffer) const {
  return Clip(buffer, ValuePos, ValueLen);
}

// --- Node ---

int Node::Level() const {
  int level = -1;
  for (const Node* n = Parent(); n; n = n->Parent()) ++level;
  return level;
}

uint32_t Node::ChildCount() const { return children_ ? children_->count : 0; }

Node* Node::Child(uint32_t index) const {
  return children_ && index < children_->count ? children_->At(index) : nullptr;
}

Node* Node::FirstChild() const { return Child(0); }

Node* Node::LastChild() const {
  return children_ && children_->count ? children_->At(children_->count - 1) : nullptr;
}

Node* Node::NextSibling() const {
  const Node* parent = Parent();
  return parent && index_ + 1 < parent->children_->count ? parent->children_->At(index_ + 1)
                                                         : nullptr;
}

Node* Node::PrevSibling() const {
  return index_ > 0 ? Parent()->children_->At(index_ - 1) : nullptr;
}

// --- NodeStore: lists and memory ---

NodeStore::NodeStore() : fixed_blocks_(kFixedBlock * sizeof(Node)) {
  root_.SetState(Node::kExpanded, true);
  recently_collapsed_.reserve(3);  // Collapse appends a third entry before dropping the oldest
}

NodeStore::~NodeStore() {
  if (root_.children_) FreeSubtreeLists(&root_);
}

ChildList* NodeStore::NewList(uint32_t first_block) {
  first_block = std::clamp<uint32_t>(first_block, 1, kMaxBlock);
  size_t bytes = sizeof(ChildList) + size_t{first_block} * sizeof(Node);
  auto* list = new (::operator new(bytes)) ChildList;
  list->first_block = static_cast<uint16_t>(first_block);
  while ((list->LinearEnd() << list->doublings) <= kMaxBlock) ++list->doublings;
  allocated_bytes_ += bytes;
  return list;
}

void NodeStore::FreeList(ChildList* list) {
  allocated_bytes_ -= sizeof(ChildList) + size_t{list->first_block} * sizeof(Node);
  if (list->table) {
    for (uint32_t b = 1; b < list->block_count; ++b) {
      allocated_bytes_ -= list->BlockSize(b) * sizeof(Node);
      if (list->IsFixed(b)) {
        fixed_blocks_.Free(list->table[b]);
      } else {
        ::operator delete(list->table[b]);
      }
    }
    allocated_bytes_ -= ChildList::TableCapacity(list->block_count) * sizeof(Node*);
    delete[] list->table;
  }
  if (list->row_index) {
    allocated_bytes_ -= list->row_index->Bytes();
    delete list->row_index;
  }
  node_count_ -= list->count;
  list->~ChildList();
  ::operator delete(list);
}

// Frees the lists of `owner` and of every node below it, without recursion or allocation (a deep
// tree must not exhaust the stack, and this runs from the destructor): the walk goes down to a
// list whose children have no lists, frees it and climbs back to resume after that child. Lists
// count their children with lists, so a flat list of millions is freed without visiting them.
void NodeStore::FreeSubtreeLists(Node* owner) {
  Node* node = owner;
  uint32_t resume = 0;
  while (true) {
    ChildList* list = node->children_;
    Node* down = nullptr;
    for (uint32_t i = resume; list->lists_below > 0 && i < list->count; ++i) {
      Node* child = list->At(i);
      if (child->children_) {
        down = child;
        break;
      }
    }
    if (down) {
      node = down;
      resume = 0;
      continue;
    }
    FreeList(list);
    node->children_ = nullptr;
    if (!node->IsRoot()) --node->Parent()->children_->lists_below;
    if (node == owner) return;
    resume = node->index_ + 1;
    node = node->Parent();
  }
}

void NodeStore::GrowCapacity(ChildList* list, uint64_t capacity) {
  while (list->Capacity() < capacity) {
    uint32_t block = list->block_count;
    if (block == 1 || (block >= 2 && std::has_single_bit(block))) {
      // The table is full: move it to one twice the size (allocate first, so a failure leaves the
      // list as it was).
      uint32_t old_capacity = block == 1 ? 0 : ChildList::TableCapacity(block);
      uint32_t new_capacity = ChildList::TableCapacity(block + 1);
      auto* table = new Node*[new_capacity];
      if (list->table) {
        std::copy(list->table, list->table + block, table);
      } else {
        table[0] = list->Block0();
      }
      delete[] list->table;
      list->table = table;
      allocated_bytes_ += (new_capacity - old_capacity) * sizeof(Node*);
    }
    uint64_t size = list->BlockSize(block);
    list->table[block] = static_cast<Node*>(list->IsFixed(block) ? fixed_blocks_.Allocate()
                                                                  : ::operator new(size * sizeof(Node)));
    allocated_bytes_ += size * sizeof(Node);
    list->block_count = block + 1;
  }
}

// --- NodeStore: structure ---

Node* NodeStore::AddChildren(Node* node, uint32_t count) {
  uint32_t old_count = node->ChildCount();
  if (count == 0 || count > UINT32_MAX - old_count) return nullptr;
  SetChildCount(node, old_count + count);
  return node->children_->At(old_count);
}

void NodeStore::ReserveChildren(Node* node, uint32_t count) {
  VIEWER_ASSERT_MAIN_THREAD();
  ChildList* list = node->children_;
  if (!list || list->Capacity() >= count) return;
  const uint32_t first_new = list->block_count;
  GrowCapacity(list, count);
  std::vector<base::MemoryRange> fresh;
  for (uint32_t b = first_new; b < list->block_count; ++b) {
    fresh.push_back({reinterpret_cast<char*>(list->table[b]), list->BlockSize(b) * sizeof(Node)});
  }
  base::PopulateAtOnce(fresh, kPopulateThreads);
}

void NodeStore::SetChildCount(Node* node, uint32_t count) {
  VIEWER_ASSERT_MAIN_THREAD();
  uint32_t old_count = node->ChildCount();
  if (count == old_count) return;
  if (count == 0) return DeleteChildren(node);
  if (count < old_count) return RemoveLastChildren(node, count);

  // Every allocation comes before the first change, so running out of memory changes nothing
  // that anyone can see (at most an empty list or spare blocks are left behind).
  uint32_t added = count - old_count;
  if (!node->children_) {
    node->children_ = NewList(added);
    if (!node->IsRoot()) ++node->Parent()->children_->lists_below;
  }
  ChildList* list = node->children_;
  GrowCapacity(list, count);
  if (list->row_index) {
    uint64_t before = list->row_index->Bytes();
    list->row_index->Grow(GroupCount(count));
    allocated_bytes_ += list->row_index->Bytes() - before;
  }

  for (uint32_t i = old_count; i < count; ++i) {
    Node* child = new (list->At(i)) Node();
    child->index_ = i;
    child->SetParent(node);
  }
  list->count = count;
  list->rows += added;
  node_count_ += added;
  node->SetState(Node::kHasChildren, true);
  if (node->Expanded()) AddVisibleRows(node, added);
  MarkChanged();
}

void NodeStore::RemoveLastChildren(Node* node, uint32_t count) {
  ChildList* list = node->children_;
  ForgetDeleted(node, count);
  int64_t removed_rows = 0;
  for (uint32_t i = count; i < list->count; ++i) {
    Node* child = list->At(i);
    int64_t extra = ChildList::Extra(child);
    removed_rows += 1 + extra;
    if (child->Expanded()) {
      list->row_index->Add(i / kGroup, -extra);
      list->row_index->SetExpanded(i, false);
    }
    if (child->children_) FreeSubtreeLists(child);
    new (child) Node();  // a stale pointer reads an empty node, not freed lists
  }
  node_count_ -= list->count - count;
  list->count = count;
  list->rows -= removed_rows;
  if (node->Expanded()) AddVisibleRows(node, -removed_rows);
  ++epoch_;
  MarkChanged();
}

void NodeStore::DeleteChildren(Node* node) {
  VIEWER_ASSERT_MAIN_THREAD();
  if (!node->children_) return;
  ForgetDeleted(node, 0);
  if (node->Expanded()) AddVisibleRows(node, -node->children_->rows);
  FreeSubtreeLists(node);
  ++epoch_;
  MarkChanged();
}

void NodeStore::Clear() {
  VIEWER_ASSERT_MAIN_THREAD();
  recently_collapsed_.clear();
  if (root_.children_) FreeSubtreeLists(&root_);
  ++epoch_;
  MarkChanged();
}

void NodeStore::SetHasChildren(Node* node, bool has_children) {
  if (node->HasChildren() == has_children) return;
  node->SetState(Node::kHasChildren, has_children);
  MarkChanged();
}

// Drops from the collapse memory every node that the deletion of the children of `parent` from
// index `first_deleted` on takes with it, and `parent` itself when it loses all its children.
// Runs before the deletion, while the entries' parent links can still be followed.
void NodeStore::ForgetDeleted(const Node* parent, uint32_t first_deleted) {
  std::erase_if(recently_collapsed_, [&](const Node* entry) {
    if (first_deleted == 0 && entry == parent) return true;
    for (const Node* n = entry; n->Parent(); n = n->Parent()) {
      if (n->Parent() == parent) return n->index_ >= first_deleted;
    }
    return false;
  });
}

// --- NodeStore: expansion and row accounting ---

// `node`'s visible rows changed by `delta`: carry the change up through the expanded ancestors.
// Called only for an expanded node (or one being expanded), so every list on the way has its row
// index: a list gets one when a child is first expanded and keeps it.
void NodeStore::AddVisibleRows(Node* node, int64_t delta) {
  if (delta == 0) return;
  while (!node->IsRoot()) {
    Node* parent = node->Parent();
    ChildList* list = parent->children_;
    list->rows += delta;
    list->row_index->Add(node->index_ / kGroup, delta);
    if (!parent->Expanded()) return;
    node = parent;
  }
}

void NodeStore::SetExpanded(Node* node, bool expanded) {
  if (node->IsRoot() || node->Expanded() == expanded) return;
  ChildList* siblings = node->Parent()->children_;
  if (!siblings->row_index) {
    siblings->row_index = new RowIndex(GroupCount(siblings->count));
    allocated_bytes_ += siblings->row_index->Bytes();
  }
  int64_t rows = node->children_ ? node->children_->rows : 0;
  AddVisibleRows(node, expanded ? rows : -rows);
  siblings->row_index->SetExpanded(node->index_, expanded);
  node->SetState(Node::kExpanded, expanded);
  if (expanded) std::erase(recently_collapsed_, node);
  MarkChanged();
}

void NodeStore::Collapse(Node* node) {
  if (node->IsRoot() || !node->Expanded()) return;
  // One notification for both steps. Nothing here throws: the expanded node's siblings already
  // have their row index, and the memory has room for a third entry.
  BeginUpdate();
  SetExpanded(node, false);
  std::erase(recently_collapsed_, node);
  recently_collapsed_.push_back(node);
  if (recently_collapsed_.size() > 2) {
    Node* oldest = recently_collapsed_.front();
    recently_collapsed_.erase(recently_collapsed_.begin());
    DeleteChildren(oldest);
  }
  EndUpdate();
}

// --- NodeStore: rows ---

int64_t NodeStore::VisibleRowCount() const { return root_.children_ ? root_.children_->rows : 0; }

bool NodeStore::IsVisible(const Node* node) const {
  if (!node || node->IsRoot()) return false;
  for (const Node* n = node->Parent(); !n->IsRoot(); n = n->Parent()) {
    if (!n->Expanded()) return false;
  }
  return true;
}

int64_t NodeStore::RowOf(const Node* node) const {
  if (!IsVisible(node)) return -1;
  int64_t row = 0;
  for (const Node* n = node; !n->IsRoot(); n = n->Parent()) {
    row += n->Parent()->children_->RowsBefore(n->index_);
    if (!n->Parent()->IsRoot()) row += 1;  // the parent's own row
  }
  return row;
}

Node* NodeStore::NodeAtRow(int64_t row) const {
  if (row < 0 || row >= VisibleRowCount()) return nullptr;
  const ChildList* list = root_.children_;
  while (true) {
    auto [index, start] = list->ChildAtRow(row);
    Node* child = list->At(index);
    row -= start;
    if (row == 0) return child;
    --row;  // past the child's own row, into its children
    list = child->children_;
  }
}

int64_t NodeStore::VisibleRowsOf(const Node* node) const {
  if (node->IsRoot()) return VisibleRowCount();
  return 1 + ChildList::Extra(node);
}

Node* NodeStore::FirstVisible() const { return root_.FirstChild(); }

Node* NodeStore::LastVisible() const {
  const Node* node = &root_;
  while (node->Expanded() && node->ChildCount() > 0) node = node->LastChild();
  return node->IsRoot() ? nullptr : const_cast<Node*>(node);
}

Node* NodeStore::NextVisible(const Node* node) const {
  if (!node) return nullptr;
  if (node->Expanded() && node->ChildCount() > 0) return node->FirstChild();
  for (; !node->IsRoot(); node = node->Parent()) {
    if (Node* next = node->NextSibling()) return next;
  }
  return nullptr;
}

Node* NodeStore::PreviousVisible(const Node* node) const {
  if (!node || node->IsRoot()) return nullptr;
  Node* previous = node->PrevSibling();
  if (!previous) return node->Parent()->IsRoot() ? nullptr : node->Parent();
  while (previous->Expanded() && previous->ChildCount() > 0) previous = previous->LastChild();
  return previous;
}

// --- NodeStore: paths and updates ---

std::vector<uint32_t> NodeStore::IndexPath(const Node* node) const {
  std::vector<uint32_t> path;
  if (!node) return path;
  for (const Node* n = node; !n->IsRoot(); n = n->Parent()) path.push_back(n->index_);
  std::reverse(path.begin(), path.end());
  return path;
}

Node* NodeStore::NodeAtIndexPath(std::span<const uint32_t> path) const {
  Node* node = const_cast<Node*>(&root_);
  for (uint32_t index : path) {
    node = node->Child(index);
    if (!node) return nullptr;
  }
  return node;
}

void NodeStore::EndUpdate() {
  if (update_depth_ == 0) return;
  if (--update_depth_ == 0 && change_pending_) MarkChanged();
}

void NodeStore::MarkChanged() {
  if (update_depth_ > 0) {
    change_pending_ = true;
    return;
  }
  change_pending_ = false;
  if (change_handler_) change_handler_();
}

}  // namespace core
