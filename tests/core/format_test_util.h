// What tests of the headless core register for a format: the JSON provider over the headless tree
// control, and search threads with a test's own behaviour, started through the same factory
// signature the registry holds, so they run exactly where a real finder would. Header-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/format_registry.h"
#include "core/headless_tree_control.h"
#include "core/json_provider.h"
#include "core/string_finder.h"

namespace core::testing {

// Registers the JSON provider, the headless tree control and `finder` (none by default) under
// vfJSON; the test clears the entry when done.
inline void RegisterHeadlessJson(StringFinderClass finder = nullptr) {
  FormatClassRegistry::Entry(TVFormat::vfJSON) = {
      [] { return std::make_unique<TVJSONProvider>(); },
      [](void*) { return std::make_unique<HeadlessTreeControl>(); }, finder};
}

// Base of a test finder `Derived`: overrides DoFind() where the test needs another search, and
// lowers the cap to `kCap` hits. Derived takes the constructors over with
// `using TestFinder::TestFinder;`.
template <class Derived, uint64_t kCap = TVStringFinder::kMaxResults>
class TestFinder : public TVStringFinder {
 public:
  // As TVStringFinder::Create, for Derived.
  static std::shared_ptr<TVStringFinder> Create(std::shared_ptr<base::ThreadSink> sink,
                                                base::DocumentBufferPtr text, std::string pattern,
                                                FoundEvent on_found, TerminateEvent on_terminate,
                                                int64_t start_pos, TVStringFinderOptions options,
                                                int32_t interval) {
    std::shared_ptr<Derived> finder(new Derived(std::move(sink), std::move(text),
                                                std::move(pattern), std::move(on_found),
                                                std::move(on_terminate), start_pos, options,
                                                interval));
    finder->SetMaxResults(kCap);
    return Launch(std::move(finder));
  }

  // Public only so that Create can build a Derived; tests go through Create.
  template <class... Args>
  explicit TestFinder(Args&&... args) : TVStringFinder(std::forward<Args>(args)...) {}
};

}  // namespace core::testing
