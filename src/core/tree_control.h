// What the view controller and the provider need of the tree control that shows a document.
//
// The real control is a GTK widget in tree/; the headless core only sees this interface, so
// loading, scanning and searching are tested without a display. The control owns the node store
// the provider fills; it never owns document bytes.
#pragma once

#include "core/node_store.h"

namespace core {

class TVProvider;
class TVView;

class ITreeControl {
 public:
  virtual ~ITreeControl() = default;

  // The nodes of the shown document. Lives as long as the control.
  virtual NodeStore& Store() = 0;
  // Removes every node (the document is being closed or replaced).
  virtual void Clear() = 0;
  // Schedules a repaint (match highlights changed, a mode changed).
  virtual void Repaint() = 0;

  // Wires the control to the view that owns it and to that view's provider (neither owned); the
  // view calls it right after creating both. A control without a display needs neither.
  virtual void SetView(TVView* /*view*/, TVProvider* /*provider*/) {}
  // Makes the node of the current search match focused, selected and scrolled into view; nullptr
  // does nothing. A control without a display has nothing to show.
  virtual void SelectNode(Node* /*node*/) {}
  // Drops what the control keeps of the current search for painting it (the compiled pattern,
  // the match's node); the view calls it when a search stops or a new one starts.
  virtual void FreeFindRegex() {}
  // Expands `node` as the user would, through the control's expansion hooks (which scan its
  // children); returns whether it is expanded now. Used to walk to a search match.
  virtual bool ExpandNode(Node* node) = 0;
};

}  // namespace core
