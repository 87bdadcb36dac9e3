// What the tree control reads of its view controller while it paints: how rows are drawn and the
// state of the running search. The view owns these values; the tree takes a fresh snapshot at
// every paint (TVViewer::ViewState), so it never keeps one of them across a change.
// Headless (no GTK): plain values and views into the view's own storage.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/types.h"

namespace core {

class Node;

struct ViewState {
  TVViewMode ViewMode = TVViewMode::vvmSimple;
  // Names and values are drawn with their \uXXXX escapes decoded.
  bool UnicodeSuportMode = true;

  // --- Search ----------------------------------------------------------------------------------
  // The text or pattern searched for and its options; matches are painted while FindCount > 0.
  std::string_view FindValue;
  TVStringFinderOptions FindOptions = 0;
  // The search thread reported an unusable pattern: nothing is painted.
  bool InvalidFind = false;
  int64_t FindCount = 0;
  // The matches received so far: byte offsets in the document buffer, ascending.
  std::span<const uint64_t> Results;
  // Buffer offset of the current match (the view's current result); -1 when there is none.
  int64_t ResultOffset = -1;
  // The node of the current match; nullptr when none (or once the tree freed it).
  Node* ResultNode = nullptr;

  bool FindIsActive() const { return FindCount > 0; }
};

}  // namespace core
