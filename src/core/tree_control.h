// What the view controller and the provider need of the tree control that shows a document.
//
// The real control is a GTK widget in core/tree; the headless core only sees this interface, so
// loading, scanning and searching are tested without a display. The control owns the node store
// the provider fills; it never owns document bytes.
#pragma once

#include "core/node_store.h"

namespace core {

class ITreeControl {
 public:
  virtual ~ITreeControl() = default;

  // The nodes of the shown document. Lives as long as the control.
  virtual NodeStore& Store() = 0;
  // Removes every node (the document is being closed or replaced).
  virtual void Clear() = 0;
  // Schedules a repaint (match highlights changed, a mode changed).
  virtual void Repaint() = 0;
};

}  // namespace core
