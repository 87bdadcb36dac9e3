// Node store: row accounting against a naive model, block layout, epoch, collapse memory, update
// batching, node data accessors and a ten-million-row list.
#include "core/node_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/document_buffer.h"

namespace core {
namespace {

// Marks a node with an id, kept in ValuePos (the store never reads it).
uint64_t IdOf(const Node* node) { return node->Data().ValuePos; }

// --- Model ---

// A plain tree that does what the store should do, the slow and obvious way.
struct ModelNode {
  // Null only for the model's root, which stands for store.Root(); Visible and Path stop when they
  // reach it, so the root never counts as an ancestor or a path step.
  ModelNode* parent = nullptr;
  // Children are owned through unique_ptr so a ModelNode keeps its address while the vector grows;
  // recently_collapsed and the doomed list in DeleteFrom hold raw pointers to them.
  std::vector<std::unique_ptr<ModelNode>> children;
  bool expanded = false;
  // Kept apart from children: step kind 15 toggles it without adding or removing any child, just
  // as the store keeps the flag separately from the child count.
  bool has_children = false;
  // Equals the store node's ValuePos (see IdOf); ids start at 1, and the root keeps 0 because it
  // has no entry in the id map.
  uint64_t id = 0;

  uint32_t index = 0;  // children are only appended and removed from the end: it never changes
};

class Model {
 public:
  // The root is expanded from the start, so the top-level list is always visible.
  Model() { root.expanded = true; }

  ModelNode root;
  // Oldest first, and compared in this order with store.RecentlyCollapsed(); Collapse trims it
  // back to two entries whenever a third arrives.
  std::vector<ModelNode*> recently_collapsed;

  // Appends every descendant of `node`, but not `node` itself, each parent before its children,
  // which is the order the store's rows take.
  void Preorder(ModelNode* node, std::vector<ModelNode*>& out) {
    for (auto& child : node->children) {
      out.push_back(child.get());
      Preorder(child.get(), out);
    }
  }
  std::vector<ModelNode*> AllNodes() {
    std::vector<ModelNode*> out;
    Preorder(&root, out);
    return out;
  }
  // Builds the expected row order: each child is listed, and its subtree follows only when that
  // child is expanded. The root's own flag is never read.
  void VisibleWalk(ModelNode* node, std::vector<uint64_t>& out) {
    for (auto& child : node->children) {
      out.push_back(child->id);
      if (child->expanded) VisibleWalk(child.get(), out);
    }
  }
  std::vector<uint64_t> VisibleIds() {
    std::vector<uint64_t> out;
    VisibleWalk(&root, out);
    return out;
  }
  // Reads the ancestors but stops before the root, so a top-level node is always visible. It
  // dereferences node->parent, so it must not be passed the root.
  static bool Visible(const ModelNode* node) {
    for (const ModelNode* n = node->parent; n->parent; n = n->parent) {
      if (!n->expanded) return false;
    }
    return true;
  }
  // Counts the node's own row plus every row below it that is shown; a collapsed node counts 1
  // whatever it holds. For example, an expanded node with two collapsed children gives 3.
  static int64_t VisibleRows(const ModelNode* node) {
    int64_t rows = 1;
    if (node->expanded) {
      for (auto& child : node->children) rows += VisibleRows(child.get());
    }
    return rows;
  }
  // Indices from the top level down: a top-level node gives a one-entry path, which is why the
  // check expects Level() to be the path size minus 1.
  static std::vector<uint32_t> Path(const ModelNode* node) {
    std::vector<uint32_t> path;
    for (; node->parent; node = node->parent) path.push_back(node->index);
    std::reverse(path.begin(), path.end());
    return path;
  }
  static bool Inside(const ModelNode* node, const ModelNode* ancestor) {
    for (; node; node = node->parent) {
      if (node == ancestor) return true;
    }
    return false;
  }

  // Deletes children [first, end) of `node`; returns the ids of every deleted node.
  std::vector<uint64_t> DeleteFrom(ModelNode* node, size_t first) {
    std::vector<uint64_t> gone;
    std::vector<ModelNode*> doomed;
    // Collects the whole doomed subtree while its pointers are still valid, before resize destroys
    // it.
    for (size_t i = first; i < node->children.size(); ++i) {
      doomed.push_back(node->children[i].get());
      Preorder(node->children[i].get(), doomed);
    }
    for (ModelNode* n : doomed) gone.push_back(n->id);
    // A node whose children all go (first == 0) leaves the collapse memory if it had any children,
    // and so does every remembered node inside the deleted subtrees. This keeps the list free of
    // pointers that resize would leave dangling.
    std::erase_if(recently_collapsed, [&](ModelNode* entry) {
      return (first == 0 && entry == node && !node->children.empty()) ||
             std::find(doomed.begin(), doomed.end(), entry) != doomed.end();
    });
    node->children.resize(first);
    return gone;
  }

  // The collapse rule: the two most recently collapsed nodes keep their children.
  std::vector<uint64_t> Collapse(ModelNode* node) {
    // Collapsing moves the node to the back of the list. The erase comes first, so a node
    // collapsed twice is listed once.
    node->expanded = false;
    std::erase(recently_collapsed, node);
    recently_collapsed.push_back(node);
    // Only a third entry deletes anything. With a, b and c collapsed in that order, a loses all
    // its children and the list becomes [b, c]. If the oldest entry is an ancestor of `node`,
    // DeleteFrom removes `node` from the list as well.
    if (recently_collapsed.size() < 3) return {};
    ModelNode* oldest = recently_collapsed.front();
    recently_collapsed.erase(recently_collapsed.begin());
    return DeleteFrom(oldest, 0);
  }
};

// --- Property test ---

class RowAccountingTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  NodeStore store;
  Model model;
  std::unordered_map<uint64_t, Node*> nodes;  // id -> node, as first seen: addresses never move
  uint64_t next_id = 1;
  // Rises once for each operation that deleted at least one node, and once for every Clear, even a
  // Clear that deletes nothing.
  uint64_t expected_epoch = 0;
  std::string last_step;  // for failure messages

  // Maps a model node to its store node; the model's root has no id entry and maps to
  // store.Root().
  Node* StoreNode(ModelNode* m) { return m->parent ? nodes.at(m->id) : store.Root(); }

  // Keeps the id map the same size as the model, which the check asserts. An operation that
  // deletes nothing must leave the epoch alone.
  void Forget(const std::vector<uint64_t>& ids) {
    for (uint64_t id : ids) nodes.erase(id);
    if (!ids.empty()) ++expected_epoch;
  }

  // Grows the list either through AddChildren or by raising SetChildCount. Both paths must append
  // zeroed children after the old ones, and each new child gets the next id in its ValuePos and a
  // matching model node.
  void Raise(ModelNode* m, uint32_t count, bool through_add) {
    Node* node = StoreNode(m);
    uint32_t old_count = node->ChildCount();
    if (through_add) {
      Node* first = store.AddChildren(node, count);
      ASSERT_EQ(first, node->Child(old_count));
    } else {
      store.SetChildCount(node, old_count + count);
    }
    ASSERT_EQ(node->ChildCount(), old_count + count);
    ASSERT_TRUE(node->HasChildren());
    m->has_children = true;
    // The new children are the last ones, so walking the sibling links from the first of them to
    // the end visits exactly the new children.
    for (Node* child = node->Child(old_count); child; child = child->NextSibling()) {
      // New children are zeroed.
      ASSERT_EQ(child->Data().ValuePos, 0u);
      ASSERT_FALSE(child->Data().HasName);
      ASSERT_FALSE(child->HasChildren());
      ASSERT_FALSE(child->Expanded());
      ASSERT_EQ(child->ChildCount(), 0u);
      child->Data().ValuePos = next_id;
      nodes[next_id] = child;
      auto made = std::make_unique<ModelNode>();
      made->parent = m;
      made->index = static_cast<uint32_t>(m->children.size());
      made->id = next_id++;
      m->children.push_back(std::move(made));
    }
  }

  // Makes one random edit to the model and the store alike. Kinds 0 to 4 raise a child count, 5
  // lowers it, 6 deletes all children, 7 to 10 expand, 11 unexpands, 12 to 14 collapse, 15 toggles
  // has-children, 16 sometimes clears, and the rest expand a whole path.
  void Step(std::mt19937& rng) {
    std::vector<ModelNode*> all = model.AllNodes();
    // The root is a candidate too, so edits can reach the top-level list.
    all.push_back(&model.root);
    unsigned kind = rng() % 20;
    // Half the raises go to the top level, so that one list grows past several row-index groups.
    ModelNode* m = kind < 5 && rng() % 2 ? &model.root : all[rng() % all.size()];
    Node* node = StoreNode(m);
    bool is_root = m == &model.root;
    last_step = "kind " + std::to_string(kind) + " on node " + std::to_string(m->id);
    switch (kind) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        // The cap bounds the tree: `all` counts the root, and one raise adds at most 40, so the
        // tree never holds more than 539 nodes.
        if (all.size() < 500) Raise(m, 1 + rng() % 40, rng() % 2);
        break;
      case 5: {  // lower the count, keeping some
        if (m->children.size() < 2) break;
        // keep lies in [1, size - 1], so at least one child goes and at least one stays; with 5
        // children, keep is 1 to 4.
        uint32_t keep = 1 + rng() % (m->children.size() - 1);
        // The model is updated first so that the deleted ids are known; the store then has to
        // delete the same nodes.
        Forget(model.DeleteFrom(m, keep));
        store.SetChildCount(node, keep);
        break;
      }
      case 6:
        Forget(model.DeleteFrom(m, 0));
        // The two ways of emptying a list must give the same result.
        if (rng() % 2)
          store.DeleteChildren(node);
        else
          store.SetChildCount(node, 0);
        break;
      case 7:
      case 8:
      case 9:
      case 10:
        if (is_root) break;
        m->expanded = true;
        // Expanding takes the node out of the collapse memory, as the store does.
        std::erase(model.recently_collapsed, m);
        store.SetExpanded(node, true);
        break;
      case 11:
        if (is_root) break;
        // Setting expanded to false hides the children but, unlike Collapse, leaves the collapse
        // memory untouched.
        m->expanded = false;
        store.SetExpanded(node, false);
        break;
      case 12:
      case 13:
      case 14:
        // Only an expanded node is collapsed: the store's Collapse does nothing for a node that is
        // not expanded, and the model does not model that case.
        if (is_root || !m->expanded) break;
        Forget(model.Collapse(m));
        store.Collapse(node);
        break;
      case 15:
        if (is_root) break;
        m->has_children = !m->has_children;
        store.SetHasChildren(node, m->has_children);
        break;
      case 16: {
        // Only one in twenty of these steps clears, so one step in 400 overall.
        if (rng() % 20) break;
        // Clear empties the store's collapse memory along with the nodes.
        model.recently_collapsed.clear();
        std::vector<uint64_t> gone = model.DeleteFrom(&model.root, 0);
        if (gone.empty()) ++expected_epoch;  // Clear bumps even when there was nothing
        Forget(gone);
        store.Clear();
        break;
      }
      default:  // expand along a random visible path, as a search result does
        // Expands `m` and every ancestor below the root, so `m` ends up visible with its own
        // children shown.
        for (ModelNode* n = m; n->parent; n = n->parent) {
          n->expanded = true;
          std::erase(model.recently_collapsed, n);
          store.SetExpanded(StoreNode(n), true);
        }
        break;
    }
  }

  // Checks rows in both directions, the forward and backward walks, each node's links, flags,
  // level and index path, then the collapse memory and the epoch.
  void CheckAgainstModel() {
    std::vector<uint64_t> visible = model.VisibleIds();
    ASSERT_EQ(store.VisibleRowCount(), static_cast<int64_t>(visible.size()));
    // Rows outside [0, VisibleRowCount()) map to null at both ends.
    EXPECT_EQ(store.NodeAtRow(-1), nullptr);
    EXPECT_EQ(store.NodeAtRow(static_cast<int64_t>(visible.size())), nullptr);
    for (size_t row = 0; row < visible.size(); ++row) {
      Node* at = store.NodeAtRow(static_cast<int64_t>(row));
      ASSERT_NE(at, nullptr) << "row " << row;
      ASSERT_EQ(IdOf(at), visible[row]) << "row " << row;
      ASSERT_EQ(store.RowOf(at), static_cast<int64_t>(row));
    }
    // Walking down and up the visible rows.
    std::vector<uint64_t> walked;
    for (Node* n = store.FirstVisible(); n; n = store.NextVisible(n)) walked.push_back(IdOf(n));
    ASSERT_EQ(walked, visible);
    walked.clear();
    // The backward walk, once reversed, must equal the forward one.
    for (Node* n = store.LastVisible(); n; n = store.PreviousVisible(n)) walked.push_back(IdOf(n));
    std::reverse(walked.begin(), walked.end());
    ASSERT_EQ(walked, visible);

    std::vector<ModelNode*> all = model.AllNodes();
    // NodeCount excludes the root, like AllNodes.
    ASSERT_EQ(store.NodeCount(), all.size());
    ASSERT_EQ(nodes.size(), all.size());
    for (ModelNode* m : all) {
      Node* node = nodes.at(m->id);
      ASSERT_EQ(IdOf(node), m->id);
      // For a top-level node, StoreNode of the model root gives store.Root().
      ASSERT_EQ(node->Parent(), StoreNode(m->parent));
      ASSERT_EQ(node->Index(), m->index);
      ASSERT_EQ(node->ChildCount(), m->children.size());
      ASSERT_EQ(node->HasChildren(), m->has_children);
      ASSERT_EQ(node->Expanded(), m->expanded);
      std::vector<uint32_t> path = Model::Path(m);
      ASSERT_EQ(node->Level(), static_cast<int>(path.size()) - 1);
      ASSERT_EQ(store.IndexPath(node), path);
      ASSERT_EQ(store.NodeAtIndexPath(path), node);
      bool shown = Model::Visible(m);
      ASSERT_EQ(store.IsVisible(node), shown);
      if (!shown) {
        ASSERT_EQ(store.RowOf(node), -1);
      }
      // A hidden node still reports its own row and the rows expanded below it.
      ASSERT_EQ(store.VisibleRowsOf(node), Model::VisibleRows(m));
      if (!m->children.empty()) {
        ASSERT_EQ(node->FirstChild(), nodes.at(m->children.front()->id));
        ASSERT_EQ(node->LastChild(), nodes.at(m->children.back()->id));
      }
    }
    std::vector<uint64_t> remembered, expected;
    for (Node* n : store.RecentlyCollapsed()) remembered.push_back(IdOf(n));
    for (ModelNode* m : model.recently_collapsed) expected.push_back(m->id);
    ASSERT_EQ(remembered, expected);
    ASSERT_EQ(store.Epoch(), expected_epoch);
  }
};

// 2000 steps per seed, each followed by the full check; the failure message names the seed, the
// step and the last edit so a run can be replayed.
TEST_P(RowAccountingTest, MatchesNaiveWalkUnderRandomEdits) {
  std::mt19937 rng(GetParam());
  for (int step = 0; step < 2000; ++step) {
    Step(rng);
    ASSERT_NO_FATAL_FAILURE(CheckAgainstModel())
        << "seed " << GetParam() << " step " << step << ": " << last_step;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RowAccountingTest, ::testing::Values(1u, 2u, 3u));

// --- Block layout and address stability ---

// The first raise sizes the first block; later blocks double and then stay fixed. Every child must
// be reachable by index and by sibling links across every block boundary, at a stable address.
TEST(NodeStoreBlocks, ChildrenStayPutAndAreFoundAcrossBlockBoundaries) {
  // Each first raise is followed by random batches of 1 to 64 until at least 20000 children exist.
  for (uint32_t first_raise : {1u, 3u, 5u, 32u, 100u, 4096u, 5000u}) {
    SCOPED_TRACE(first_raise);
    NodeStore store;
    Node* parent = store.Root();
    std::vector<Node*> seen;
    std::mt19937 rng(first_raise);
    uint32_t raise = first_raise;
    while (seen.size() < 20000) {
      Node* first = store.AddChildren(parent, raise);
      for (Node* n = first; n; n = n->NextSibling()) {
        // Each child is tagged with its index before more are added, so a child moved or
        // overwritten later shows up as a wrong ValuePos.
        n->Data().ValuePos = seen.size();
        seen.push_back(n);
      }
      raise = 1 + rng() % 64;
    }
    ASSERT_EQ(parent->ChildCount(), seen.size());
    for (uint32_t i = 0; i < seen.size(); ++i) {
      ASSERT_EQ(parent->Child(i), seen[i]) << i;
      ASSERT_EQ(seen[i]->Index(), i);
      ASSERT_EQ(seen[i]->Data().ValuePos, i);
      ASSERT_EQ(seen[i]->PrevSibling(), i ? seen[i - 1] : nullptr);
    }
    // An index one past the end gives null.
    EXPECT_EQ(parent->Child(static_cast<uint32_t>(seen.size())), nullptr);
    EXPECT_EQ(parent->LastChild(), seen.back());
    // After sorting, any equal neighbours would mean two children share an address.
    std::vector<Node*> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "two children share memory";
  }
}

// Room made ahead for a long list: the children added up to it cost no further memory, sit in
// the reserved blocks whatever the batch sizes, and a reserve beyond what is added is freed with
// the list. A list not yet begun, or one with room enough, is left alone.
TEST(NodeStoreBlocks, ReservedRoomHoldsTheChildrenAddedLater) {
  NodeStore store;
  Node* root = store.Root();
  // A reserve on a list with no children yet allocates nothing.
  store.ReserveChildren(root, 100000);
  EXPECT_EQ(store.AllocatedBytes(), 0u);
  store.AddChildren(root, 32);
  const uint64_t small = store.AllocatedBytes();
  // The list already holds 32 children, which is room enough for 20, so nothing is allocated.
  store.ReserveChildren(root, 20);
  EXPECT_EQ(store.AllocatedBytes(), small);

  store.ReserveChildren(root, 100000);
  const uint64_t reserved = store.AllocatedBytes();
  EXPECT_GE(reserved, 100000 * sizeof(Node));
  std::vector<Node*> seen;
  for (Node* n = root->FirstChild(); n; n = n->NextSibling()) seen.push_back(n);
  std::mt19937 rng(7);
  while (seen.size() < 100000) {
    // Batches of 1 to 300, clipped so that the total comes to exactly 100000.
    const uint32_t raise = std::min<uint32_t>(1 + rng() % 300, 100000 - seen.size());
    for (Node* n = store.AddChildren(root, raise); n; n = n->NextSibling()) {
      n->Data().ValuePos = seen.size();
      seen.push_back(n);
    }
  }
  // No growth: every child added after the reserve fits in the reserved blocks.
  EXPECT_EQ(store.AllocatedBytes(), reserved);
  // Starts at 32 because the first 32 children were never tagged and keep ValuePos 0.
  for (uint32_t i = 32; i < seen.size(); ++i) {
    ASSERT_EQ(root->Child(i), seen[i]) << i;
    ASSERT_EQ(seen[i]->Data().ValuePos, i);
  }

  // Only part of a reserve used: the rest goes with the list.
  Node* other = seen[3];
  // Five children, then room for 50000 of which only 1000 are used; after DeleteChildren and
  // Clear, AllocatedBytes must be back at 0, so the unused room is freed too.
  store.AddChildren(other, 5);
  store.ReserveChildren(other, 50000);
  store.AddChildren(other, 1000);
  store.DeleteChildren(other);
  store.Clear();
  EXPECT_EQ(store.AllocatedBytes(), 0u);
}

TEST(NodeStoreBlocks, ExpandedSubtreesSurviveSiblingsBeingAppended) {
  NodeStore store;
  Node* root = store.Root();
  Node* first = store.AddChildren(root, 3);
  Node* grandchild = store.AddChildren(first, 2)->NextSibling();
  store.SetExpanded(first, true);
  // The data is set before the appends so that a later mismatch shows the grandchild was moved or
  // overwritten.
  grandchild->Data() = {.NamePos = 7, .ValuePos = 9, .ValueLen = 4, .NameLen = 1, .HasName = true};
  for (int i = 0; i < 1000; ++i) store.AddChildren(root, 32);
  EXPECT_EQ(first->FirstChild()->NextSibling(), grandchild);
  EXPECT_EQ(grandchild->Data().ValuePos, 9u);
  // `first` is row 0 and its two children are rows 1 and 2; the 32000 appended siblings all come
  // after them.
  EXPECT_EQ(store.RowOf(grandchild), 2);
  EXPECT_EQ(store.NodeAtRow(2), grandchild);
  EXPECT_EQ(store.VisibleRowCount(), 3 + 2 + 32000);
}

// --- Epoch ---

TEST(NodeStoreEpoch, BumpsExactlyWhenNodesAreDeleted) {
  // Each case runs on a fresh store whose only top-level node has 4 children.
  struct Case {
    const char* what;
    void (*run)(NodeStore&, Node* parent);
    bool bumps;
  };
  const Case cases[] = {
      {"raise", [](NodeStore& s, Node* p) { s.AddChildren(p, 5); }, false},
      {"expand", [](NodeStore& s, Node* p) { s.SetExpanded(p, true); }, false},
      {"set has-children", [](NodeStore& s, Node* p) { s.SetHasChildren(p, false); }, false},
      {"same count", [](NodeStore& s, Node* p) { s.SetChildCount(p, 4); }, false},
      {"lower count", [](NodeStore& s, Node* p) { s.SetChildCount(p, 2); }, true},
      {"count to zero", [](NodeStore& s, Node* p) { s.SetChildCount(p, 0); }, true},
      {"delete children", [](NodeStore& s, Node* p) { s.DeleteChildren(p); }, true},
      {"delete children of a leaf",
       [](NodeStore& s, Node* p) { s.DeleteChildren(p->FirstChild()); }, false},
      {"clear", [](NodeStore& s, Node*) { s.Clear(); }, true},
  };
  for (const Case& c : cases) {
    NodeStore store;
    Node* parent = store.AddChildren(store.Root(), 1);
    store.AddChildren(parent, 4);
    uint64_t before = store.Epoch();
    c.run(store, parent);
    EXPECT_EQ(store.Epoch() != before, c.bumps) << c.what;
  }
}

TEST(NodeStoreEpoch, ClearOfAnEmptyStoreStillBumps) {
  NodeStore store;
  store.Clear();
  // The epoch starts at 0, and an empty Clear still raises it to 1.
  EXPECT_EQ(store.Epoch(), 1u);
  EXPECT_EQ(store.VisibleRowCount(), 0);
  EXPECT_EQ(store.FirstVisible(), nullptr);
  EXPECT_EQ(store.LastVisible(), nullptr);
}

// --- Collapse memory ---

class CollapseMemoryTest : public ::testing::Test {
 protected:
  // Three top-level nodes a, b, c, each expanded with two children.
  void SetUp() override {
    // Nine visible rows: a, b and c, each followed by its two children.
    Node* first = store.AddChildren(store.Root(), 3);
    for (Node* n = first; n; n = n->NextSibling()) {
      store.AddChildren(n, 2);
      store.SetExpanded(n, true);
    }
    a = first;
    b = a->NextSibling();
    c = b->NextSibling();
  }
  NodeStore store;
  Node* a;
  Node* b;
  Node* c;
};

TEST_F(CollapseMemoryTest, OnlyTheTwoMostRecentlyCollapsedKeepTheirChildren) {
  store.Collapse(a);
  store.Collapse(b);
  EXPECT_EQ(a->ChildCount(), 2u);
  store.Collapse(c);
  EXPECT_EQ(a->ChildCount(), 0u);
  EXPECT_TRUE(a->HasChildren()) << "the next expansion must scan again";
  EXPECT_EQ(b->ChildCount(), 2u);
  EXPECT_EQ(c->ChildCount(), 2u);
  EXPECT_EQ(store.RecentlyCollapsed(), (std::vector<Node*>{b, c}));
  // Expanding b reuses its children and takes it out of the memory.
  store.SetExpanded(b, true);
  EXPECT_EQ(store.RecentlyCollapsed(), (std::vector<Node*>{c}));
  // b is expanded again with its two children; a and c are collapsed, so 3 + 2.
  EXPECT_EQ(store.VisibleRowCount(), 3 + 2);
}

TEST_F(CollapseMemoryTest, CollapsingTheSameNodeAgainListsItOnce) {
  store.Collapse(a);
  // Expanding takes `a` out of the memory, and the second Collapse adds it back, so it is listed
  // once.
  store.SetExpanded(a, true);
  store.Collapse(a);
  store.Collapse(a);  // not expanded: nothing happens
  EXPECT_EQ(store.RecentlyCollapsed(), (std::vector<Node*>{a}));
}

// The oldest remembered node can be an ancestor of the node being collapsed: deleting its children
// deletes that node too, and the memory must not keep a pointer to it.
TEST_F(CollapseMemoryTest, NodeDeletedUnderTheOldestEntryLeavesNoDanglingEntry) {
  Node* inner = a->FirstChild();
  store.AddChildren(inner, 2);
  store.SetExpanded(inner, true);
  store.Collapse(a);  // a keeps its children; inner stays expanded inside it
  store.Collapse(b);
  uint64_t epoch = store.Epoch();
  // The memory reads a, b, inner. Since `a` is the oldest, its children go, `inner` among them, so
  // `inner` is dropped and only b remains; the epoch rises because nodes were deleted.
  store.Collapse(inner);  // memory a, b, inner: a's children go, inner with them
  EXPECT_NE(store.Epoch(), epoch);
  EXPECT_EQ(a->ChildCount(), 0u);
  EXPECT_EQ(store.RecentlyCollapsed(), (std::vector<Node*>{b}));
  store.Collapse(c);
  EXPECT_EQ(store.RecentlyCollapsed(), (std::vector<Node*>{b, c}));
  // All three top-level nodes are collapsed, so only they are shown.
  EXPECT_EQ(store.VisibleRowCount(), 3);
}

TEST_F(CollapseMemoryTest, DeletingAndClearingPurgeTheMemory) {
  store.Collapse(a);
  store.Collapse(b);
  store.DeleteChildren(a);
  EXPECT_EQ(store.RecentlyCollapsed(), (std::vector<Node*>{b}));
  // The count drops from 3 to 1, which deletes b and c, and b leaves the memory with them.
  store.SetChildCount(store.Root(), 1);  // b goes with the top-level nodes after a
  EXPECT_TRUE(store.RecentlyCollapsed().empty());
  // The root is never remembered.
  store.Collapse(store.Root());
  EXPECT_TRUE(store.RecentlyCollapsed().empty());
  // a's children were deleted, but it can still be expanded and collapsed; Clear then empties the
  // memory.
  store.SetExpanded(a, true);
  store.Collapse(a);
  store.Clear();
  EXPECT_TRUE(store.RecentlyCollapsed().empty());
}

// --- Rows for the row colours ---

TEST(NodeStoreRows, RowNumbersFollowVisibleRowsNotDepth) {
  NodeStore store;
  Node* first = store.AddChildren(store.Root(), 3);
  Node* child = store.AddChildren(first, 2);
  store.SetExpanded(first, true);
  std::vector<int64_t> rows;
  for (Node* n = store.FirstVisible(); n; n = store.NextVisible(n)) rows.push_back(store.RowOf(n));
  EXPECT_EQ(rows, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  // `child` is the first child of row 0, so it is row 1; first's sibling follows its two children
  // at row 3.
  EXPECT_EQ(store.RowOf(child), 1);
  EXPECT_EQ(store.RowOf(first->NextSibling()), 3);
  store.SetExpanded(first, false);
  // After unexpanding, the sibling moves up to row 1 and the child has no row.
  EXPECT_EQ(store.RowOf(first->NextSibling()), 1);
  EXPECT_EQ(store.RowOf(child), -1);
  EXPECT_EQ(store.RowOf(store.Root()), -1);
  EXPECT_EQ(store.RowOf(nullptr), -1);
}

TEST(NodeStoreRows, ChildrenAddedUnderACollapsedNodeShowWhenItExpands) {
  NodeStore store;
  Node* top = store.AddChildren(store.Root(), 2);
  Node* inner = store.AddChildren(top, 40);
  // `inner` is the first of top's 40 children, and its 70 children are counted now even though
  // they cannot be seen yet.
  store.SetExpanded(inner, true);  // hidden: top is collapsed
  store.AddChildren(inner, 70);    // rows counted below a collapsed node
  EXPECT_EQ(store.VisibleRowCount(), 2);
  store.SetExpanded(top, true);
  EXPECT_EQ(store.VisibleRowCount(), 2 + 40 + 70);
  // top is row 0, inner row 1, and inner's 70 children rows 2 to 71, so inner's sibling is row 72.
  EXPECT_EQ(store.RowOf(inner->NextSibling()), 1 + 1 + 70);
  EXPECT_EQ(store.NodeAtRow(1 + 1 + 70), inner->NextSibling());
  // top's sibling is the last top-level node and is collapsed, so it is the last row; the row
  // before it is top's last child.
  EXPECT_EQ(store.LastVisible(), top->NextSibling());
  EXPECT_EQ(store.PreviousVisible(top->NextSibling()), top->LastChild());
}

// --- Updates ---

TEST(NodeStoreUpdates, NestedUpdatesNotifyOnceAtTheOutermostEnd) {
  NodeStore store;
  int calls = 0;
  store.SetChangeHandler([&] { ++calls; });
  store.AddChildren(store.Root(), 3);
  // With no update open, each change notifies immediately.
  EXPECT_EQ(calls, 1) << "a change outside an update notifies at once";

  store.BeginUpdate();
  store.BeginUpdate();
  store.AddChildren(store.Root(), 32);
  store.SetExpanded(store.Root()->FirstChild(), true);
  store.EndUpdate();
  // Nested updates notify only once, when the outermost one ends, however many changes happened
  // inside.
  EXPECT_EQ(calls, 1) << "inner EndUpdate";
  EXPECT_TRUE(store.Updating());
  store.EndUpdate();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(store.Updating());

  { NodeStore::UpdateScope scope(store); }
  EXPECT_EQ(calls, 2) << "an update without changes is silent";

  // An EndUpdate with no update open does not drive the depth below zero: the next BeginUpdate
  // still opens an update, and ending it with no changes stays silent.
  store.EndUpdate();  // unbalanced: ignored
  store.BeginUpdate();
  EXPECT_TRUE(store.Updating());
  store.EndUpdate();
  EXPECT_EQ(calls, 2);
}

TEST(NodeStoreUpdates, UpdateScopeEndsWhenAnExceptionPasses) {
  NodeStore store;
  int calls = 0;
  store.SetChangeHandler([&] { ++calls; });
  try {
    // The scope's destructor ends the update while the exception unwinds, and the single
    // AddChildren then gives one notification.
    NodeStore::UpdateScope scope(store);
    store.AddChildren(store.Root(), 1);
    throw std::runtime_error("scan failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(store.Updating());
  EXPECT_EQ(calls, 1);
}

TEST(NodeStoreUpdates, EveryKindOfChangeNotifiesAndNoOpsDoNot) {
  NodeStore store;
  // Every step runs on `top`, which has two children, and each change must notify exactly once
  // while each no-op stays silent.
  Node* top = store.AddChildren(store.Root(), 2);
  store.AddChildren(top, 2);
  int calls = 0;
  store.SetChangeHandler([&] { ++calls; });
  struct Step {
    const char* what;
    std::function<void()> run;
    int notifications;
  };
  const Step steps[] = {
      {"expand", [&] { store.SetExpanded(top, true); }, 1},
      {"expand again", [&] { store.SetExpanded(top, true); }, 0},
      {"has-children", [&] { store.SetHasChildren(top, false); }, 1},
      {"has-children unchanged", [&] { store.SetHasChildren(top, false); }, 0},
      {"collapse", [&] { store.Collapse(top); }, 1},
      {"same child count", [&] { store.SetChildCount(top, 2); }, 0},
      {"delete children", [&] { store.DeleteChildren(top); }, 1},
      {"delete nothing", [&] { store.DeleteChildren(top); }, 0},
      {"clear", [&] { store.Clear(); }, 1},
  };
  for (const Step& step : steps) {
    int before = calls;
    step.run();
    EXPECT_EQ(calls - before, step.notifications) << step.what;
  }
}

// The handler may read and change the store: it runs when the store is consistent.
TEST(NodeStoreUpdates, HandlerSeesAConsistentStore) {
  NodeStore store;
  std::vector<int64_t> seen;
  store.SetChangeHandler([&] {
    seen.push_back(store.VisibleRowCount());
    // The first call sees 2 rows and adds a third. That change notifies again and the second call
    // sees 3, which adds nothing, so the handler runs twice.
    if (store.VisibleRowCount() == 2) store.AddChildren(store.Root(), 1);
  });
  store.AddChildren(store.Root(), 2);
  EXPECT_EQ(seen, (std::vector<int64_t>{2, 3}));
}

// --- Node data ---

TEST(NodeData, EmptyNameDiffersFromNoNameAndSpansStayInsideTheBuffer) {
  auto buffer = base::DocumentBuffer::FromString(R"({"":1,"ab":[2]})");
  // In the buffer, position 2 is the closing quote of the empty name and position 4 is '1'.
  // HasName with NameLen 0 gives a non-null pointer; the item below has no name and also returns
  // "", so only NamePtr tells the two apart.
  TVNodeData empty_name{.NamePos = 2, .ValuePos = 4, .ValueLen = 1, .NameLen = 0, .HasName = true};
  EXPECT_NE(empty_name.NamePtr(*buffer), nullptr);
  EXPECT_EQ(empty_name.Name(*buffer), "");
  EXPECT_EQ(empty_name.Value(*buffer), "1");

  TVNodeData item{.ValuePos = 12, .ValueLen = 1};
  EXPECT_EQ(item.NamePtr(*buffer), nullptr);
  EXPECT_EQ(item.Name(*buffer), "");
  EXPECT_EQ(item.Value(*buffer), "2");
  EXPECT_EQ(*item.ValuePtr(*buffer), '2');

  // Spans read against a shorter buffer are clipped, never read past its end.
  TVNodeData stale{.NamePos = 14, .ValuePos = 1000, .ValueLen = 50, .NameLen = 9, .HasName = true};
  EXPECT_EQ(stale.Name(*buffer), "}");
  EXPECT_EQ(stale.Value(*buffer), "");
  EXPECT_EQ(stale.ValuePtr(*buffer), buffer->data() + buffer->size());
  TVNodeData negative{.ValuePos = 3, .ValueLen = -5};
  EXPECT_EQ(negative.Value(*buffer), "");
}

// --- Ten million rows ---

// The provider adds top-level nodes 32 at a time; a few are expanded deep in the list.
TEST(NodeStoreLarge, TenMillionTopLevelRowsMapBothWays) {
  constexpr uint32_t kCount = 10'000'000;
  NodeStore store;
  Node* root = store.Root();
  store.BeginUpdate();
  // 312500 batches of 32, all inside one update.
  for (uint32_t added = 0; added < kCount; added += 32) store.AddChildren(root, 32);
  store.EndUpdate();
  ASSERT_EQ(root->ChildCount(), kCount);

  // No expanded node yet: child i is row i.
  for (int64_t row : {0, 1, 31, 32, 4095, 4096, 8191, 8192, 5'000'000, 9'999'999}) {
    Node* node = store.NodeAtRow(row);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Index(), row);
    EXPECT_EQ(store.RowOf(node), row);
  }

  Node* early = root->Child(5);
  store.AddChildren(early, 3);
  store.SetExpanded(early, true);
  Node* nested = early->Child(1);
  store.AddChildren(nested, 2);
  store.SetExpanded(nested, true);
  Node* late = root->Child(9'999'000);
  store.AddChildren(late, 1000);
  store.SetExpanded(late, true);
  // early's 3 children plus nested's 2. Rows: early 5, its first child 6, nested 7, nested's
  // children 8 and 9, early's third child 10, then root child 6 at 11.
  const int64_t early_rows = 3 + 2;
  ASSERT_EQ(store.VisibleRowCount(), kCount + early_rows + 1000);

  EXPECT_EQ(store.RowOf(early), 5);
  EXPECT_EQ(store.RowOf(nested), 7);
  EXPECT_EQ(store.NodeAtRow(8), nested->FirstChild());
  EXPECT_EQ(store.NodeAtRow(10), early->Child(2));
  EXPECT_EQ(store.NodeAtRow(11), root->Child(6));
  for (uint32_t index : {6u, 100u, 4'000'000u, 9'998'999u, 9'999'000u}) {
    Node* node = root->Child(index);
    // Every top-level node after `early` is shifted down by its five rows.
    EXPECT_EQ(store.RowOf(node), index + early_rows) << index;
    EXPECT_EQ(store.NodeAtRow(index + early_rows), node) << index;
  }
  Node* after_late = root->Child(9'999'001);
  // late is row 9,999,005, and its 1000 children follow it, so its last child is row 9,999,005 +
  // 1000 and after_late is the row after that.
  EXPECT_EQ(store.RowOf(late->Child(999)), 9'999'000 + early_rows + 1000);
  EXPECT_EQ(store.RowOf(after_late), 9'999'001 + early_rows + 1000);
  EXPECT_EQ(store.NodeAtRow(store.VisibleRowCount() - 1), root->LastChild());
  EXPECT_EQ(store.LastVisible(), root->LastChild());
  EXPECT_EQ(store.PreviousVisible(after_late), late->LastChild());

  // Collapsing late hides its 1000 children, so after_late moves back up by 1000 rows.
  store.Collapse(late);
  EXPECT_EQ(store.RowOf(after_late), 9'999'001 + early_rows);
  store.Clear();
  EXPECT_EQ(store.NodeCount(), 0u);
  EXPECT_EQ(store.VisibleRowCount(), 0);
}

}  // namespace
}  // namespace core
