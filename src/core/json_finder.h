// The finder registered for vfJSON documents: the search thread of string_finder.h plus the JSON
// path mode.
//
// With vsfoPath in the options the pattern is a path expression (json_path.h) and the hits are
// the offsets of the values it selects, ascending and each once; vsfoPath takes precedence over
// vsfoRegex. A path that does not compile sets Error() and finds nothing. Path hits are batched
// like plain hits (the first at once, then at most one batch per interval), with Progress() the
// offset of the last hit over the text's length. Without vsfoPath it searches like
// TVStringFinder. Everything else (report order, termination, cap, threads) is as there.
#pragma once

#include <memory>
#include <string>

#include "core/string_finder.h"

namespace core {

class TVJSONFinder : public TVStringFinder {
 public:
  // As TVStringFinder::Create; the vfJSON entry of the finder registry.
  static std::shared_ptr<TVStringFinder> Create(std::shared_ptr<base::ThreadSink> sink,
                                                base::DocumentBufferPtr text, std::string pattern,
                                                FoundEvent on_found, TerminateEvent on_terminate,
                                                int64_t start_pos, TVStringFinderOptions options,
                                                int32_t interval);

 protected:
  using TVStringFinder::TVStringFinder;
  void DoFind() override;

 private:
  void FindPath();
};

}  // namespace core
