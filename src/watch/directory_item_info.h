// A change in a watched folder, as the folder monitor hands it to its owner on the main thread.
#pragma once

#include <string>

namespace watch {

// The monitor produces only daNew, daRemoved and daModified; the renaming kinds exist for
// consumers that share the type with other change sources (a rename arrives as daRemoved for the
// old path and daNew for the new one).
enum class TDirectoryAction { daNone, daNew, daRemoved, daModified, daRenamedOld, daRenamedNew };

// Passed by value: the owner keeps no reference into the monitor.
struct TDirectoryItemInfo {
  std::string FileName;  // full path of the changed file or folder, as the watcher reported it
  TDirectoryAction Action = TDirectoryAction::daNone;
};

}  // namespace watch
