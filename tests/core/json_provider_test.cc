// Loading and lazy listing, driven through the view as a window drives it, with a headless tree.
#include "core/json_provider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "core/format_registry.h"
#include "core/format_test_util.h"
#include "core/tree_control.h"
#include "core/view.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// A child as the tests compare it: name (or "-" for none), value text, has-children mark.
struct Child {
  std::string name;
  std::string value;
  bool has_children;
  bool operator==(const Child&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Child& c) {
  return out << "{" << c.name << ", " << c.value << ", " << c.has_children << "}";
}

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterHeadlessJson();
    folder_ = fs::temp_directory_path() / ("provider_test_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    view_.OnError = [this](TVView*, TVViewErrorType kind) { errors_.push_back(kind); };
  }
  void TearDown() override {
    fs::remove_all(folder_);
    FormatClassRegistry::Clear(TVFormat::vfJSON);
  }

  std::string Write(const std::string& name, const std::string& text) {
    fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  NodeStore& Store() { return view_.Viewer()->Store(); }
  TVProvider& Provider() { return *view_.Provider(); }

  std::vector<Child> Children(Node* node) {
    std::vector<Child> out;
    const base::DocumentBuffer& data = *Provider().Data();
    for (Node* c = node->FirstChild(); c; c = c->NextSibling()) {
      out.push_back({c->Data().HasName ? std::string(c->Data().Name(data)) : "-",
                     std::string(c->Data().Value(data)), c->HasChildren()});
    }
    return out;
  }

  bool LoadText(const std::string& text) {
    view_.Close();
    return view_.LoadFromFile(Write("doc.json", text));
  }

  int parent_ = 0;
  TVView view_{&parent_};
  fs::path folder_;
  std::vector<TVViewErrorType> errors_;
};

TEST_F(ProviderTest, RootListingTable) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<Child> children;
  };
  const Case cases[] = {
      {R"({"a":1,"b":[1,2]})", true, {{"a", "1", false}, {"b", "[1,2]", true}}},
      {R"({a=1, 'b':2 "c":3})", true, {{"a", "1", false}, {"b", "2", false}, {"c", "3", false}}},
      {R"({"a":1   ,"b":{}})", true, {{"a", "1", false}, {"b", "{}", false}}},
      {R"({"":{"x":1}})", true, {{"", R"({"x":1})", true}}},
      {R"([1 2, "x",[ ] ,{"k":0}])", true,
       {{"-", "1", false}, {"-", "2", false}, {"-", "\"x\"", false}, {"-", "[ ]", false},
        {"-", R"({"k":0})", true}}},
      // Trailing commas and comments where the reader accepts them.
      {"{\"a\":1,}", true, {{"a", "1", false}}},
      {"[1,2,]", true, {{"-", "1", false}, {"-", "2", false}}},
      {"{ // note\n\"a\":1}", true, {{"a", "1", false}}},
      {"[ /* c */ 1, /* d */ 2]", true, {{"-", "1", false}, {"-", "2", false}}},
      // Leading bytes before the first bracket are skipped.
      {")]}'\n[1]", true, {{"-", "1", false}}},
      // A bad member name ends the listing; the members before it stay, the load fails.
      {R"({"a":1, -x: 1, "b":2})", false, {{"a", "1", false}}},
      // The end of the text ends every listing: never an endless loop.
      {"[1,2", false, {{"-", "1", false}, {"-", "2", false}}},
      {"[1,", false, {{"-", "1", false}}},
      {"[", false, {}},
      {"{}", false, {}},
      {"[]", false, {}},
      {"42", false, {}},
      // A call form ends at its parenthesis and keeps the next member.
      {R"({"a":new Date(1),"b":2})", true, {{"a", "new Date(1)", false}, {"b", "2", false}}},
      {R"([new Date(1), ObjectId("x") 2])", true,
       {{"-", "new Date(1)", false}, {"-", R"(ObjectId("x"))", false}, {"-", "2", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    errors_.clear();
    bool ok = LoadText(c.text);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(Children(Store().Root()), c.children);
      EXPECT_TRUE(errors_.empty());
    } else {
      EXPECT_EQ(errors_, std::vector<TVViewErrorType>{TVViewErrorType::vveFileNotValid});
      EXPECT_TRUE(Provider().Invalid());
    }
  }
}

TEST_F(ProviderTest, SequenceModeTable) {
  struct Case {
    const char* text;
    std::vector<Child> children;
  };
  const Case cases[] = {
      {"{\"a\":1}\n{\"a\":2}\n", {{"-", "{\"a\":1}", true}, {"-", "{\"a\":2}", true}}},
      // Only blanks after the first document: its members are listed.
      {"{\"a\":1}\n\n  ", {{"a", "1", false}}},
      // A bracket after the first document, even inside a comment, switches to sequence mode.
      {"{\"a\":1}\n// see [x]",
       {{"-", "{\"a\":1}", true}}},
      {"[]\n{\"a\":1}", {{"-", "[]", false}, {"-", "{\"a\":1}", true}}},
      // A scalar document has no children of its own.
      {"{\"a\":1}\n5\n[2]", {{"-", "{\"a\":1}", true}, {"-", "5", false}, {"-", "[2]", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(LoadText(c.text));
    EXPECT_EQ(Children(Store().Root()), c.children);
  }
}

TEST_F(ProviderTest, ExpandingListsOneLevelFromTheNodesValue) {
  ASSERT_TRUE(LoadText(R"({"a":{"b":[10,20,{"c":null}],"d":"x"}})"));
  Node* a = Store().Root()->FirstChild();
  ASSERT_TRUE(Provider().InitChildren(a));
  EXPECT_EQ(Children(a), (std::vector<Child>{{"b", R"([10,20,{"c":null}])", true}, {"d", "\"x\"", false}}));
  Node* b = a->FirstChild();
  ASSERT_TRUE(Provider().InitChildren(b));
  EXPECT_EQ(Children(b), (std::vector<Child>{{"-", "10", false}, {"-", "20", false},
                                             {"-", R"({"c":null})", true}}));
}

TEST_F(ProviderTest, ChildrenAreAddedInBatchesOf32AndProgressEvery100ms) {
  std::string text = "[";
  for (int i = 0; i < 70; ++i) text += std::to_string(i) + ",";
  text += "70]";
  // The fake clock moves only inside the progress handler: by 101 ms every entry is a new
  // report, by 100 ms none after the first is.
  for (int step : {101, 100}) {
    SCOPED_TRACE(step);
    base::ScopedFakeClock clock(1000);
    std::vector<double> progress;
    std::vector<uint32_t> counts_seen;
    view_.OnScanProgress = [&](TVView*, double fraction) {
      progress.push_back(fraction);
      counts_seen.push_back(Store().Root()->ChildCount());
      clock.AdvanceMs(step);
    };
    ASSERT_TRUE(LoadText(text));
    ASSERT_EQ(Store().Root()->ChildCount(), 71u);
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(progress.size(), step == 101 ? 1u + 71u + 1u : 3u);
    for (size_t i = 1; i + 1 < progress.size(); ++i) {
      EXPECT_GT(progress[i], progress[i - 1]);
      EXPECT_LT(progress[i], 1.0);
      // Children appear only in whole batches of 32 while the listing runs.
      EXPECT_EQ(counts_seen[i], 32 * (i / 32)) << i;
    }
  }
}

TEST_F(ProviderTest, CancelFromInsideAProgressCallbackStopsQuietly) {
  std::string text = "[";
  for (int i = 0; i < 1000; ++i) text += "1,";
  text += "1]";
  base::ScopedFakeClock clock(0);
  int calls = 0;
  view_.OnScanProgress = [&](TVView*, double) {
    clock.AdvanceMs(200);
    if (++calls == 3) view_.SetStopped(true);
  };
  EXPECT_FALSE(LoadText(text));
  EXPECT_TRUE(errors_.empty());  // a cancelled load reports nothing
  EXPECT_EQ(calls, 3);
  EXPECT_LT(Store().Root()->ChildCount(), 1000u);
}

TEST_F(ProviderTest, SeveralFilesAreJoinedWithALineFeedAfterEach) {
  std::string a = Write("a.json", "{\"x\":1}");
  std::string b = Write("b.json", "[2]");
  ASSERT_TRUE(view_.LoadFromFiles({a, b}));
  EXPECT_EQ(Provider().Data()->view(), "{\"x\":1}\n[2]\n");
  EXPECT_EQ(Provider().DataLength(), 7 + 3 + 2);
  EXPECT_EQ(Children(Store().Root()),
            (std::vector<Child>{{"-", "{\"x\":1}", true}, {"-", "[2]", true}}));
}

TEST_F(ProviderTest, FolderWalkPicksDocumentExtensionsAtAnyDepth) {
  Write("dir/a.JSON", "[1]");
  Write("dir/b.txt", "[2]");
  Write("dir/sub/c.ndjson", "{\"c\":3}\n");
  Write("dir/sub/d.json5", "[4]");
  std::string dir = (folder_ / "dir").string();
  ASSERT_TRUE(view_.LoadFromFiles({dir}));
  EXPECT_EQ(Provider().Data()->size(), 3u + 1u + 8u + 1u);
  EXPECT_EQ(Store().Root()->ChildCount(), 2u);
  EXPECT_TRUE(Provider().Contains(dir));
  EXPECT_TRUE(Provider().Contains(dir + "/sub/new.jsonl"));
  EXPECT_FALSE(Provider().Contains(dir + "/sub/new.txt"));
}

TEST_F(ProviderTest, FolderWithOneFileGivesTheSameBufferAsTheFile) {
  std::string file = Write("one/a.json", "{\"a\":[1,2]}");
  ASSERT_TRUE(view_.LoadFromFiles({(folder_ / "one").string()}));
  EXPECT_EQ(Provider().Data()->view(), "{\"a\":[1,2]}");
  EXPECT_EQ(Children(Store().Root()), (std::vector<Child>{{"a", "[1,2]", true}}));
}

TEST_F(ProviderTest, ByteOrderMarks) {
  ASSERT_TRUE(LoadText("\xEF\xBB\xBF{\"a\":1}"));
  EXPECT_EQ(Provider().Data()->view(), "{\"a\":1}");
  EXPECT_FALSE(LoadText("\xFF\xFE[\0001\0]\0"));
  EXPECT_FALSE(LoadText("\xEF\xBB"));  // too short to carry a mark, and no container
}

TEST_F(ProviderTest, FailedLoadsReportTheirKind) {
  std::string missing = (folder_ / "missing.json").string();
  std::string empty = Write("empty.json", "");
  std::string good = Write("good.json", "[1]");
  fs::create_directories(folder_ / "nothing");
  std::string fifo = (folder_ / "fifo.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> names;  // one name: LoadFromFile
    TVViewErrorType kind;
  };
  const Case cases[] = {
      {{missing}, TVViewErrorType::vveFileNotValid},
      {{empty}, TVViewErrorType::vveFileNotValid},
      {{fifo}, TVViewErrorType::vveFileNotValid},
      {{good, missing}, TVViewErrorType::vveFilesReadError},
      {{(folder_ / "nothing").string()}, TVViewErrorType::vveNoFilesError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    errors_.clear();
    view_.Close();
    bool ok = c.names.size() == 1 && c.kind == TVViewErrorType::vveFileNotValid
                  ? view_.LoadFromFile(c.names.front())
                  : view_.LoadFromFiles(c.names);
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors_, std::vector<TVViewErrorType>{c.kind});
    EXPECT_EQ(Provider().FileNames(), c.names);
    // The view closed the document: no node points into a discarded buffer.
    EXPECT_EQ(Store().Root()->ChildCount(), 0u);
    EXPECT_EQ(Provider().DataLength(), 0);
  }
}

TEST_F(ProviderTest, ContainsComparesExactBytes) {
  std::string file = Write("a.json", "[1]");
  ASSERT_TRUE(view_.LoadFromFile(file));
  EXPECT_TRUE(Provider().Contains(file));
  std::string upper = (folder_ / "A.json").string();
  EXPECT_FALSE(Provider().Contains(upper));
  // A JSON Lines file next to it holds the loaded name as a substring.
  EXPECT_TRUE(Provider().Contains(file + "l"));
}

TEST_F(ProviderTest, ReloadReadsTheSameNamesAgain) {
  std::string file = Write("a.json", "[1]");
  ASSERT_TRUE(view_.LoadFromFile(file));
  view_.Close();
  Write("a.json", "[1,2,3]");
  EXPECT_TRUE(view_.Reload());
  EXPECT_EQ(Store().Root()->ChildCount(), 3u);
}

TEST_F(ProviderTest, ClipboardDocumentIsNeverReloadedFromAFile) {
  view_.ReadClipboardText = [](std::string& text) {
    text = "{\"a\":1}";
    return true;
  };
  ASSERT_TRUE(view_.LoadFromClipboard());
  std::string name = Provider().FileNames().front();
  EXPECT_EQ(name.rfind("Clipboard (", 0), 0u);
  // A file named like the clipboard document must not be picked up by a reload.
  Write(name, "[1,2,3,4]");
  ::chdir(folder_.c_str());
  view_.Close();
  errors_.clear();
  view_.Reload();
  EXPECT_EQ(errors_, std::vector<TVViewErrorType>{TVViewErrorType::vveFileNotValid});
  EXPECT_EQ(Provider().DataLength(), 0);
}

TEST_F(ProviderTest, LoadProgressReportsEveryChunk) {
  std::string big(25 * 1024 * 1024, ' ');
  big.front() = '[';
  big.back() = ']';
  std::string file = Write("big.json", big);
  std::vector<std::pair<int64_t, int64_t>> reports;
  view_.OnLoadProgress = [&](int64_t size, int64_t read) { reports.emplace_back(size, read); };
  EXPECT_FALSE(view_.LoadFromFile(file));  // an empty array lists nothing
  const int64_t n = static_cast<int64_t>(big.size());
  std::vector<std::pair<int64_t, int64_t>> expected = {
      {n, 0}, {n, 10 << 20}, {n, 20 << 20}, {n, n}, {n, n}};
  EXPECT_EQ(reports, expected);
}

}  // namespace
}  // namespace core
