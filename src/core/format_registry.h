// The plug-in point of the core: each document format registers how to build its provider, its
// tree control and its search thread under its TVFormat value. Only vfJSON is registered (at start-up, by the JSON
// module); entries are empty until then.
#pragma once

#include <functional>
#include <memory>

#include "core/string_finder.h"
#include "core/types.h"

namespace core {

class TVProvider;
class ITreeControl;

struct FormatClasses {
  std::function<std::unique_ptr<TVProvider>()> Provider;
  // `owner` is the window control that hosts the tree; opaque to the headless core.
  std::function<std::unique_ptr<ITreeControl>(void* owner)> TreeControl;
  StringFinderClass Finder = nullptr;
};

class FormatClassRegistry {
 public:
  // Main thread only, like every user of the registry.
  static FormatClasses& Entry(TVFormat format);
  static void Clear(TVFormat format) { Entry(format) = {}; }
};

}  // namespace core
