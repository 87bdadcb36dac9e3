// Type-ahead in the virtual tree: letters typed into the tree move the focus to the next shown
// row whose text starts with them, case-insensitively, as GTK's own tree view does. Keys typed
// within a second of each other build one prefix; after a pause the next key starts a new one.
// A new prefix looks after the focused row (so typing the same letter again steps on), a longer
// one from the focused row; the search wraps around to the first row.
//
// Only shown rows are compared: the search walks the store's visible order and never expands a
// node or asks the provider for children. A level may hold millions of rows, so one key compares
// a bounded slice of rows and the rest follows in main-loop idle slices; a new key restarts the
// search, and a change of the store's epoch (nodes deleted) drops it. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/main_loop_idle.h"
#include "core/node_store.h"

namespace widgets {

class TypeAheadSearch {
 public:
  // `text(node, max_bytes)` gives at least the first max_bytes bytes of the text the row shows
  // (more may come); `found(node)` moves the focus there. Both outlive the search.
  using TextSource = std::function<std::string(core::Node*, size_t)>;
  using FoundHandler = std::function<void(core::Node*)>;
  TypeAheadSearch(core::NodeStore& store, TextSource text, FoundHandler found);
  // Holds an idle source that points back at it.
  TypeAheadSearch(const TypeAheadSearch&) = delete;
  TypeAheadSearch& operator=(const TypeAheadSearch&) = delete;

  // Pause after which a typed key starts a new prefix.
  static constexpr int64_t kPrefixPauseMs = 1000;
  // Rows compared per slice (one slice for the key itself, then one per idle run).
  static constexpr int64_t kRowsPerSlice = 4096;

  // Takes a key that types a character (no Ctrl or Alt, not a space or + - *); false for any
  // other key, which the caller handles as before. `focus` is the focused shown row or nullptr.
  bool Key(guint keyval, GdkModifierType state, core::Node* focus);
  // Forgets the prefix and stops a running search (another key, a click).
  void Reset();
  bool Searching() const { return idle_.Pending(); }

 private:
  void RunSlice();
  bool Matches(core::Node* node);

  core::NodeStore& store_;
  TextSource text_;
  FoundHandler found_;
  std::string typed_;   // the prefix as typed (UTF-8)
  std::string folded_;  // typed_ case-folded
  int64_t last_key_ms_ = 0;
  // The running search: the next row to compare, rows left to compare, and the epoch they are
  // valid in.
  core::Node* next_ = nullptr;
  int64_t remaining_ = 0;
  uint64_t epoch_ = 0;
  base::MainLoopIdle idle_;
};

}  // namespace widgets
