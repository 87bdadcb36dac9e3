// Row texts of the JSON tree, made from real scans of small documents: the five parts per value
// kind, the match ranges, and the mapping of buffer offsets into a cell.
#include "core/node_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/format_registry.h"
#include "core/format_test_util.h"
#include "core/json_document.h"

namespace core {
namespace {

using tree_test::At;

// Each test loads small documents from a temporary folder into a view, then reads the NodeTexts of
// nodes reached by child-index paths from the store's root.
class NodeTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterHeadlessJson();
  }
  // Clearing the JSON registration stops the registration made in SetUp from carrying into the
  // next test.
  void TearDown() override { FormatClassRegistry::Clear(TVFormat::vfJSON); }

  void Load(const std::string& text) {
    // Closing first lets one test call Load twice, as TopLevelDocumentsAndIndexLabels does, with
    // the second document replacing the first.
    view_.Close();
    ASSERT_TRUE(view_.LoadFromFile(folder_.Write("doc.json", text)));
  }
  NodeStore& Store() { return view_.Viewer()->Store(); }
  // The node at `path`, scanning the children of every node on the way.
  core::Node* NodeAt(std::initializer_list<uint32_t> path) {
    core::Node* n = Store().Root();
    for (uint32_t i : path) {
      // Children are filled lazily. A node that reports children but holds none yet gets them from
      // the provider before it is indexed, and an index past the end yields nullptr.
      if (n->ChildCount() == 0 && n->HasChildren()) view_.Provider()->InitChildren(n);
      n = n->Child(i);
      if (!n) return nullptr;
    }
    return n;
  }
  NodeTexts Texts(std::initializer_list<uint32_t> path) {
    core::Node* n = NodeAt(path);
    // The failure is recorded, but the test goes on with empty texts rather than dereferencing
    // null.
    EXPECT_NE(n, nullptr);
    return n ? GetNodeTexts(*n, *view_.Provider()->Data()) : NodeTexts{};
  }

  tree_test::TempFolder folder_;
  // Declared before view_, so it is constructed before its address is handed to the view's
  // constructor.
  int parent_ = 0;
  TVView view_{&parent_};
};

// Only the leading byte counts. "f" and "FALSE" are booleans, and "new Date(1)" counts as null
// because it begins with n. "-1" and ".5" are numbers, while "+1", "'q'" and "undefined" fall to
// kOther.
TEST(ValueKindTest, FirstByteDecides) {
  const struct {
    std::string_view value;
    CellValueKind kind;
  } cases[] = {
      {"\"s\"", CellValueKind::kString},    {"-1", CellValueKind::kNumber},
      {".5", CellValueKind::kNumber},       {"0", CellValueKind::kNumber},
      {"9e3", CellValueKind::kNumber},      {"true", CellValueKind::kBoolean},
      {"f", CellValueKind::kBoolean},       {"True", CellValueKind::kBoolean},
      {"FALSE", CellValueKind::kBoolean},   {"null", CellValueKind::kNull},
      {"Null", CellValueKind::kNull},       {"[", CellValueKind::kArray},
      {"{}", CellValueKind::kObject},       {"'q'", CellValueKind::kOther},
      {"/re/", CellValueKind::kOther},      {"new Date(1)", CellValueKind::kNull},
      {"undefined", CellValueKind::kOther}, {"", CellValueKind::kOther},
      {"+1", CellValueKind::kOther},
  };
  // Streaming the value names the failing case.
  for (const auto& c : cases) EXPECT_EQ(ValueKindOf(c.value), c.kind) << c.value;
}

// Cells read name, " : ", value. A container with children shows "{...}" or "[...]" and an empty
// one shows "{}" or "[]". Array elements get an index label "[i]" followed by two spaces.
TEST_F(NodeTextsTest, CellTextPerKind) {
  Load(R"({"id": 42, "config": {"a": 1}, "empty": {}, "items": [5, true, null, "x", 'q', false,)"
       R"( [], [1], {}, {"k": 2}, -0.5, /re/i], "": "blank", "esc\u0041": "v\u0042"})");
  const struct {
    std::initializer_list<uint32_t> path;
    std::string cell;
    CellValueKind kind;
  } cases[] = {
      {{0}, "id : 42", CellValueKind::kNumber},
      {{1}, "config : {...}", CellValueKind::kObject},
      {{2}, "empty : {}", CellValueKind::kObject},
      {{3}, "items : [...]", CellValueKind::kArray},
      {{3, 0}, "[0]  : 5", CellValueKind::kNumber},
      {{3, 1}, "[1]  : true", CellValueKind::kBoolean},
      {{3, 2}, "[2]  : null", CellValueKind::kNull},
      {{3, 3}, "[3]  : \"x\"", CellValueKind::kString},
      {{3, 4}, "[4]  : 'q'", CellValueKind::kOther},
      {{3, 5}, "[5]  : false", CellValueKind::kBoolean},
      {{3, 6}, "[6]  : []", CellValueKind::kArray},
      {{3, 7}, "[7]  : [...]", CellValueKind::kArray},
      {{3, 8}, "[8]  : {}", CellValueKind::kObject},
      {{3, 9}, "[9]  : {...}", CellValueKind::kObject},
      {{3, 10}, "[10]  : -0.5", CellValueKind::kNumber},
      {{3, 11}, "[11]  : /re/i", CellValueKind::kOther},
      {{3, 9, 0}, "k : 2", CellValueKind::kNumber},
      {{4}, " : \"blank\"", CellValueKind::kString},
      // Names and values keep their escapes: decoding is a matter of drawing.
      {{5}, "esc\\u0041 : \"v\\u0042\"", CellValueKind::kString},
  };
  for (const auto& c : cases) {
    const NodeTexts t = Texts(c.path);
    EXPECT_EQ(t.CellText(4096), c.cell);
    EXPECT_EQ(t.Length(), c.cell.size()) << c.cell;
    // The label ends with the separator, so label and value together rebuild the whole cell.
    EXPECT_EQ(t.Label(4096) + t.Value(4096), c.cell);
    EXPECT_EQ(t.Kind, c.kind) << c.cell;
  }
}

TEST_F(NodeTextsTest, TopLevelDocumentsAndIndexLabels) {
  // Newline-separated top-level documents become indexed children of the root, so the third one is
  // index 2.
  Load("{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n");
  EXPECT_EQ(Texts({2}).CellText(100), "[2]  : {...}");
  std::string items = "[";
  // Thirteen items make the last index two digits wide, "[12]".
  for (int i = 0; i < 13; ++i) items += i ? ",true" : "true";
  Load(items + "]");
  const NodeTexts t = Texts({12});
  EXPECT_EQ(t.CellText(100), "[12]  : true");
  EXPECT_EQ(t.Label(100), "[12]  : ");
  EXPECT_EQ(t.Value(100), "true");
}

TEST_F(NodeTextsTest, CappedTextsNeverCopyMoreThanAsked) {
  const std::string big(100000, 'x');
  Load("{\"name\": \"" + big + "\"}");
  const NodeTexts t = Texts({0});
  // Length is the full, uncapped size: 4 for the name, 3 for " : ", 100000 x's and 2 quotes,
  // 100009 in all.
  EXPECT_EQ(t.Length(), 4 + 3 + big.size() + 2);
  // Ten characters: "name", " : ", the opening quote and two x's.
  EXPECT_EQ(t.CellText(10), "name : \"xx");
  EXPECT_EQ(t.Label(3), "nam");
  EXPECT_EQ(t.Value(5), "\"xxxx");
  EXPECT_EQ(t.CellText(2048).size(), 2048u);
}

// Ranges are pairs of 1-based inclusive cell positions, and the scalar range includes its quotes.
// For example, "\"value\"" sits at 0-based 6..12 and so reads 7..13.
TEST_F(NodeTextsTest, MatchRangesCoverNameAndScalarOnly) {
  Load(R"({"key": "value", "obj": {"a": 1}, "": 7, "arr": [10]})");
  {
    // "key : "value"": the name at 1..3, the scalar at 7..13.
    const NodeTexts::Ranges r = Texts({0}).MatchRanges();
    ASSERT_EQ(r.size, 4u);
    EXPECT_EQ((std::array<int64_t, 4>{r.pairs[0], r.pairs[1], r.pairs[2], r.pairs[3]}),
              (std::array<int64_t, 4>{1, 3, 7, 13}));
  }
  {
    // A container's summary is no range.
    const NodeTexts::Ranges r = Texts({1}).MatchRanges();
    ASSERT_EQ(r.size, 2u);
    EXPECT_EQ(r.pairs[0], 1);
    EXPECT_EQ(r.pairs[1], 3);
  }
  {
    // The empty name gives no range; " : 7" has its scalar at 4.
    const NodeTexts::Ranges r = Texts({2}).MatchRanges();
    ASSERT_EQ(r.size, 2u);
    EXPECT_EQ(r.pairs[0], 4);
    EXPECT_EQ(r.pairs[1], 4);
  }
  {
    // "[0]  : 10": the index label is no range.
    const NodeTexts::Ranges r = Texts({3, 0}).MatchRanges();
    ASSERT_EQ(r.size, 2u);
    // "[0]  : " is seven characters long, so 10 sits at 1-based positions 8 and 9.
    EXPECT_EQ(r.pairs[0], 8);
    EXPECT_EQ(r.pairs[1], 9);
  }
}

// CellPositionOf gives the same 1-based position a match range uses, and 0 for an offset that
// lands outside the name and the scalar.
TEST_F(NodeTextsTest, BufferOffsetsMapIntoTheCell) {
  const std::string doc = R"({"key": "value", "n": [12]})";
  Load(doc);
  const NodeTexts key = Texts({0});
  const auto off = [&](std::string_view s) { return static_cast<uint64_t>(doc.find(s)); };
  EXPECT_EQ(key.CellPositionOf(off("key")), 1);
  EXPECT_EQ(key.CellPositionOf(off("key") + 2), 3);
  EXPECT_EQ(key.CellPositionOf(off("\"value")), 7);     // the scalar keeps its quote
  // In "\"value\"" the quote is at 7, v at 8, a at 9 and l at 10.
  EXPECT_EQ(key.CellPositionOf(off("lue")), 10);
  EXPECT_EQ(key.CellPositionOf(off("\"key")), 0);       // the name's quote is not in the cell
  EXPECT_EQ(key.CellPositionOf(off(": \"value")), 0);   // nor the document's colon
  EXPECT_EQ(key.CellPositionOf(off(", \"n")), 0);
  const NodeTexts item = Texts({1, 0});
  EXPECT_EQ(item.CellPositionOf(off("12")), 8);  // "[0]  : 12"
  EXPECT_EQ(item.CellPositionOf(off("2]")), 9);
}

// BufferSpansFrom takes a 0-based cell position and returns the buffer spans of the name and the
// scalar as begin/end pairs, clipped to what lies at or after that position. A part wholly before
// the cut becomes empty.
TEST_F(NodeTextsTest, BufferSpansBehindACut) {
  const std::string doc = R"({"name": "0123456789"})";
  Load(doc);
  const NodeTexts t = Texts({0});  // name : "0123456789"
  const uint64_t name = doc.find("name"), value = doc.find("\"0123");
  // Uncut, the name spans its 4 letters without quotes, and the scalar spans its 12 bytes: quote,
  // ten digits, quote.
  auto spans = t.BufferSpansFrom(0);
  EXPECT_EQ(spans[0].begin, name);
  EXPECT_EQ(spans[0].end, name + 4);
  EXPECT_EQ(spans[1].begin, value);
  EXPECT_EQ(spans[1].end, value + 12);
  spans = t.BufferSpansFrom(2);  // inside the name
  EXPECT_EQ(spans[0].begin, name + 2);
  EXPECT_EQ(spans[1].begin, value);
  spans = t.BufferSpansFrom(5);  // in the separator: the name is wholly before it
  EXPECT_EQ(spans[0].begin, spans[0].end);
  EXPECT_EQ(spans[1].begin, value);
  spans = t.BufferSpansFrom(10);  // inside the scalar, which starts at cell position 7
  // Position 10 is 3 past the scalar's start at 7, so its span starts at value + 3.
  EXPECT_EQ(spans[1].begin, value + 3);
  EXPECT_EQ(spans[1].end, value + 12);
  // The cell is 4 + 3 + 12 = 19 long, so a cut at its end leaves the scalar span empty.
  spans = t.BufferSpansFrom(19);
  EXPECT_EQ(spans[1].begin, spans[1].end);
}

}  // namespace
}  // namespace core
