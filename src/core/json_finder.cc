// TVJSONFinder: the path search on the search thread.
#include "core/json_finder.h"

#include <utility>

#include "core/json_path.h"

namespace core {

std::shared_ptr<TVStringFinder> TVJSONFinder::Create(
    std::shared_ptr<base::ThreadSink> sink, base::DocumentBufferPtr text, std::string pattern,
    FoundEvent on_found, TerminateEvent on_terminate, int64_t start_pos,
    TVStringFinderOptions options, int32_t interval) {
  return Launch(std::shared_ptr<TVStringFinder>(
      new TVJSONFinder(std::move(sink), std::move(text), std::move(pattern), std::move(on_found),
                       std::move(on_terminate), start_pos, options, interval)));
}

void TVJSONFinder::DoFind() {
  // vsfoPath is tested first, so it overrides vsfoRegex; otherwise the inherited plain or regex
  // search runs.
  if (Options() & vsfoPath)
    FindPath();
  else
    TVStringFinder::DoFind();
}

void TVJSONFinder::FindPath() {
  TVJSONPath path;
  // A true answer from Compile means the pattern failed: the run sets Error() and finds nothing.
  if (path.Compile(Pattern())) {
    SetError();
    return;
  }
  bool first = true;
  // `first` is true for the first hit alone, so it is reported at once and later hits are batched;
  // a false from AddHit ends the walk.
  path.OnMatch = [this, &first](uint64_t offset) {
    bool go_on = AddHit(offset, first);
    first = false;
    return go_on;
  };
  // Lets the path walk end early once the thread is asked to stop.
  path.ShouldStop = [this] { return StopRequested(); };
  path.Run(TextData());
}

}  // namespace core
