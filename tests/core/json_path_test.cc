// Path queries: compile errors, selection tables, and the order in which values come out.
#include "core/json_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/document_buffer.h"
#include "core/json_reader.h"

namespace core {
namespace {

// The text of each selected value (from its offset to the end SkipJsonValue finds, blanks
// trimmed), in the order reported.
std::vector<std::string> Select(const std::string& document, const std::string& path,
                                std::vector<uint64_t>* offsets = nullptr) {
  auto buffer = base::DocumentBuffer::FromString(document);
  TVJSONPath engine;
  JSONPathError error = engine.Compile(path);
  EXPECT_FALSE(error) << path << ": " << error.Message();
  std::vector<std::string> values;
  engine.OnMatch = [&](uint64_t offset) {
    const char* start = buffer->data() + offset;
    const char* end = SkipJsonValue(start);
    if (end == nullptr) end = start + 1;
    while (end > start && IsJsonBlank(end[-1])) --end;
    values.emplace_back(start, end);
    if (offsets) offsets->push_back(offset);
    return true;
  };
  EXPECT_TRUE(engine.Run(buffer->data()));
  EXPECT_EQ(engine.MatchCount(), values.size());
  return values;
}

struct SelectCase {
  const char* document;
  const char* path;
  std::vector<std::string> values;
};

using V = std::vector<std::string>;

TEST(JsonPathTest, SelectionTable) {
  const char* abc = R"({"a":[10,20,30]})";
  const SelectCase cases[] = {
      {R"({"a":{"b":5}})", "$.a.b", V{"5"}},
      {R"({"a":{"b":5}})", "$.A.b", V{}},  // the first byte compares exactly
      {R"({"name":1})", "$.nAME", V{"1"}},
      {R"({"a":{"b":5}})", "$a.b", V{"5"}},
      {abc, "$.a[1]", V{"20"}},
      {abc, "$.a[-1]", V{"30"}},
      {abc, "$.a[0,2]", V{"10", "30"}},
      {abc, "$.a[2,0]", V{"10"}},  // the list's last entry leaves the array
      {abc, "$.a[0:1]", V{"10", "20"}},  // the end is inclusive
      {abc, "$.a[*]", V{"10", "20", "30"}},
      {abc, "$.a.*", V{"10", "20", "30"}},
      {abc, "$.a[+1]", V{"20"}},
      {abc, "$.a[-+1]", V{"30"}},
      {R"({"a":1})", R"($["a"])", V{"1"}},
      {R"({"a.b":1,"a":{"b":2}})", R"($["a.b"])", V{"1"}},
      {R"({"b":1,"a":{"b":2}})", "$..b", V{"2"}},  // descends one level or more
      {R"({"a":1,"a":2})", "$.a", V{"1"}},         // a name takes its first member
      {R"({"a":1,"b":[2,3]})", "$.*", V{"1", "[2,3]"}},
      {R"([{"x":1},{"x":2},{"y":3}])", "$[*].x", V{"1", "2"}},
      {R"({'a':1, b = 2, "c" : 3})", "$.b", V{"2"}},  // lenient member names
      {R"({"a":5})", "$.a.b", V{}},   // scalars are not looked into
      {R"({"a":[1]})", "$.a.x", V{}},  // a name selects no item
      {R"({"a":{"0":1}})", "$.a[0]", V{}},  // an index selects no member
      {R"({"a":1})", "$", V{R"({"a":1})"}},  // the root alone
      {"  \n [1,2]", "$[1]", V{"2"}},        // blanks before the document
      {"  \n [1,2]", "$", V{"[1,2]"}},
      {"[1] [2]", "$[0]", V{"1"}},  // only the first top-level document
      {"", "$", V{}},
      {R"({"a":1,"b":2)", "$.b", V{"2"}},  // an unclosed object still lists its members
      {R"({"a":1,"b":,"c":3})", "$.c", V{}},  // a member the reader rejects ends the object
      {R"({"a":1,"b":)", "$..", V{"1"}},     // a name with no value at the end of the text
  };
  for (const SelectCase& c : cases) {
    EXPECT_EQ(Select(c.document, c.path), c.values) << c.path << " on " << c.document;
  }
}

// Negative numbers count from the end, slices take defaults that mean "from the first" and "to
// the last", and items are counted as the visit lists them.
TEST(JsonPathTest, IndexesSlicesAndListsTable) {
  const char* six = R"({"a":[0,1,2,3,4,5]})";
  const SelectCase cases[] = {
      {six, "$.a[-6]", V{"0"}},
      {six, "$.a[-7]", V{}},
      {six, "$.a[6]", V{}},
      {six, "$.a[0,-1]", V{"0", "5"}},
      {six, "$.a[-1,0]", V{"0"}},  // the last entry, 0, leaves the array
      {six, "$.a[1,3,5]", V{"1", "3", "5"}},
      {six, "$.a[4:]", V{"4", "5"}},
      {six, "$.a[:1]", V{"0", "1"}},
      {six, "$.a[-2:]", V{"4", "5"}},
      {six, "$.a[1:-2]", V{"1", "2", "3", "4"}},
      {six, "$.a[::2]", V{"0", "2", "4"}},
      {six, "$.a[1::2]", V{"1", "3", "5"}},
      {six, "$.a[0:4:-2]", V{"0", "2", "4"}},  // downwards from the end: 4, 2, 0
      {six, "$.a[::-2]", V{"1", "3", "5"}},    // downwards from the last item: 5, 3, 1
      {six, "$.a[::0]", V{}},                  // a step of 0 selects nothing
      {six, "$.a[1:3:0]", V{}},
      {six, "$.a[-100:1]", V{"0", "1"}},
      {six, "$.a[3:1]", V{}},
      {six, "$.a[:]", V{"0", "1", "2", "3", "4", "5"}},
      {R"({"a":[1,2,]})", "$.a[-1]", V{"2"}},  // a trailing comma adds no item
      {R"({"a":[1 2]})", "$.a[-1]", V{"2"}},   // nor does a missing comma lose one
      {R"({"a":[]})", "$.a[-1]", V{}},
      {R"({"a":[]})", "$.a[0]", V{}},
      {"[1,2,NaN]", "$[-1]", V{}},        // an array that cannot be read: nothing from the end
      {"[1,2,NaN]", "$[0:-1]", V{}},
      {"[1,2,NaN]", "$[1]", V{"2"}},      // but the items before the fault are there
      {"[1,2,NaN]", "$[*]", V{"1", "2"}},
  };
  for (const SelectCase& c : cases) {
    EXPECT_EQ(Select(c.document, c.path), c.values) << c.path << " on " << c.document;
  }
}

struct ErrorCase {
  const char* path;
  const char* message;
};

TEST(JsonPathTest, CompileErrorTable) {
  const ErrorCase cases[] = {
      {"x", "Error in 1: $ not found"},
      {"", "Error in 1: $ not found"},
      {"$.", "Error in 3: Invalid Token"},
      {"$.a b", "Error in 4: Invalid Token"},  // a blank
      {"$[1", "Error in 4: ] token not found"},
      {"$[a]", "Error in 5: ] token not found"},  // a bare name runs past the bracket
      {"$[-]", "Error in 4: Invalid Number"},
      {"$[1:2x]", "Error in 6: : not found"},
      {"$[1:x]", "Error in 5: Invalid Number"},
      {"$[1,x]", "Error in 5: Invalid Number"},
      {"$[2147483648]", "Error in 12: Invalid Number"},  // beyond 32 bits
      {"$[99999999999999999999]", "Error in 12: Invalid Number"},
      {"$[\"\"]", "Error in 3: Invalid Token"},
  };
  for (const ErrorCase& c : cases) {
    TVJSONPath engine;
    JSONPathError error = engine.Compile(c.path);
    EXPECT_EQ(error.Message(), c.message) << c.path;
    EXPECT_TRUE(engine.Steps().empty());
  }
}

TEST(JsonPathTest, CompiledSteps) {
  TVJSONPath engine;
  ASSERT_FALSE(engine.Compile("$..a[-2147483648][1:2:3][4,-5][*].*[\"q\"\"x\"]"));
  const auto& steps = engine.Steps();
  ASSERT_EQ(steps.size(), 8u);
  EXPECT_EQ(steps[0].Kind, TVJSONPath::StepKind::kDescendant);
  EXPECT_EQ(steps[1].Kind, TVJSONPath::StepKind::kName);
  EXPECT_EQ(steps[1].Name, "a");
  EXPECT_EQ(steps[2].Kind, TVJSONPath::StepKind::kIndex);
  EXPECT_EQ(steps[2].Index, INT32_MIN);
  EXPECT_EQ(steps[3].Kind, TVJSONPath::StepKind::kSlice);
  EXPECT_EQ(steps[3].Start, 1);
  EXPECT_EQ(steps[3].End, 2);
  EXPECT_EQ(steps[3].StepBy, 3);
  EXPECT_EQ(steps[4].Kind, TVJSONPath::StepKind::kList);
  EXPECT_EQ(steps[4].Entries, (std::vector<int32_t>{4, -5}));
  EXPECT_TRUE(steps[4].NeedsCount);
  EXPECT_EQ(steps[5].Kind, TVJSONPath::StepKind::kWildcard);
  EXPECT_EQ(steps[6].Kind, TVJSONPath::StepKind::kWildcard);
  EXPECT_EQ(steps[7].Name, "q\"\"x");  // a doubled quote stays two quote characters

  ASSERT_FALSE(engine.Compile("$." + std::string(300, 'n')));
  EXPECT_EQ(engine.Steps()[0].Name.size(), TVJSONPath::kMaxNameLength);
}

// Descendant steps visit subtrees twice; the offsets still come out ascending and each once.
TEST(JsonPathTest, DescendantResultsAscendAndAreUnique) {
  const std::string document =
      R"({"a":{"x":{"b":1},"b":2,"y":[{"b":3},[{"b":{"b":4}}]]},"b":5})";
  std::vector<uint64_t> offsets;
  EXPECT_EQ(Select(document, "$..b", &offsets), (V{"1", "2", "3", R"({"b":4})", "4"}));
  for (const char* path : {"$..", "$....", "$......b", "$.a..[*]", "$..[*]", "$..[0]"}) {
    offsets.clear();
    Select(document, path, &offsets);
    EXPECT_FALSE(offsets.empty()) << path;
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_LT(offsets[i - 1], offsets[i]) << path;
  }
  EXPECT_EQ(Select(R"({"a":[1,{"b":2}]})", "$.."), (V{R"([1,{"b":2}])", "1", R"({"b":2})", "2"}));
}

// Several descendant steps over deep nesting: each value is looked at once, not once per way the
// steps could reach it (which grows with the depth to the power of the descendant steps).
TEST(JsonPathTest, DescendantStepsVisitEachValueOnce) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += R"({"a":[)";
  deep += "1";
  for (int i = 0; i < 200; ++i) deep += "]}";
  auto buffer = base::DocumentBuffer::FromString(deep);
  for (const char* path : {"$..........", "$..a..a..a..a..[0]", "$...*...*...*...*"}) {
    TVJSONPath engine;
    ASSERT_FALSE(engine.Compile(path)) << path;
    uint64_t asked = 0;
    engine.ShouldStop = [&] { return ++asked > 10000; };  // 400 values
    EXPECT_TRUE(engine.Run(buffer->data())) << path << " asked " << asked;
    EXPECT_GT(engine.MatchCount(), 150u) << path;
  }
}

TEST(JsonPathTest, StopsWhenAskedOrRefused) {
  auto buffer = base::DocumentBuffer::FromString("[1,2,3,4,5]");
  TVJSONPath engine;
  ASSERT_FALSE(engine.Compile("$[*]"));
  int seen = 0;
  engine.OnMatch = [&](uint64_t) { return ++seen < 2; };
  EXPECT_FALSE(engine.Run(buffer->data()));
  EXPECT_EQ(seen, 2);

  seen = 0;
  int asked = 0;
  engine.OnMatch = [&](uint64_t) { return ++seen, true; };
  engine.ShouldStop = [&] { return ++asked > 3; };
  EXPECT_FALSE(engine.Run(buffer->data()));
  EXPECT_EQ(seen, 3);
}

// Nesting far beyond the reader's limit: the visit ends where the reader gives up, without
// running out of stack.
TEST(JsonPathTest, DeepNestingEndsQuietly) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  EXPECT_TRUE(Select(deep, "$..").empty());
  std::string ok = std::string(400, '[') + "7" + std::string(400, ']');
  EXPECT_EQ(Select(ok, "$..").back(), "7");
}

}  // namespace
}  // namespace core
