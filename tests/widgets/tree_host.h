// A stand-in document for the tree widget tests, and a plain window that shows it (the tests use
// it until the main window exists; tree_host_main.cc shows it as a program).
//
// HostTree names each node after its index path ("Node 3.1.4") and creates children lazily in
// DoExpanding, like the provider will: a node has `children_per_node` children below `max_depth`,
// and top-level node i has children only when i is even. Hooks can be vetoed, can run a nested
// loop, and are counted.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "widgets/form.h"
#include "widgets/virtual_tree.h"

namespace widgets_test {

class HostTree : public widgets::VirtualTree {
 public:
  struct Options {
    uint32_t top_level = 100;
    uint32_t children_per_node = 3;
    int max_depth = 3;
    // Extra text after the name of every node (long rows for horizontal scrolling).
    std::string suffix;
    // When set, names every node from its dotted path ("3.1") instead.
    std::function<std::string(const std::string& dotted)> text;
  };
  explicit HostTree(const Options& options);

  // Text of a node: "Node " + index path joined by dots + suffix, or Options::text of the path.
  std::string TextOf(const core::Node* node) const;
  // The node at a dotted path such as "3.1" (nullptr when absent).
  core::Node* At(const std::string& dotted);
  // The focused node's dotted path, "" for none.
  std::string FocusedPath();

  // Hook bookkeeping for tests.
  int expanding_calls = 0;
  int collapsing_calls = 0;
  int popup_calls = 0;
  core::Node* popup_node = nullptr;
  std::vector<std::string> focus_trace;
  std::set<std::string> veto_expand;    // dotted paths whose expansion is refused
  std::set<std::string> veto_collapse;  // dotted paths whose collapse is refused
  std::set<guint> withheld_keys;        // keys the key filter withholds
  // Runs inside DoExpanding before the children are made (a nested loop, a Clear, ...).
  std::function<void(core::Node*)> during_expanding;

 protected:
  bool DoExpanding(core::Node* node) override;
  bool DoCollapsing(core::Node* node) override;
  void DoFocusChanged(core::Node* node) override;
  std::string DoGetText(core::Node* node) override { return TextOf(node); }
  std::string DoGetTooltip(core::Node* node, size_t max_bytes) override;
  bool DoKeyAction(guint keyval, GdkModifierType state) override;
  void DoPopup(core::Node* node, guint button, guint32 time) override;

 private:
  std::string Dotted(const core::Node* node) const;
  Options options_;
};

// A plain window holding one HostTree, shown at a fixed place and size.
class TreeHostWindow {
 public:
  explicit TreeHostWindow(const HostTree::Options& options, int width = 600, int height = 400);
  HostTree& tree() { return *tree_; }
  widgets::Form& form() { return *form_; }

 private:
  std::unique_ptr<widgets::Form> form_;
  std::unique_ptr<HostTree> tree_;
};

// Saves a screenshot of the whole screen as DIR/NAME.png when VIEWER_SCREENSHOT_DIR is set
// (for a person to look at); does nothing otherwise.
void MaybeScreenshot(const std::string& name);

}  // namespace widgets_test
