// From a search hit (a byte offset in the document buffer) to the tree node that shows it.
//
// The walk goes down from the top level, picking at each level the child whose value holds the
// offset and expanding it (which scans its children) until it reaches the deepest node whose name
// or value holds the offset. Siblings are found by binary search over their value spans, so a
// level of ten million nodes costs a few dozen comparisons.
//
// Threads: main thread only; `expand` may run nested event loops.
#pragma once

#include <cstdint>
#include <functional>

#include "core/node_store.h"
#include "core/string_finder.h"

namespace core {

// Expands `node` the way the user would (through the tree control's hooks, which scan its
// children); returns whether it is expanded now. May be refused.
using ExpandNodeFunction = std::function<bool(Node* node)>;

// The node that shows `offset`: a position inside a member's name gives that member, a position
// in a container's value the deepest node whose value holds it, the opening bracket of a container
// the container itself. nullptr when the offset lies after the last top-level value, in a container
// after its last child (its closing bracket), when an expansion on the way was refused, or when
// the tree changed under a nested event loop of `expand`.
Node* NodeAtOffset(NodeStore& store, uint64_t offset, const ExpandNodeFunction& expand);

// How many of the results other than results[index] lie inside `node`'s text (from the start of
// its name, or of its value without a name, to the end of its value): the count before `index`
// is returned, the count after it stored in `*hits_after` when given. Runs no event loop.
int64_t HitsAround(const Node* node, size_t index, const TVStringFinderResults& results,
                   int64_t* hits_after = nullptr);

// NodeAtOffset of results[index], plus HitsAround it. nullptr (counts untouched) when no node
// holds it or `index` is out of range. The walk uses a copy of the offset; when a nested loop of
// `expand` changed `results` so that results[index] is another offset, the answer is nullptr.
Node* ResultToNode(NodeStore& store, size_t index, const TVStringFinderResults& results,
                   int64_t& hits_before, int64_t& hits_after, const ExpandNodeFunction& expand);

}  // namespace core
