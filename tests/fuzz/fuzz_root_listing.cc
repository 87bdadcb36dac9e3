// The root's listing on any text, loaded from a file: listed by two to seven ranges at once, and
// listed while the file is read a byte at a time, it gives what the one listing of the whole text
// gives: outcome, children, error and its message, with progress that never goes back. And what
// a load shows, every node of the tree expands, the statistics count and every converted form of
// the whole document writes, a line per document in minified JSON, as many as the statistics
// count: one for a container the root lists and else one per row of the root.
//
// Those loads read a file at rest. Read while its writer may be at work, the same file loads as
// the text up to its unfinished tail (core/unfinished_json.h) loads at rest, and that text shows,
// expands, counts and converts as above; a text whose writer has finished nothing fails at rest,
// and the reload check, which walks its first document alone, says so too.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/main_loop.h"
#include "base/ordered_dictionary.h"
#include "core/byte_by_byte_provider.h"
#include "core/csv_writer.h"
#include "core/format_registry.h"
#include "core/file_part.h"
#include "core/format_test_util.h"
#include "core/json_info_thread.h"
#include "core/json_provider.h"
#include "core/text_writer.h"
#include "core/tree_control.h"
#include "core/view.h"

namespace {

using core::testing::ByteByByteProvider;

// Past this size an input is skipped: a run must stay short.
constexpr size_t kMaxInput = 64 << 10;
// Following the whole read a byte at a time costs about a front per byte of an entry.
constexpr size_t kMaxFollowedInput = 2 << 10;
// The fronts handed before ranges list the rest: enough for a first short document to end, so
// that the rest is listed as documents.
constexpr uint64_t kFrontsBeforeRanges = 64;
constexpr unsigned kMaxRanges = 7;
// The nodes of one loaded text that the check expands at most.
constexpr size_t kMaxExpandedNodes = 4096;

struct Child {
  uint64_t name_pos;
  uint32_t name_len;
  bool has_name;
  uint64_t value_pos;
  int64_t value_len;
  bool has_children;
  bool operator==(const Child&) const = default;
};

struct Outcome {
  bool ok;
  std::vector<Child> children;
  std::vector<core::TVViewErrorType> errors;
  std::string message;
  bool operator==(const Outcome&) const = default;
};

// The statistics of every load are left out: a thread each, which would cost more than the
// listing of a small text.
class ListingOnly : public ByteByByteProvider {
 public:
  // `fronts` fronts handed during the read, then the root listed by `ranges` ranges whatever its
  // size (0: the one listing).
  ListingOnly(uint64_t fronts, unsigned ranges) : ByteByByteProvider(fronts) {
    if (ranges > 0) {
      SetParallelListingMinimum(1);
      SetListingRanges(ranges);
    }
  }
  void StartMoreInfo() override {}
  void RunMoreInfo() override {}
};

// A view that keeps its own provider, with what its loads report.
class Lister {
 public:
  Lister(uint64_t fronts, unsigned ranges) {
    core::FormatClassRegistry::Entry(core::TVFormat::vfJSON).Provider = [=] {
      return std::make_unique<ListingOnly>(fronts, ranges);
    };
    view_.Init(core::TVFormat::vfJSON);
    view_.OnError = [this](core::TVView*, core::TVViewErrorType kind) { errors_.push_back(kind); };
    view_.OnScanProgress = [this](core::TVView*, double at) { progress_.push_back(at); };
  }

  Outcome List(const std::string& path) {
    view_.Close();
    errors_.clear();
    progress_.clear();
    Outcome outcome;
    outcome.ok = view_.LoadFromFile(path);
    for (core::Node* c = view_.Viewer()->Store().Root()->FirstChild(); c; c = c->NextSibling()) {
      const core::TVNodeData& d = c->Data();
      outcome.children.push_back({d.NamePos, d.NameLen, d.HasName != 0, d.ValuePos, d.ValueLen,
                                  c->HasChildren()});
    }
    outcome.errors = errors_;
    outcome.message = view_.Provider()->LastLoadError();
    if (!std::is_sorted(progress_.begin(), progress_.end())) __builtin_trap();
    return outcome;
  }

  // After a List that loaded: the documents the tree shows, down to every node, are those the
  // statistics count and the converted forms write, each without a failure.
  void CheckConverted() {
    auto* provider = static_cast<core::TVJSONProvider*>(view_.Provider());
    const base::DocumentBufferPtr data = provider->Data();
    if (!data) return;  // a failed load closed the document
    core::Node* root = view_.Viewer()->Store().Root();
    base::OrderedDictionary keys;
    core::JSONInfoCounters counters;
    const core::JSONInfoResult walk =
        core::WalkJsonInfo(*data, keys, counters, nullptr, provider->TopLevel());
    if (walk.Outcome != core::JSONInfoOutcome::kDone) __builtin_trap();
    std::string minified;
    for (core::TVFormat format : {core::TVFormat::vfJSON, core::TVFormat::vfXML}) {
      for (core::TVTextFormat layout :
           {core::TVTextFormat::vtfMinified, core::TVTextFormat::vtfFormatted}) {
        core::TTextWriter writer;
        if (!provider->Export(writer, root, format, layout, true).Result.ok()) __builtin_trap();
        if (format == core::TVFormat::vfJSON && layout == core::TVTextFormat::vtfMinified) {
          minified = writer.TakeText();
        }
      }
    }
    // The CSV columns are the walk's key paths: these loads leave the provider's own statistics
    // thread out.
    const core::TopLevelSpan span = provider->TopLevel();
    const size_t begin = std::min(span.Begin, data->size());
    const std::string_view shown =
        data->view().substr(begin, std::min(span.End, data->size()) - begin);
    core::TTextWriter csv;
    if (!core::WriteCsv(csv, "", keys, shown).ok()) __builtin_trap();
    const int64_t lines =
        minified.empty() ? 0 : std::count(minified.begin(), minified.end(), '\n') + 1;
    if (lines != counters.DocumentCount) __builtin_trap();
    if (counters.DocumentCount != 1 && counters.DocumentCount != root->ChildCount()) {
      __builtin_trap();
    }
    ExpandEverything(provider, root);
  }

  // Every node that shows an expand button lists its children to the end (as many nodes as a run
  // can afford).
  static void ExpandEverything(core::TVJSONProvider* provider, core::Node* root) {
    std::vector<core::Node*> pending = {root};
    for (size_t budget = kMaxExpandedNodes; !pending.empty() && budget > 0; --budget) {
      core::Node* node = pending.back();
      pending.pop_back();
      if (!node->IsRoot() && node->HasChildren() && node->ChildCount() == 0 &&
          !provider->InitChildren(node)) {
        __builtin_trap();
      }
      for (core::Node* c = node->FirstChild(); c; c = c->NextSibling()) pending.push_back(c);
    }
  }

 private:
  int parent_ = 0;
  core::TVView view_{&parent_};
  std::vector<core::TVViewErrorType> errors_;
  std::vector<double> progress_;
};

// Writes `size` bytes of `data` to `path`, dated now (its writer may be at work) or an hour back.
void WriteFile(const std::string& path, const uint8_t* data, size_t size, bool at_work) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  if (!at_work) times[0].tv_sec -= 3600;
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
}

struct Setup {
  Setup() {
    base::MarkMainThread();
    core::testing::RegisterHeadlessJson();
    // libFuzzer may end the process without destructors: the file lives only during a run.
    path = (std::filesystem::temp_directory_path() /
            ("fuzz_root_listing_" + std::to_string(::getpid()) + ".json"))
               .string();
    whole = std::make_unique<Lister>(0, 0);
    followed = std::make_unique<Lister>(UINT64_MAX, 0);
    for (unsigned count = 2; count <= kMaxRanges; ++count) {
      ranged[count] = std::make_unique<Lister>(0, count);
      followed_ranged[count] = std::make_unique<Lister>(kFrontsBeforeRanges, count);
    }
  }

  std::string path;
  std::unique_ptr<Lister> whole;
  std::unique_ptr<Lister> followed;
  // By count of ranges: every count cuts the same text elsewhere.
  std::array<std::unique_ptr<Lister>, kMaxRanges + 1> ranged;
  std::array<std::unique_ptr<Lister>, kMaxRanges + 1> followed_ranged;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static Setup setup;
  WriteFile(setup.path, data, size, /*at_work=*/false);
  const Outcome whole = setup.whole->List(setup.path);
  setup.whole->CheckConverted();
  // Read while its writer may be at work: the text up to its unfinished tail, as that loads at
  // rest.
  WriteFile(setup.path, data, size, /*at_work=*/true);
  core::FilePart part;
  if (!core::ReadFilePart(setup.path, {}, &part).ok()) std::abort();
  if (part.nothing_finished && whole.ok) __builtin_trap();
  // The reload check's walk of the first document alone tells the same.
  if (core::FileShowsNothing(setup.path) != part.nothing_finished) __builtin_trap();
  // Also when it looks at a front too short for the first document and reads on.
  if (core::FileShowsNothing(setup.path, 4) != part.nothing_finished) __builtin_trap();
  const size_t kept = static_cast<size_t>(part.mark_length) + part.text->size();
  WriteFile(setup.path, data, size, /*at_work=*/true);
  const Outcome at_work = setup.whole->List(setup.path);
  if (kept < size) {
    setup.whole->CheckConverted();
    WriteFile(setup.path, data, kept, /*at_work=*/false);
    if (!at_work.ok || !(setup.whole->List(setup.path) == at_work)) __builtin_trap();
  } else if (!(at_work == whole)) {
    __builtin_trap();
  }
  WriteFile(setup.path, data, size, /*at_work=*/false);
  // A thread a range: one count each way per input, which its length picks, so that the cuts
  // move through the text as inputs grow.
  if (!(setup.ranged[2 + size % (kMaxRanges - 1)]->List(setup.path) == whole)) __builtin_trap();
  const unsigned count = 2 + (size / (kMaxRanges - 1)) % (kMaxRanges - 1);
  if (!(setup.followed_ranged[count]->List(setup.path) == whole)) __builtin_trap();
  if (size <= kMaxFollowedInput && !(setup.followed->List(setup.path) == whole)) __builtin_trap();
  std::remove(setup.path.c_str());
  return 0;
}
