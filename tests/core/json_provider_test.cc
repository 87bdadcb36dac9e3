// Loading and lazy listing, driven through the view as a window drives it, with a headless tree.
#include "core/json_provider.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/file_util.h"
#include "core/byte_by_byte_provider.h"
#include "core/file_part.h"
#include "core/format_registry.h"
#include "core/format_test_util.h"
#include "core/tree_control.h"
#include "core/view.h"
#include "silent_rewriter_test_util.h"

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

// What a load shows: its outcome, the root's children and every scan progress.
struct Listing {
  bool ok;
  std::vector<Child> children;
  std::vector<double> progress;
  bool operator==(const Listing&) const = default;
};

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

  std::vector<Child> Children(Node* node, TVView* view = nullptr) {
    std::vector<Child> out;
    const base::DocumentBuffer& data = *(view ? view : &view_)->Provider()->Data();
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

  // Loads `text` in `view`, with a clock that moves 101 ms at every scan progress: every entry
  // reports one.
  Listing ListIn(TVView& view, const std::string& text) {
    view.Close();
    base::ScopedFakeClock clock(1000);
    Listing listing;
    view.OnScanProgress = [&](TVView*, double fraction) {
      listing.progress.push_back(fraction);
      clock.AdvanceMs(101);
    };
    listing.ok = view.LoadFromFile(Write("doc.json", text));
    if (listing.ok) listing.children = Children(view.Viewer()->Store().Root(), &view);
    view.OnScanProgress = nullptr;
    return listing;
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
      // An empty object or array lists nothing and loads; a bare scalar is one document.
      {"{}", true, {}},
      {"[]", true, {}},
      {"42", true, {{"-", "42", false}}},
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

// A load that fails names its real cause: text in UTF-16, a NUL byte at its offset in its own file
// (naming the file when the document is more than that one file opened by its name), or nesting
// past the reader's 501 levels.
TEST_F(ProviderTest, AFailedLoadNamesItsCause) {
  auto utf16 = [](std::string_view ascii, bool big_endian) {
    std::string out;
    for (char c : ascii) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  const std::string utf16_text = "The file is encoded in UTF-16; the viewer reads UTF-8 text only.";
  struct Case {
    const char* what;
    // Files under the case's folder; a case of one file loads that file, any other the folder.
    std::vector<std::pair<std::string, std::string>> files;
    // The expected message; "@" stands for the path of the file `culprit`.
    std::string message;
    std::string culprit;
  };
  const std::vector<Case> cases = {
      {"UTF-16 with its mark", {{"a.json", "\xFF\xFE" + utf16("{\"a\":1}", false)}}, utf16_text},
      {"UTF-16 without a mark", {{"a.json", utf16("[1, 2]", false)}}, utf16_text},
      {"UTF-16 big-endian with its mark",
       {{"a.json", "\xFE\xFF" + utf16("[1]", true)}},
       utf16_text},
      {"a NUL after a UTF-8 mark, at its offset in the file",
       {{"a.json", std::string("\xEF\xBB\xBF[1,\0 2]", 9)}},
       "The text holds a NUL byte at offset 6; the document cannot be shown beyond it."},
      {"a NUL in a file of a folder",
       {{"x.json", "[1]"}, {"y.json", std::string("[2,\0]", 5)}},
       "The file @ holds a NUL byte at offset 3; the document cannot be shown beyond it.",
       "y.json"},
      {"a NUL in the one file of a folder",
       {{"x.json", std::string("[\0]", 3)}},
       "The file @ holds a NUL byte at offset 1; the document cannot be shown beyond it.",
       "x.json"},
      {"UTF-16 in a folder",
       {{"x.json", "[1]"}, {"y.json", utf16("[2]", false)}},
       "The file @ is encoded in UTF-16; the viewer reads UTF-8 text only.",
       "y.json"},
      // Depth counts from the top of the document: the 502nd bracket is the one refused.
      {"600 levels of arrays",
       {{"a.json", deep}},
       "The document is nested deeper than the 501 levels the viewer opens, at byte 501."},
      {"600 levels in a member",
       {{"a.json", "{\"k\":" + deep + "}"}},
       "The document is nested deeper than the 501 levels the viewer opens, at byte 505."},
      {"600 levels in a document after a comma",
       {{"a.json", "[1],\n" + deep}},
       "The document is nested deeper than the 501 levels the viewer opens, at byte 506."},
      {"600 levels in the one file of a folder",
       {{"y.json", deep}},
       "The file @ is nested deeper than the 501 levels the viewer opens, at byte 501.",
       "y.json"},
      {"502 levels, the root's own bracket counted",
       {{"a.json", std::string(502, '[') + std::string(502, ']')}},
       "The document is nested deeper than the 501 levels the viewer opens, at byte 501."},
      // Other causes keep the load's own message.
      {"malformed, not deep", {{"a.json", "[[[x]]]"}}, ""},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "case" + std::to_string(++serial);
    std::vector<std::string> paths;
    for (const auto& [name, text] : c.files) paths.push_back(Write(folder + "/" + name, text));
    view_.Close();
    errors_.clear();
    const bool one_file = c.files.size() == 1 && c.culprit.empty();
    EXPECT_FALSE(one_file ? view_.LoadFromFile(paths[0])
                          : view_.LoadFromFiles({(folder_ / folder).string()}));
    EXPECT_EQ(errors_.size(), 1u);
    std::string message = c.message;
    if (size_t at = message.find('@'); at != std::string::npos) {
      message.replace(at, 1, (folder_ / folder / c.culprit).string());
    }
    EXPECT_EQ(Provider().LastLoadError(), message);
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

// Text already read from the clipboard loads as a pasted document, and the clipboard is not read
// again (it may hold something else by now).
TEST_F(ProviderTest, TextAlreadyReadLoadsAsAPastedDocument) {
  int reads = 0;
  view_.ReadClipboardText = [&reads](std::string& text) {
    ++reads;
    text = "[1]";
    return true;
  };
  ASSERT_TRUE(view_.LoadFromText("{\"a\":1,\"b\":2}"));
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(Store().Root()->ChildCount(), 2u);  // the object's two members
  EXPECT_EQ(Provider().DataLength(), 13);
  EXPECT_EQ(Provider().FileNames().front().rfind("Clipboard (", 0), 0u);
  // Bad text is reported as a paste that failed.
  view_.Close();
  errors_.clear();
  EXPECT_FALSE(view_.LoadFromText("{\"a\":"));
  EXPECT_EQ(errors_, std::vector<TVViewErrorType>{TVViewErrorType::vvePasteFromClipboard});
}

TEST_F(ProviderTest, LoadProgressReportsEveryChunk) {
  std::string big(25 * 1024 * 1024, ' ');
  big.front() = '[';
  big.back() = ']';
  std::string file = Write("big.json", big);
  std::vector<std::pair<int64_t, int64_t>> reports;
  view_.OnLoadProgress = [&](int64_t size, int64_t read) { reports.emplace_back(size, read); };
  EXPECT_TRUE(view_.LoadFromFile(file));  // an empty array, which lists nothing
  const int64_t n = static_cast<int64_t>(big.size());
  std::vector<std::pair<int64_t, int64_t>> expected = {
      {n, 0}, {n, 10 << 20}, {n, 20 << 20}, {n, n}, {n, n}};
  EXPECT_EQ(reports, expected);
}

// The top level listed while the file is read gives what a listing of the whole text gives: the
// same outcome, children and progress, whatever front the reader has reached.
TEST_F(ProviderTest, ListingWhileReadingGivesTheWholeTextsListing) {
  const std::string texts[] = {
      R"({"a":1,"b":[1,2]})", R"({a=1, 'b':2 "c":3})", R"({"a":1   ,"b":{}})",
      R"([1 2, "x",[ ] ,{"k":0}])", "{\"a\":1,}", "[1,2,]", "{ // note\n\"a\":1}",
      "[ /* c */ 1, /* d */ 2]", ")]}'\n[1]", R"({"a":1, -x: 1, "b":2})", "[1,2", "[1,", "[",
      "{}", "[]", "42", " ", "", R"({"a":new Date(1),"b":2})", R"({"s":"a]b}c[","t":["{"]})",
      "[\"open", "[1,{\"a\":[2,{\"b\":3}]}]\n",
      // Byte-order marks: dropped after the read, or kept and failing.
      "\xEF\xBB\xBF{\"a\":1}", "\xEF\xBB\xBF[1]\n[2]", "\xFF\xFE[1]",
      // Several documents: JSON Lines, concatenated, a separator, a bracket in a comment.
      "{\"a\":1}\n{\"a\":2}\n", "{\"a\":1}\n\n  ", "{\"a\":1}\n// see [x]",
      "[]\n{\"a\":1}", "{\"a\":1}\n5\n[2]", "{\"a\":1}{\"b\":2}", "[1],[2]",
      "{\"a\":1}\n   \n{\"b\":[1,{\"c\":2}]}\n   5  \n", "[1]\n{\"a\":", "[1] x",
      std::string("[1]\0{\"a\":2}", 11), std::string("{\"a\":1}\n\0[2]", 11),
      // A scalar first: documents from there on.
      "42\n43", "\"x[1]\"", "// c\n/* d */ true", "null\n{\"a\":1}", "  5  ", "\"a\" x",
      "/* [ */ 7", "fals", "falsey [1]",
      // More entries than the early listing keeps: the rest are read at the end.
      [] {
        std::string many = "[";
        for (int i = 0; i < 30000; ++i) many += "1,";
        return many + "2]";
      }()};
  ListIn(view_, "[1]");  // the fixture's view takes the plain provider
  TVView following(&parent_);
  FormatClassRegistry::Entry(TVFormat::vfJSON).Provider = [] {
    return std::make_unique<testing::ByteByByteProvider>();
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const Listing whole = ListIn(view_, text);
    EXPECT_EQ(ListIn(following, text), whole);
  }
}

// Lists the top level of several documents by ranges whatever its size.
std::unique_ptr<TVProvider> RangeListingProvider() {
  auto provider = std::make_unique<TVJSONProvider>();
  provider->SetParallelListingMinimum(1);
  return provider;
}

// A root listed by ranges, each started where an entry most likely begins after its cut, gives
// what one listing gives: outcome, children, error and its message, with progress that never goes
// back. Also where a cut falls in a string, a comment or a nested value (the guessed start is
// wrong), and where an entry fails early, late or next to a cut.
TEST_F(ProviderTest, ListingByRangesGivesTheOneListingsOutcome) {
  auto lines = [](int count, const std::string& eol, int bad = -1) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += i == bad ? "{\"i\":" + std::to_string(i) + ",}x"
                       : "{\"i\":" + std::to_string(i) + ",\"s\":\"a\\nb{\\\"c\\\":1}\"}";
      text += eol;
    }
    return text;
  };
  std::string pretty;
  for (int i = 0; i < 40; ++i) {
    pretty += "{\n  \"i\": " + std::to_string(i) + ",\n  \"a\": [\n    1,\n    {\"b\": 2}\n  ]\n}\n";
  }
  std::string commented;
  for (int i = 0; i < 40; ++i) {
    commented += "[" + std::to_string(i) + "]\n/*\n{\"x\":1}\n[2]\n*/\n// {\"y\":\n";
  }
  std::vector<std::string> texts = {
      lines(200, "\n"), lines(200, "\r\n"), lines(200, "\n\n  \n"), lines(3, "\n"),
      "1\n2\n\"x\"\ntrue\n[3]\n", pretty, commented, "[1]\n{\"a\":[\n1,\n2\n", "[1]\n{\"a\":\"x\n",
      std::string("[1]\n[2]\n[3]\n\0[4]\n[5]\n", 21), lines(200, "\n") + "{\"open\":",
      // Documents side by side on a line, and one on a line of its own among them.
      "{\"a\":1} {\"b\":2}\n[3][4]\n5 6\n{\"c\":{\n}}\n[7]"};
  // A failing record early, late and on either side of every cut.
  for (int bad : {0, 1, 48, 49, 50, 51, 99, 100, 101, 149, 150, 151, 198, 199}) {
    texts.push_back(lines(200, "\n", bad));
  }
  // Arrays and objects: on one line, where commas between containers also come inside strings
  // and nested arrays; pretty-printed; with a failing or trailing entry.
  auto array = [](int count, const std::string& separator, int bad = -1) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += separator;
      text += i == bad ? "{\"i\":}" : "{\"i\":" + std::to_string(i) +
                                            ",\"s\":\"},{\\\"x\\\":[1],[2]\",\"n\":[{\"a\":[]},{\"b\":{}}]," +
                                            "\"m\":[[1],[2]]}";
    }
    return text + "]";
  };
  for (const std::string& separator : {std::string(","), std::string(",\n"), std::string("\n,")}) {
    texts.push_back(array(120, separator));
    for (int bad : {0, 29, 30, 31, 59, 60, 61, 90, 119}) texts.push_back(array(120, separator, bad));
  }
  texts.push_back(array(120, ",") + " x");
  texts.push_back(array(120, ",").substr(0, 3000));
  std::string trailing = array(120, ",");
  texts.push_back(trailing.insert(trailing.size() - 1, ","));
  std::string pretty_array = "[\n";
  std::string object = "{\n";
  for (int i = 0; i < 60; ++i) {
    pretty_array += "  {\n    \"i\": " + std::to_string(i) +
                    ",\n    \"a\": [\n      {\n        \"b\": 1\n      },\n      [2]\n    ]\n  },\n";
    object += "  \"k" + std::to_string(i) + "\": {\"v\": [1,\n2]}, // n\n  /* [3],\n{ */\n";
  }
  texts.push_back(pretty_array + "  7\n]\n");
  texts.push_back(object + "  \"end\": 0\n}\n");
  texts.push_back(std::string("[[1],\n[2],\n[3]\0,\n[4],\n[5]]", 26));
  // Entries too small for a range to keep them all: the listing reads on past the last kept.
  std::string small = "[";
  for (int i = 0; i < 400; ++i) small += "[" + std::to_string(i % 10) + "],";
  texts.push_back(small + "[0]]");
  // Nowhere to guess a start: every range is left to the listing.
  texts.push_back("[1][2][3][4][5][6][7][8][9]");
  texts.push_back("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]");
  ListIn(view_, "[1]");  // the fixture's view takes the plain provider
  TVView ranged(&parent_);
  std::vector<TVViewErrorType> ranged_errors;
  ranged.OnError = [&](TVView*, TVViewErrorType kind) { ranged_errors.push_back(kind); };
  FormatClassRegistry::Entry(TVFormat::vfJSON).Provider = RangeListingProvider;
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 60)));
    errors_.clear();
    ranged_errors.clear();
    const Listing whole = ListIn(view_, text);
    const Listing by_ranges = ListIn(ranged, text);
    EXPECT_EQ(by_ranges.ok, whole.ok);
    EXPECT_EQ(by_ranges.children, whole.children);
    EXPECT_EQ(ranged_errors, errors_);
    EXPECT_EQ(ranged.Provider()->LastLoadError(), Provider().LastLoadError());
    EXPECT_TRUE(std::is_sorted(by_ranges.progress.begin(), by_ranges.progress.end()));
    if (whole.ok) {
      EXPECT_EQ(by_ranges.progress.back(), 1.0);
    }
  }
}

// A listing by ranges cancelled from its progress stops every range and reports nothing.
TEST_F(ProviderTest, ListingByRangesStopsWhenCancelled) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "[" + std::to_string(i) + "]\n";
  FormatClassRegistry::Entry(TVFormat::vfJSON).Provider = RangeListingProvider;
  TVView ranged(&parent_);
  base::ScopedFakeClock clock(1000);
  int calls = 0;
  ranged.OnScanProgress = [&](TVView*, double) {
    clock.AdvanceMs(200);
    if (++calls == 3) ranged.SetStopped(true);
  };
  bool reported = false;
  ranged.OnError = [&](TVView*, TVViewErrorType) { reported = true; };
  EXPECT_FALSE(ranged.LoadFromFile(Write("doc.json", text)));
  EXPECT_FALSE(reported);
  EXPECT_EQ(ranged.Viewer()->Store().Root()->ChildCount(), 0u);  // stopped before any was added
}

// A file of several chunks read by several threads is listed while it is read: every record
// across every chunk boundary comes out as written, and the load progress only grows.
TEST_F(ProviderTest, LargeFileListedWhileReadKeepsEveryRecord) {
  std::vector<std::string> records;
  std::string lines;
  for (size_t i = 0; lines.size() <= base::kParallelReadMinimum + (2 << 20); ++i) {
    records.push_back("{\"i\":" + std::to_string(i) + ",\"s\":\"" + std::string(900 + i % 97, 'x') +
                      "\"}");
    lines += records.back() + "\n";
  }
  std::string array = "[" + lines + "]";
  std::replace(array.begin() + 1, array.end() - 2, '\n', ',');
  for (const std::string* text : {&lines, &array}) {
    std::string file = Write("big.json", *text);
    std::vector<int64_t> reads;
    view_.OnLoadProgress = [&](int64_t, int64_t read) { reads.push_back(read); };
    view_.Close();
    ASSERT_TRUE(view_.LoadFromFile(file));
    EXPECT_TRUE(std::is_sorted(reads.begin(), reads.end()));
    EXPECT_EQ(reads.back(), static_cast<int64_t>(text->size()));
    Node* root = Store().Root();
    ASSERT_EQ(root->ChildCount(), records.size());
    const base::DocumentBuffer& data = *Provider().Data();
    size_t i = 0;
    for (Node* c = root->FirstChild(); c; c = c->NextSibling(), ++i) {
      ASSERT_EQ(c->Data().Value(data), records[i]) << i;
      ASSERT_TRUE(c->HasChildren());
    }
  }
}

// A large file that changes under the readers is read again as it is now: cut in the middle it
// fails as malformed, replaced by a longer document it shows that document and nothing of what
// was listed from the old one; a load closed while it reads shows nothing and reports nothing.
TEST_F(ProviderTest, LargeFileChangedOrCancelledWhileReadShowsOnlyItsNewText) {
  std::string text = "[";
  while (text.size() <= base::kParallelReadMinimum + (1 << 20)) text += "{\"k\":[1,2,3]},";
  text += "0]";
  const size_t old_count = static_cast<size_t>(std::count(text.begin(), text.end(), '{')) + 1;
  const std::string longer = text.substr(0, text.size() - 1) + ",4,5]";
  for (const char* change : {"shrink", "replace", "cancel"}) {
    SCOPED_TRACE(change);
    std::string file = Write("big.json", text);
    const std::string next = Write("next.json", longer);
    errors_.clear();
    view_.Close();
    bool changed = false;
    // Before the readers start: they would otherwise read the whole file before the change.
    view_.OnLoadProgress = [&](int64_t, int64_t read) {
      if (read != 0 || changed) return;
      changed = true;
      if (change[0] == 's') {
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(text.size() / 2)), 0);
      } else if (change[0] == 'r') {
        ASSERT_EQ(std::rename(next.c_str(), file.c_str()), 0);
      } else {
        view_.SetStopped(true);
      }
    };
    const bool loaded = view_.LoadFromFile(file);
    EXPECT_TRUE(changed);
    EXPECT_EQ(loaded, change[0] == 'r');
    EXPECT_EQ(Store().Root()->ChildCount(), change[0] == 'r' ? old_count + 2 : 0u);
    EXPECT_EQ(errors_.empty(), change[0] != 's');
    if (loaded) {
      EXPECT_EQ(Provider().DataLength(), static_cast<int64_t>(longer.size()));
    }
    view_.SetStopped(false);
  }
}

// The same for a small file read in one go: a file replaced by a longer one between its count
// and its read loads what it holds when it is read.
TEST_F(ProviderTest, FileReplacedBeforeItIsReadLoadsTheNewText) {
  const std::string file = Write("doc.json", "[1,2,3]");
  const std::string next = Write("next.json", "[1,2,3,4,5,6]");
  bool replaced = false;
  view_.OnLoadProgress = [&](int64_t, int64_t read) {
    if (read != 0 || replaced) return;
    replaced = true;
    ASSERT_EQ(std::rename(next.c_str(), file.c_str()), 0);
  };
  EXPECT_TRUE(view_.LoadFromFile(file));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(Store().Root()->ChildCount(), 6u);
}

// A file written just before it is opened whose bytes change under the read without moving its
// times (one long write begun before, still copying) is compared with the disk and read again:
// the document, and the top level listed while it was read, are the new text alone. A small file
// is read in one go and listed after; a large one by several readers whose chunks are listed as
// they arrive.
TEST_F(ProviderTest, FileRewrittenWithoutItsTimesMovingShowsOnlyItsNewText) {
  const std::string pad(10000, 'x');
  const std::string old_value = std::string("{\"old\":\"").append(pad).append("\"}");
  const std::string new_value = std::string("{\"new\":\"").append(pad).append("\"}");
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "large" : "small");
    const size_t size = large ? base::kParallelReadMinimum + (1 << 20) : 32 << 10;
    std::string old_text = "[", new_text = "[";
    old_text.reserve(size + old_value.size() + 3);
    new_text.reserve(size + new_value.size() + 3);
    while (old_text.size() < size) {
      old_text.append(old_value).append(",");
      new_text.append(new_value).append(",");
    }
    old_text += "0]";
    new_text += "0]";
    const std::string file = Write("doc.json", old_text);
    test_util::SilentRewriter writer(file);
    ASSERT_TRUE(writer.ok());
    view_.Close();
    errors_.clear();
    bool rewritten = false;
    view_.OnLoadProgress = [&](int64_t total, int64_t read) {
      if (rewritten || read < total / 2) return;
      rewritten = true;
      writer.Rewrite(new_text);
    };
    ASSERT_TRUE(view_.LoadFromFile(file));
    EXPECT_TRUE(rewritten);
    EXPECT_TRUE(errors_.empty());
    const base::DocumentBuffer& data = *Provider().Data();
    EXPECT_TRUE(data.view() == new_text);
    Node* root = Store().Root();
    ASSERT_EQ(root->ChildCount(),
              static_cast<size_t>(std::count(new_text.begin(), new_text.end(), '{')) + 1);
    for (Node* c = root->FirstChild(); c->NextSibling(); c = c->NextSibling()) {
      ASSERT_EQ(c->Data().Value(data), new_value);
    }
  }
}

// Dates a file an hour back: its writer is not at work on it.
void SetAtRest(const std::string& path) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// A log its writer appends to while the load reads it opens as it stood when it was opened, up to
// its last finished line or document: JSON Lines and formatted documents. A rewrite that makes the
// file longer is no growth: the new text loads whole.
TEST_F(ProviderTest, ALogItsWriterAppendsToOpensAsItStoodWhenOpened) {
  struct Case {
    const char* what;
    std::string text;                // when the load opens it; its last document half written
    std::string appended;            // while the load reads it
    std::vector<std::string> shown;  // the root's values
    bool rewrite = false;            // `appended` replaces the text instead
  };
  const std::string lines = "{\"n\":1}\n{\"n\":2}\n";
  const std::string formatted = "{\n  \"n\": 1\n}\n{\n  \"n\": [\n    2,\n    3\n  ]\n}\n";
  const std::string rewritten = "[\"" + std::string(100, 'r') + "\"]\n";
  const Case cases[] = {
      {"JSON Lines",
       lines + "{\"n\":3,\"s\":\"ha",
       "lf\"}\n{\"n\":4}\n",
       {"{\"n\":1}", "{\"n\":2}"}},
      {"formatted documents",
       formatted + "{\n  \"n\": [\n    4,",
       "\n    5\n  ]\n}\n",
       {"{\n  \"n\": 1\n}", "{\n  \"n\": [\n    2,\n    3\n  ]\n}"}},
      {"rewritten longer", lines, rewritten, {"\"" + std::string(100, 'r') + "\""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = Write("log.jsonl", c.text);
    bool appended = false;
    view_.OnLoadProgress = [&](int64_t, int64_t read) {
      if (read != 0 || appended) return;
      appended = true;
      if (c.rewrite) {
        Write("log.jsonl", c.appended);
      } else {
        Append(log, c.appended);
      }
    };
    view_.Close();
    errors_.clear();
    ASSERT_TRUE(view_.LoadFromFile(log));
    EXPECT_TRUE(appended);
    EXPECT_TRUE(errors_.empty());
    std::vector<std::string> shown;
    for (const Child& child : Children(Store().Root())) shown.push_back(child.value);
    EXPECT_EQ(shown, c.shown);
    const std::string_view data = Provider().Data()->view();
    EXPECT_TRUE(c.rewrite ? data == rewritten : c.text.rfind(data, 0) == 0) << data;
    view_.OnLoadProgress = nullptr;
  }
}

// A folder of two logs, one at rest and one its writer appends to: what that log holds when it is
// opened (grown since the files were counted when the other one is read first, half of its last
// line written either way) joins the document up to its last finished line and its line feed, and
// the next file's text follows. Nothing of the unfinished line is anywhere in the document. The
// log is named and made first in one folder and second in the other, so that a folder's order,
// by name or by when its files were made, reads it first in one of them and second in the other.
TEST_F(ProviderTest, AFolderWithALogBeingWrittenOpensItsFinishedLines) {
  const std::string rest = "{\"m\":0}\n";
  const std::string lines = "{\"n\":1}\n{\"n\":2}\n";
  const std::string more = "\"s\":0}\n" + std::string(4096, ' ') + "{\"n\":4}\n{\"n\":5,";
  for (const bool log_made_first : {true, false}) {
    SCOPED_TRACE(log_made_first ? "log made first" : "log made second");
    const std::string folder = log_made_first ? "first" : "second";
    const std::string log_name = log_made_first ? "a.jsonl" : "b.jsonl";
    const std::string rest_name = log_made_first ? "b.jsonl" : "a.jsonl";
    std::string log;
    if (log_made_first) log = Write(folder + "/" + log_name, lines + "{\"n\":3,");
    SetAtRest(Write(folder + "/" + rest_name, rest));
    if (!log_made_first) log = Write(folder + "/" + log_name, lines + "{\"n\":3,");
    std::string first;  // the file read first
    bool during = false;
    view_.OnLoadProgress = [&](int64_t, int64_t) {
      const std::string name = Provider().FileName();
      if (first.empty()) {
        first = name;
        // Counted already: the log no longer fits the room counted for it.
        if (name == rest_name) Append(log, more);
      }
      if (name == log_name && !during) {
        during = true;
        Append(log, "\"t\":1}\n");
      }
    };
    view_.Close();
    errors_.clear();
    ASSERT_TRUE(view_.LoadFromFiles({(folder_ / folder).string()}));
    EXPECT_TRUE(errors_.empty());
    ASSERT_TRUE(during);
    const bool log_first = first == log_name;
    const std::string kept =
        log_first ? lines : lines + "{\"n\":3,\"s\":0}\n" + std::string(4096, ' ') + "{\"n\":4}\n";
    const std::string_view data = Provider().Data()->view();
    EXPECT_TRUE(data == (log_first ? kept + "\n" + rest + "\n" : rest + "\n" + kept + "\n"))
        << first << ": " << data;
    // A node a document: no record has a nested object.
    EXPECT_EQ(Store().Root()->ChildCount(),
              static_cast<uint32_t>(std::count(data.begin(), data.end(), '{')));
    view_.OnLoadProgress = nullptr;
  }
}

// A writer appends a line every few milliseconds, each in two writes: every open of the log while
// it does succeeds and shows whole lines only, each as the file holds it in the end.
TEST_F(ProviderTest, ALogAppendedEveryFewMillisecondsOpensEveryTime) {
  const std::string log = Write("log.jsonl", "{\"n\":0}\n");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    for (int n = 1; fd >= 0 && !stop; ++n) {
      const std::string line =
          "{\"n\":" + std::to_string(n) + ",\"s\":\"" + std::string(40, 'x') + "\"}\n";
      if (::write(fd, line.data(), 20) != 20) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (::write(fd, line.data() + 20, line.size() - 20) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd >= 0) ::close(fd);
  });
  std::vector<std::string> loaded;
  int failures = 0;
  for (int i = 0; i < 40; ++i) {
    view_.Close();
    if (!view_.LoadFromFile(log)) {
      ++failures;
      continue;
    }
    loaded.emplace_back(Provider().Data()->view());
    EXPECT_EQ(Store().Root()->ChildCount(),
              static_cast<uint32_t>(std::count(loaded.back().begin(), loaded.back().end(), '\n')));
  }
  stop = true;
  writer.join();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(errors_.empty());
  std::ifstream in(log, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const std::string& text : loaded) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(whole.compare(0, text.size(), text), 0);
  }
}

// The tail is left out only while the writer may be at work and only when the end of the text
// cut it off: a log at rest whose last line is half written, or one malformed before its last
// line, fails as it always did.
TEST_F(ProviderTest, OnlyAWriterAtWorkHasItsUnfinishedTailLeftOut) {
  struct Case {
    const char* what;
    std::string text;
    bool at_rest;
    int shown;  // -1: the load fails
  };
  const Case cases[] = {
      {"half a line, at work", "{\"a\":1}\n{\"a\":2}\n{\"a\":", false, 2},
      {"half a line, at rest", "{\"a\":1}\n{\"a\":2}\n{\"a\":", true, -1},
      {"malformed before the last line, at work", "{\"a\":1}\n{\"a\":x}\n{\"a\":3}\n{\"a\":", false,
       -1},
      {"no line finished, at work", "{\"a\":", false, -1},
      {"a document rewritten in place, at work", "{\n  \"a\": 1,\n  \"b\": [1,\n", false, -1},
      {"whole, at work", "{\"a\":1}\n{\"a\":2}\n", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Write("log.jsonl", c.text);
    if (c.at_rest) SetAtRest(file);
    view_.Close();
    errors_.clear();
    EXPECT_EQ(view_.LoadFromFile(file), c.shown >= 0);
    if (c.shown < 0) {
      EXPECT_EQ(errors_, std::vector<TVViewErrorType>{TVViewErrorType::vveFileNotValid});
    } else {
      EXPECT_EQ(Store().Root()->ChildCount(), static_cast<uint32_t>(c.shown));
    }
  }
}

// The reload check reads a changed file's front, more of it while its first document runs past
// what it read, and tells whether a load would show nothing: a writer at work that has finished
// no document yet, or a file that cannot be read.
TEST_F(ProviderTest, TheReloadCheckReadsAsMuchOfTheFrontAsTheFirstDocumentNeeds) {
  const std::string long_name(200, 'n');
  const struct {
    const char* what;
    std::string text;
    bool at_rest;
    bool shows_nothing;
  } cases[] = {
      {"half a line after a finished one", "{\"a\":1}\n{\"a\":", false, false},
      {"no line finished", "{\"a\":", false, true},
      {"a document rewritten in place", "{\n  \"a\": 1,\n  \"b\": [1,\n", false, true},
      {"no line finished, at rest", "{\"a\":", true, false},
      {"a first line longer than a look, unfinished", "{\"" + long_name + "\":[1,", false, true},
      {"a first line longer than a look, finished", "{\"" + long_name + "\":1}\n{\"b\":", false,
       false},
      {"a byte-order mark, then nothing finished", "\xEF\xBB\xBF{\"a\":", false, true},
      {"a byte-order mark, then a finished line", "\xEF\xBB\xBF[1]\n[", false, false},
  };
  for (const auto& c : cases) {
    const std::string file = Write("changed.jsonl", c.text);
    if (c.at_rest) SetAtRest(file);
    for (const size_t look : {size_t{4}, size_t{16}, kFirstLookAtAFile}) {
      SCOPED_TRACE(std::string(c.what) + ", first look " + std::to_string(look));
      EXPECT_EQ(FileShowsNothing(file, look), c.shows_nothing);
    }
  }
  EXPECT_TRUE(FileShowsNothing((folder_ / "missing.jsonl").string()));
}

// A file large enough for the parallel read: an exception thrown by the progress handler while
// the other readers run comes back out of the load, as it does for a small file.
TEST_F(ProviderTest, ExceptionFromLoadProgressReachesTheCallerOfALargeLoad) {
  std::string big(base::kParallelReadMinimum + 1, ' ');
  big.front() = '[';
  big.back() = ']';
  std::string file = Write("parallel.json", big);
  big = std::string();
  int reports = 0;
  view_.OnLoadProgress = [&](int64_t, int64_t) {
    if (++reports == 2) throw std::runtime_error("progress failed");
  };
  EXPECT_THROW(view_.LoadFromFile(file), std::runtime_error);
  EXPECT_EQ(reports, 2);
}

}  // namespace
}  // namespace core
