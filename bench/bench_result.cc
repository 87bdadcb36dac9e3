// viewer-bench result FILE PATTERN : the step to a search match, as FindNext takes it. Loads the
// document, collects every hit of PATTERN (exact), then times ResultToNode for the last, the
// middle and the first hit, each walking down from the top level and expanding on the way.
#include <string>

#include "bench_common.h"
#include "core/json_provider.h"
#include "core/tree_control.h"
#include "core/result_mapping.h"
#include "core/substring_search.h"
#include "core/view.h"

BENCH_COMMAND(result, "result FILE PATTERN") {
  if (args.size() != 2) return 2;
  auto owned_view = bench::NewView();
  core::TVView& view = *owned_view;
  if (!view.LoadFromFile(args[0])) return 1;
  const base::DocumentBuffer& text = *view.Provider()->Data();
  core::SubstringSearcher searcher(args[1], true);
  core::TVStringFinderResults results;
  for (size_t at = searcher.Find(text.data(), text.size(), 0); at != core::SubstringSearcher::npos;
       at = searcher.Find(text.data(), text.size(), at + 1)) {
    results.push_back(at);
  }
  if (results.empty()) return 1;
  core::ITreeControl* tree = view.Viewer();
  auto expand = [tree](core::Node* node) { return tree->ExpandNode(node); };
  for (const auto& [label, index] :
       {std::pair<const char*, size_t>{"last", results.size() - 1}, {"middle", results.size() / 2},
        {"first", 0}}) {
    int64_t before = 0;
    int64_t after = 0;
    bench::Stopwatch clock;
    core::Node* node = core::ResultToNode(tree->Store(), index, results, before, after, expand);
    double seconds = clock.Seconds();
    bench::Report(std::string("result_") + label, static_cast<double>(text.size()), seconds,
                  {{"hits", std::to_string(results.size())},
                   {"found", node ? "true" : "false"},
                   {"ms", std::to_string(seconds * 1000)}});
  }
  return 0;
}
