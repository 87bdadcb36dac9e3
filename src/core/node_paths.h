// The two texts that name a node of a JSON document by where it sits: its display path (shown in
// the node-path bar, copied by the tree's menu and used in export file names) and the key-path
// prefix a CSV export of the node starts from. Both are made from the node's ancestors and their
// raw member names in the document buffer; they keep no state.
//
// Headless (no GTK). Main thread only, like every node.
#pragma once

#include <string>

#include "base/document_buffer.h"
#include "core/node_store.h"

namespace core {

// "$" then, from the top-level ancestor down to `node`, "." and the member's raw name (escapes as
// written, then JSON-escaped, so a written \n shows as \\n) for a named node, or "[index]" (the
// node's index among its siblings) for an array item or a top-level document:
// $.store.book[0].title, $[2], $[1].id. A name holding a dot or a bracket is written unchanged;
// the empty name gives a bare ".". Empty for nullptr and the root. Positions past the end of
// `buffer` read as empty names.
std::string GetPath(const Node* node, const base::DocumentBuffer& buffer);

// The CSV key prefix of `node`: for each node of the same chain, its raw name (when it has one)
// followed by "." (also for an unnamed node), so the node at $.a[2].b gives "a..b.". Names stay
// exactly as written, not escaped again: the prefix is looked up among the statistics' key paths,
// which hold raw names, so an escaped name must match byte for byte. Empty for nullptr and the
// root, which is the prefix of the whole document.
std::string KeyPathPrefix(const Node* node, const base::DocumentBuffer& buffer);

}  // namespace core
