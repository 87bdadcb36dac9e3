// The view's search state: batches, the displayed count, navigation and stale searches, with a
// headless tree and both real and scripted search threads.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/main_loop.h"
#include "core/format_registry.h"
#include "core/format_test_util.h"
#include "core/headless_tree_control.h"
#include "core/json_finder.h"
#include "core/node_store.h"
#include "core/result_mapping.h"
#include "core/tick_log.h"
#include "core/view.h"
#include "main_loop_test_util.h"

namespace core {
namespace {

namespace fs = std::filesystem;

using test_util::RunLoopFor;
using test_util::RunLoopUntil;

// A search thread that delivers batches from a script: each step adds `hits` ascending offsets
// and reports them with the given progress.
struct ScriptStep {
  int hits;
  double progress;
};
std::vector<ScriptStep> g_script;

class ScriptedFinder : public testing::TestFinder<ScriptedFinder> {
 public:
  using TestFinder::TestFinder;

 protected:
  void DoFind() override {
    uint64_t offset = 0;
    for (const ScriptStep& step : g_script) {
      for (int i = 0; i < step.hits; ++i) {
        if (!AddHit(offset % TextSize(), false)) return;
        ++offset;
      }
      // The interval has passed on the shared fake clock: the batch goes out now.
      clock_advance_(1000);
      ReportIfDue(static_cast<uint64_t>(step.progress * static_cast<double>(TextSize())));
    }
    while (hold_.load() && !StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 public:
  static inline std::function<void(int64_t)> clock_advance_;
  // While set, the search stays running after its script (the displayed-count timer then ticks).
  static inline std::atomic<bool> hold_{false};
};

class ViewSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::MarkMainThread();
    folder_ = fs::temp_directory_path() / ("view_search_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    Register(&TVJSONFinder::Create);
    view_.OnUpdateFind = [this](TVView*, bool fake) { (fake ? fake_updates_ : updates_)++; };
  }
  void TearDown() override {
    view_.Close();
    RunLoopFor(std::chrono::milliseconds(0));
    fs::remove_all(folder_);
    FormatClassRegistry::Clear(TVFormat::vfJSON);
  }
  void Register(StringFinderClass finder) { testing::RegisterHeadlessJson(finder); }
  void Load(const std::string& text) {
    fs::path path = folder_ / "doc.json";
    std::ofstream(path, std::ios::binary) << text;
    view_.Close();
    ASSERT_TRUE(view_.LoadFromFile(path.string()));
  }
  // Searches run the scripted finder, on `clock`, over one string of 4000 bytes.
  void UseScriptedFinder(base::ScopedFakeClock& clock) {
    ScriptedFinder::clock_advance_ = [&clock](int64_t ms) { clock.AdvanceMs(ms); };
    Register(&ScriptedFinder::Create);
    Load("[\"" + std::string(4000, 'x') + "\"]");
  }
  void FindAndWait(const std::string& value, TVStringFinderOptions options = 0) {
    view_.Find(value, options);
    ASSERT_TRUE(RunLoopUntil([&] { return !view_.FindRunning(); }));
  }
  std::string ResultNodeValue() {
    Node* node = view_.ResultNode();
    return node ? std::string(node->Data().Value(*view_.Provider()->Data())) : "<none>";
  }

  int parent_ = 0;
  TVView view_{&parent_};
  fs::path folder_;
  int updates_ = 0;
  int fake_updates_ = 0;
};

TEST_F(ViewSearchTest, FirstBatchSelectsMatchZeroAndNavigationWraps) {
  Load(R"({"a":{"x":"hit one"},"b":[1,"hit two",{"c":"hit three"}]})");
  FindAndWait("hit");
  ASSERT_EQ(view_.FindCount(), 3);
  // The first match became current while the search ran, expanding the way to it.
  EXPECT_EQ(view_.FindResultIndex(), 0);
  EXPECT_EQ(ResultNodeValue(), "\"hit one\"");
  view_.FindNext();
  EXPECT_EQ(ResultNodeValue(), "\"hit two\"");
  view_.FindNext();
  EXPECT_EQ(ResultNodeValue(), "\"hit three\"");
  view_.FindNext();  // past the last: back to the first
  EXPECT_EQ(view_.FindResultIndex(), 0);
  view_.FindPrev();  // before the first: the last
  EXPECT_EQ(view_.FindResultIndex(), 2);
  EXPECT_EQ(view_.HitInNode(), 0);
  // The "Find" record names the options and the count.
  EXPECT_NE(TickLogText().find(R"({"Task":"Find","Time":)"), std::string::npos);
  EXPECT_NE(TickLogText().find(R"("Options":"","Count":3})"), std::string::npos);
}

// Collapsing frees the children of the node collapsed two collapses earlier. The current match
// stays marked while its own branch is kept, goes while its parent's children are freed, and comes
// back once they are listed again.
TEST_F(ViewSearchTest, CurrentMatchSurvivesFreedChildrenElsewhere) {
  Load(R"({"a":{"x":"hit one"},"p":[1],"q":[2],"r":[3]})");
  FindAndWait("hit");
  ASSERT_EQ(ResultNodeValue(), "\"hit one\"");
  ITreeControl* tree = view_.Viewer();
  NodeStore& store = tree->Store();
  Node* root = store.Root();
  auto collapse_after_expanding = [&](uint32_t index) {
    Node* node = root->Child(index);
    ASSERT_TRUE(tree->ExpandNode(node));
    store.Collapse(node);
  };
  const uint64_t epoch = store.Epoch();
  for (uint32_t index : {1u, 2u, 3u}) collapse_after_expanding(index);  // frees p's children
  ASSERT_NE(store.Epoch(), epoch);
  EXPECT_EQ(ResultNodeValue(), "\"hit one\"");

  store.Collapse(root->Child(0));
  for (uint32_t index : {1u, 2u}) collapse_after_expanding(index);  // frees a's children
  EXPECT_EQ(ResultNodeValue(), "<none>");
  ASSERT_TRUE(tree->ExpandNode(root->Child(0)));
  EXPECT_EQ(ResultNodeValue(), "\"hit one\"");
}

TEST_F(ViewSearchTest, HitsInsideOneNodeAreCountedBeforeTheCurrentOne) {
  Load(R"({"k":"aaXaaXaaX","m":"X"})");
  FindAndWait("X", vsfoCaseSensitive);
  ASSERT_EQ(view_.FindCount(), 4);
  view_.GoToFindResult(2);
  EXPECT_EQ(ResultNodeValue(), "\"aaXaaXaaX\"");
  EXPECT_EQ(view_.HitInNode(), 2);
  view_.GoToFindResult(3);
  EXPECT_EQ(ResultNodeValue(), "\"X\"");
  EXPECT_EQ(view_.HitInNode(), 0);
}

TEST_F(ViewSearchTest, EmptyTextAndNoDocument) {
  view_.Find("x", 0);  // no provider yet: nothing happens
  EXPECT_FALSE(view_.FindRunning());
  EXPECT_EQ(updates_, 0);
  Load("[1,2,3]");
  FindAndWait("2");
  EXPECT_EQ(view_.FindCount(), 1);
  updates_ = 0;
  view_.Find("", 0);
  EXPECT_EQ(view_.FindCount(), 0);
  EXPECT_EQ(view_.FindResultIndex(), -1);
  EXPECT_EQ(updates_, 1);
  view_.FindNext();  // no match: only the index moves
  EXPECT_EQ(view_.FindResultIndex(), 0);
  EXPECT_EQ(view_.ResultNode(), nullptr);
}

// A document of one scalar is searched like any other: a match selects its one row. In an empty
// object or array a match has no row to select, and nothing breaks.
TEST_F(ViewSearchTest, ScalarAndEmptyDocuments) {
  struct Case {
    const char* text;
    const char* find;
    int64_t count;
    const char* node;
  };
  const Case cases[] = {
      {"\"hello\"", "ell", 1, "\"hello\""},
      {"42", "2", 1, "42"},
      {"1\n22\n", "2", 2, "22"},
      {"[ ]", "[", 1, "<none>"},
      {"{}", "x", 0, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Load(c.text);
    FindAndWait(c.find);
    EXPECT_EQ(view_.FindCount(), c.count);
    EXPECT_EQ(ResultNodeValue(), c.node);
    view_.FindNext();
    EXPECT_EQ(ResultNodeValue(), c.node);
  }
}

TEST_F(ViewSearchTest, NothingFoundAndInvalidPattern) {
  Load("[1,2,3]");
  FindAndWait("zzz");
  EXPECT_EQ(view_.FindCount(), 0);
  EXPECT_FALSE(view_.InvalidFind());
  FindAndWait("(", vsfoRegex);
  EXPECT_TRUE(view_.InvalidFind());
  EXPECT_EQ(view_.FindCount(), 0);
}

TEST_F(ViewSearchTest, ANewSearchIgnoresTheOldOnesLateBatches) {
  std::string text = "[";
  for (int i = 0; i < 200000; ++i) text += "\"abc\",";
  text += "\"abc\"]";
  Load(text);
  view_.Find("abc", 0);
  view_.Find("zzz", 0);  // the first search is still running
  ASSERT_TRUE(RunLoopUntil([&] { return !view_.FindRunning(); }));
  // Give the first thread every chance to deliver late.
  RunLoopFor(std::chrono::seconds(1));
  EXPECT_EQ(view_.FindCount(), 0);
  EXPECT_EQ(view_.FindValue(), "zzz");
}

TEST_F(ViewSearchTest, StopFindAndCloseDetachTheRunningSearch) {
  std::string text(20 << 20, 'a');
  text.front() = '[';
  text.back() = ']';
  Load("[\"" + text + "\"]");
  view_.Find("aa", 0);
  view_.StopFind();
  EXPECT_FALSE(view_.FindRunning());
  EXPECT_EQ(view_.FindCount(), 0);
  RunLoopFor(std::chrono::seconds(1));
  EXPECT_EQ(view_.FindCount(), 0);
}

TEST_F(ViewSearchTest, BatchTable) {
  base::ScopedFakeClock clock(0);
  UseScriptedFinder(clock);
  struct Case {
    std::vector<ScriptStep> script;
    size_t reserved_at_least;  // the first batch sizes the results from its progress
    int64_t fake_step;         // after the last scripted batch
    bool timer_on;             // after the last scripted batch
  };
  const Case cases[] = {
      {{{500, 0.25}}, 2000, 5, true},
      {{{50, 0.0005}}, 50000, 0, false},  // progress counts as at least 0.001
      {{{99, 0.5}}, 198, 0, false},       // fewer than 100 hits: no fake counting
      {{{300, 0.1}, {300, 0.2}}, 3000, 3, true},
  };
  for (const Case& c : cases) {
    g_script = c.script;
    bool last_timer = false;
    size_t reserved = 0;
    view_.OnUpdateFind = [&](TVView* view, bool) {
      if (view->FindRunning() && view->FindCount() > 0) {
        if (reserved == 0) reserved = view->Results().capacity();
        // The final report (progress 1) turns the timer off; look at the scripted batches.
        if (view->FindProgress() < 1) last_timer = view->FindTimerEnabled();
      }
    };
    view_.Find("x", 0);
    ASSERT_TRUE(RunLoopUntil([&] { return !view_.FindRunning(); }));
    int64_t total = 0;
    for (const ScriptStep& s : c.script) total += s.hits;
    EXPECT_EQ(view_.FindCount(), total);
    EXPECT_GE(reserved, c.reserved_at_least);
    EXPECT_EQ(last_timer, c.timer_on);
    EXPECT_EQ(view_.FindResultIndex(), 0);  // the first batch selected match 0
    EXPECT_FALSE(view_.FindTimerEnabled());  // the end stops the timer
  }
}

TEST_F(ViewSearchTest, TimerTicksAdvanceOnlyTheDisplayedCount) {
  base::ScopedFakeClock clock(0);
  UseScriptedFinder(clock);
  g_script = {{500, 0.25}};
  int64_t fake_after_tick = -1;
  int64_t count_after_tick = -1;
  view_.OnUpdateFind = [&](TVView* view, bool fake) {
    if (!fake && view->FindRunning() && view->FindCount() == 500 && fake_after_tick < 0) {
      view->FindTimerTick();
      fake_after_tick = view->FindFakeCount();
      count_after_tick = view->FindCount();
    }
  };
  view_.Find("x", 0);
  ASSERT_TRUE(RunLoopUntil([&] { return !view_.FindRunning(); }));
  EXPECT_EQ(fake_after_tick, 505);
  EXPECT_EQ(count_after_tick, 500);
}

// The displayed-count timer runs its tick through the guarded path: a handler that throws is
// reported and the timer keeps ticking, instead of the exception ending the process in GLib.
TEST_F(ViewSearchTest, ThrowingUpdateInTheTimerTickIsReported) {
  base::ScopedFakeClock clock(0);
  UseScriptedFinder(clock);
  g_script = {{500, 0.25}};
  int errors = 0;
  base::SetCallbackErrorHandler([&](const char*) { ++errors; });
  view_.OnUpdateFind = [&](TVView*, bool fake) {
    if (fake) {
      ++fake_updates_;
      throw std::runtime_error("update failed");
    }
  };
  ScriptedFinder::hold_ = true;
  view_.Find("x", 0);
  const bool ticked = RunLoopUntil([&] { return fake_updates_ >= 3; });
  ScriptedFinder::hold_ = false;
  ASSERT_TRUE(RunLoopUntil([&] { return !view_.FindRunning(); }));
  base::SetCallbackErrorHandler(nullptr);
  EXPECT_TRUE(ticked);
  EXPECT_GE(errors, 3);
}

// Loads `text` into `view` the way a user opens a file; the file is gone again afterwards.
bool LoadThroughFile(TVView& view, const std::string& text) {
  const fs::path path =
      fs::temp_directory_path() / ("mapping_" + std::to_string(::getpid()) + ".json");
  std::ofstream(path, std::ios::binary) << text;
  const bool loaded = view.LoadFromFile(path.string());
  fs::remove(path);
  return loaded;
}

// The mapping from offsets to nodes agrees with a plain walk over every node's span.
TEST(ResultMapping, NodeAtOffsetMatchesANaiveWalk) {
  const char* docs[] = {
      R"({"a":{"b":[1,22,{"c":"x"}],"d":"yy"},"e":[[],[3]],"f":null})",
      "[{\"k\":1}, [2, [3, [4]]], \"s\" ,5]",
      "{\"a\":1}\n{\"b\":[2,3]}\n[4]\n",
  };
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    int host = 0;
    TVView view(&host);
    testing::RegisterHeadlessJson();
    ASSERT_TRUE(LoadThroughFile(view, doc));
    ITreeControl* control = view.Viewer();
    NodeStore& store = control->Store();
    auto expand = [control](Node* n) { return control->ExpandNode(n); };
    // Expand everything, then find for every offset the deepest node whose span holds it.
    for (Node* n = store.FirstVisible(); n; n = store.NextVisible(n)) {
      if (n->HasChildren()) expand(n);
    }
    const size_t length = std::strlen(doc);
    for (uint64_t offset = 0; offset < length; ++offset) {
      Node* expected = nullptr;
      for (Node* n = store.FirstVisible(); n; n = store.NextVisible(n)) {
        const TVNodeData& d = n->Data();
        uint64_t start = d.HasName ? d.NamePos : d.ValuePos;
        uint64_t end = d.ValuePos + d.ValueLen;
        if (offset >= start && offset < end) {
          // Inside a container's children area the deepest child wins; at the name or the
          // opening bracket the container itself.
          expected = n;
          if (n->HasChildren() && offset > d.ValuePos &&
              !(d.HasName && offset < d.NamePos + d.NameLen)) {
            continue;
          }
          break;
        }
      }
      Node* got = NodeAtOffset(store, offset, expand);
      // Inside a container but outside all its children (commas, blanks, the closing bracket)
      // the walk gives the next child or nothing; compare only where a leaf or name holds it.
      if (got && expected && !expected->HasChildren()) {
        EXPECT_EQ(got, expected) << "offset " << offset;
      } else if (expected && !expected->HasChildren()) {
        ADD_FAILURE() << "no node at offset " << offset;
      }
    }
    FormatClassRegistry::Clear(TVFormat::vfJSON);
  }
}

TEST(ResultMapping, HitsBeforeAndAfterInsideOneNode) {
  int host = 0;
  TVView view(&host);
  testing::RegisterHeadlessJson();
  // The scalar value "ab...bc" spans offsets 8 to 20.
  ASSERT_TRUE(LoadThroughFile(view, R"({"key":"abcdefghijk","z":"0123456789"})"));
  ITreeControl* control = view.Viewer();
  auto expand = [control](Node* n) { return control->ExpandNode(n); };
  TVStringFinderResults results = {10, 12, 30};
  int64_t before = -1, after = -1;
  Node* node = ResultToNode(control->Store(), 1, results, before, after, expand);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  node = ResultToNode(control->Store(), 0, results, before, after, expand);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 1);
  FormatClassRegistry::Clear(TVFormat::vfJSON);
}

// A tree control whose expansion runs `during_expand` first, the way the GTK tree lets pending
// events run (keys, search batches) while it expands.
class ReentrantTreeControl : public HeadlessTreeControl {
 public:
  static inline std::function<void()> during_expand;
  bool ExpandNode(Node* node) override {
    if (std::function<void()> hook = std::exchange(during_expand, nullptr)) {
      const uint64_t epoch = Store().Epoch();
      hook();
      // As the tree does: a node whose place went away meanwhile is not expanded.
      if (Store().Epoch() != epoch) return false;
    }
    return HeadlessTreeControl::ExpandNode(node);
  }
};

// What a key pressed during the walk to a match can do: start another search (the results the
// walk began with are gone), or step to the next match (the step that began the walk is
// overtaken). The walk then gives up, and the counter, the current node and the hit count agree.
TEST_F(ViewSearchTest, NestedLoopDuringTheWalkToAMatch) {
  FormatClassRegistry::Entry(TVFormat::vfJSON).TreeControl = [](void*) {
    return std::unique_ptr<ITreeControl>(std::make_unique<ReentrantTreeControl>());
  };
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += R"({"id":)" + std::to_string(i) + R"(,"k":"abc","z":{"q":"abc"}})" + "\n";
  struct Case {
    const char* name;
    std::function<void()> nested;
    int64_t index;      // the current match afterwards; -1 for none
    const char* value;  // the current node's value afterwards
  };
  const Case cases[] = {
      {"a new search", [this] { view_.Find("zzz", 0); }, -1, "<none>"},
      {"the search cleared", [this] { view_.Find("", 0); }, -1, "<none>"},
      {"the next match", [this] { view_.FindNext(); }, 3, "\"abc\""},
      {"the document closed", [this] { view_.Close(); }, -1, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(text);
    FindAndWait("abc");
    ASSERT_EQ(view_.FindCount(), 400);
    // Match 2 lies in the second document, which is still collapsed: the walk expands it.
    ReentrantTreeControl::during_expand = [&] {
      c.nested();
      if (view_.FindValue() == "zzz") {
        ASSERT_TRUE(RunLoopUntil([&] { return !view_.FindRunning(); }));
      }
    };
    view_.GoToFindResult(2);
    ReentrantTreeControl::during_expand = nullptr;
    EXPECT_EQ(view_.FindResultIndex(), c.index);
    EXPECT_EQ(ResultNodeValue(), c.value);
    if (c.index >= 0) {
      Node* node = view_.ResultNode();
      ASSERT_NE(node, nullptr);
      // The selection is the current match's node, and the hit count is that match's.
      EXPECT_EQ(view_.Results()[static_cast<size_t>(c.index)], node->Data().ValuePos + 1);
      EXPECT_EQ(view_.HitInNode(), 0);
    }
  }
}

}  // namespace
}  // namespace core
