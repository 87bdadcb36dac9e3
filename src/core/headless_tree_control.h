// A tree control without a display: the node store alone. Loads, scans and searches run against
// it in tests and benchmarks exactly as they run against the GTK tree.
#pragma once

#include "core/tree_control.h"

namespace core {

class HeadlessTreeControl : public ITreeControl {
 public:
  NodeStore& Store() override { return store_; }
  void Clear() override { store_.Clear(); }
  void Repaint() override {}

 private:
  NodeStore store_;
};

}  // namespace core
