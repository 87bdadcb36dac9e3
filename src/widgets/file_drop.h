// Files and folders dropped onto a widget from a file manager.
//
// The widget becomes a drop target for "text/uri-list"; a drop delivers the local names of the
// dropped items, in the order given, to OnDropFiles. Items that are not local files (http
// addresses, other schemes) are left out; a drop with no local item delivers nothing. While
// accepting is off the widget refuses drops (the pointer shows that nothing can be dropped).
//
// Main thread only. The handler runs inside the exception-catching trampoline and may run nested
// loops (a load).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "widgets/signal.h"

namespace widgets {

class FileDropTarget {
 public:
  // Makes `widget` a drop target; the widget must outlive this object.
  explicit FileDropTarget(GtkWidget* widget);
  ~FileDropTarget();
  // Holds signal connections bound to `this`.
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

  void SetAccepting(bool accepting) { accepting_ = accepting; }
  bool Accepting() const { return accepting_; }

  // Delivers a drop of `uri_list` (the text of a text/uri-list selection) as a real drop would,
  // subject to Accepting. Returns whether OnDropFiles ran. For tests and for callers that receive
  // URI lists by other ways.
  bool Drop(const std::string& uri_list);

  std::function<void(const std::vector<std::string>& file_names)> OnDropFiles;

  // The local file names of a text/uri-list text: one URI per line (CR LF or LF), lines starting
  // with '#' are comments; file: URIs are decoded (percent escapes, "localhost" host) to names.
  static std::vector<std::string> FileNamesFromUriList(const std::string& uri_list);

 private:
  GtkWidget* widget_;
  bool accepting_ = true;
  SignalConnection motion_;
  SignalConnection received_;
};

}  // namespace widgets
