// The CSV writer against exact bytes: columns from the key paths, one row per array item and per
// top-level document, RFC 4180 quoting where a cell would not read back, and its failures.
#include "core/csv_writer.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ordered_dictionary.h"
#include "core/export_writer_test_util.h"
#include "core/text_writer.h"
#include "disk_full_test_util.h"

namespace core {
namespace {

std::string WriteCsvText(std::string_view input, const std::vector<std::string>& key_paths,
                         ExportResult* result = nullptr, std::string_view prefix = {}) {
  base::OrderedDictionary dictionary;
  for (const auto& key : key_paths) dictionary.Add(key);
  const std::string text(input);  // NUL-terminated; the writer only reads it
  TTextWriter writer;
  ExportResult r = WriteCsv(writer, prefix, dictionary, text);
  EXPECT_EQ(text, input) << "the CSV writer changed its input";
  std::string out = writer.TakeText();
  EXPECT_EQ(out.find('\0'), std::string::npos) << "a NUL byte in the output";
  if (result) *result = r;
  return out;
}

struct CsvGolden {
  std::string input;
  std::vector<std::string> key_paths;
  std::string expected;
};

TEST(ExportCsv, ExactBytes) {
  const std::vector<CsvGolden> cases = {
      {R"([{"a":1,"b":2},{"a":3}])", {".a", ".b"}, "\".a\",\".b\"\r\n1,2\r\n3,\r\n"},
      {R"({"x":[1,2]})", {"x"}, "\"x\"\r\n1\r\n2\r\n"},
      {R"({"id":5,"v":[{"x":1}]})", {"id", "v..x"}, "\"id\",\"v..x\"\r\n5,1\r\n"},
      {R"({"a":1})", {"a"}, "\"a\"\r\n1\r\n"},
      {"[1,2]", {""}, "\"\"\r\n1\r\n2\r\n"},
      {R"({"s":"a,b"})", {"s"}, "\"s\"\r\n\"a,b\"\r\n"},
      {R"({"a":{"b":1},"c":[1,2],"d":[{"e":1}]})", {"a.b", "c", "d..e"},
       "\"a.b\",\"c\",\"d..e\"\r\n1,1,\r\n1,2,\r\n1,,1\r\n"},
      // JSON Lines: one row per record.
      {"{\"a\":1,\"b\":true}\n{\"a\":2}\n{\"b\":null}\n", {"a", "b"},
       "\"a\",\"b\"\r\n1,true\r\n2,\r\n,null\r\n"},
      {"[1]\n[2]\n", {""}, "\"\"\r\n1\r\n2\r\n"},
      {"[]", {""}, "\"\"\r\n"},
      {"", {"a"}, "\"a\"\r\n"},
      {"{}\n[]\n{\"a\":[]}\n[[],{}]", {"a"}, "\"a\"\r\n"},
      // Scalar items of nested arrays share the array's key; items add an empty step.
      {R"({"c":[[1,2],3]})", {"c", "c."}, "\"c\",\"c.\"\r\n,1\r\n,2\r\n3,\r\n"},
      {R"([[{"a":1}]])", {"..a"}, "\"..a\"\r\n1\r\n"},
      // Raw text of every scalar; trailing blanks, comments and extra commas dropped.
      {"{'a' : 'x' , \"b\":-1.5e3 /* c */, c: null,}", {"a", "b", "c"},
       "\"a\",\"b\",\"c\"\r\n'x',-1.5e3,null\r\n"},
      // Cells RFC 4180 would split or misread are quoted, quotes doubled.
      {R"~({"q":"say \"hi\"","d":new Date(1, 2),"o":ObjectId("x"),"r":/a,b/})~", {"q", "d", "o", "r"},
       "\"q\",\"d\",\"o\",\"r\"\r\n\"\"\"say \\\"\"hi\\\"\"\"\"\",\"new Date(1, 2)\","
       "\"ObjectId(\"\"x\"\")\",\"/a,b/\"\r\n"},
      {"{\"l\":\"two\nlines\",\"n\":\"x\"}", {"l", "n"}, "\"l\",\"n\"\r\n\"two\nlines\",\"x\"\r\n"},
      // Header cells too: a key path with a quote in it.
      {"{'a\"b':1}", {"a\"b"}, "\"\"\"a\\\"\"b\"\"\"\r\n1\r\n"},
      {"[1 2]", {""}, "\"\"\r\n1\r\n2\r\n"},
      // Top-level scalars have no key path (the statistics skip them): no rows of their own.
      {"1\n{\"a\":2}\n\"x\"", {"a"}, "\"a\"\r\n2\r\n"},
      {"1\n2", {""}, "\"\"\r\n"},
  };
  for (const CsvGolden& c : cases) {
    ExportResult result;
    std::string out = WriteCsvText(c.input, c.key_paths, &result);
    EXPECT_TRUE(result.ok()) << c.input << ": " << result.Message();
    EXPECT_EQ(out, c.expected) << c.input;
  }
}

// Every scalar of a record reaches the CSV: the rows an array makes carry the record's other
// cells, whether they stand before, between or after the arrays, and a record whose arrays make
// no row writes one row of its own.
TEST(ExportCsv, RowsOfArraysCarryEveryOtherCellOfTheirRecord) {
  const std::vector<CsvGolden> cases = {
      {R"({"v":[1,2],"id":5})", {"v", "id"}, "\"v\",\"id\"\r\n1,5\r\n2,5\r\n"},
      {R"({"a":1,"v":[1,2],"b":2,"w":[3],"c":3})", {"a", "v", "b", "w", "c"},
       "\"a\",\"v\",\"b\",\"w\",\"c\"\r\n1,1,2,,3\r\n1,2,2,,3\r\n1,,2,3,3\r\n"},
      // Nested arrays: the items of each inner array, with the record's cells.
      {R"({"id":1,"m":[[1,2],[3]],"z":9})", {"id", "m.", "z"},
       "\"id\",\"m.\",\"z\"\r\n1,1,9\r\n1,2,9\r\n1,3,9\r\n"},
      // Arrays of objects: each item is a record of its own inside the outer one.
      {R"({"id":7,"items":[{"n":1,"tags":["x","y"],"w":2},{"n":3}],"end":true})",
       {"id", "items..n", "items..tags", "items..w", "end"},
       "\"id\",\"items..n\",\"items..tags\",\"items..w\",\"end\"\r\n"
       "7,1,\"x\",2,true\r\n7,1,\"y\",2,true\r\n7,3,,,true\r\n"},
      // Scalars inside nested objects after the array.
      {R"({"v":[1],"user":{"id":4,"name":"n"}})", {"v", "user.id", "user.name"},
       "\"v\",\"user.id\",\"user.name\"\r\n1,4,\"n\"\r\n"},
      // An empty array or object item makes no row; its record's cells still get one.
      {R"({"a":1,"v":[],"w":[{}]})", {"a", "v", "w..x"}, "\"a\",\"v\",\"w..x\"\r\n1,,\r\n"},
      // JSON Lines mixing both.
      {"{\"v\":[1],\"id\":1}\n{\"id\":2}\n", {"v", "id"}, "\"v\",\"id\"\r\n1,1\r\n,2\r\n"},
      // A repeated name: the item's value stands in its row only.
      {R"({"a":5,"b":[1,{"a":2}],"a2":0})", {"a", "b", "b..a", "a2"},
       "\"a\",\"b\",\"b..a\",\"a2\"\r\n5,1,,0\r\n5,,2,0\r\n"},
  };
  for (const CsvGolden& c : cases) {
    ExportResult result;
    std::string out = WriteCsvText(c.input, c.key_paths, &result);
    EXPECT_TRUE(result.ok()) << c.input << ": " << result.Message();
    EXPECT_EQ(out, c.expected) << c.input;
  }
}

TEST(ExportCsv, PrefixOfAnExportedValue) {
  ExportResult result;
  EXPECT_EQ(WriteCsvText(R"([{"b":1},{"b":2}])", {"a..b"}, &result, "a."),
            "\"a..b\"\r\n1\r\n2\r\n");
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(WriteCsvText("[1,2]", {"a"}, &result, "a."), "\"a\"\r\n1\r\n2\r\n");
  EXPECT_TRUE(result.ok());
}

TEST(ExportCsv, FailuresNameTheirCause) {
  ExportResult result;
  EXPECT_EQ(WriteCsvText(R"({"a":1,"x":{"y":2}})", {"a"}, &result), "\"a\"\r\n");
  EXPECT_EQ(result.error, ExportError::kMissingKeyPath);
  EXPECT_EQ(result.key, "x.y");
  EXPECT_EQ(result.Message(), "Problem in CSV export: x.y");

  for (std::string input : {"{\"a\":1,}x", "{\"a\":1,,}", "{/*c*/ -:1}", "{\"a\":tru}",
                            "{\"a\":1", "[1,2", "{\"a\":[1}", "{\"a\"}"}) {
    WriteCsvText(input, {"a", ""}, &result);
    EXPECT_EQ(result.error, ExportError::kMalformed) << input;
  }
  // A record that fails after earlier rows: the rows stay, the result says what happened.
  EXPECT_EQ(WriteCsvText("{\"a\":1}\n{\"a\":[}", {"a"}, &result), "\"a\"\r\n1\r\n");
  EXPECT_EQ(result.error, ExportError::kMalformed);
}

TEST(ExportCsv, StopsCleanlyPastTheReadersLimit) {
  // The innermost scalar of 501 nested arrays sits under 500 item steps.
  ExportResult result;
  WriteCsvText(testing::NestedContainers(501, false), {std::string(499, '.')}, &result);
  EXPECT_TRUE(result.ok()) << result.Message();
  std::string key_501 = "a";
  for (int i = 1; i < 501; ++i) key_501 += ".a";
  WriteCsvText(testing::NestedContainers(501, true), {key_501}, &result);
  EXPECT_TRUE(result.ok()) << result.Message();
  for (bool objects : {false, true}) {
    WriteCsvText(testing::NestedContainers(502, objects), {""}, &result);
    EXPECT_EQ(result.error, ExportError::kTooDeep);
    WriteCsvText(testing::NestedContainers(200000, objects), {""}, &result);
    EXPECT_EQ(result.error, ExportError::kTooDeep);
  }
}

TEST(ExportCsv, DiskFullFailsTheExport) {
  const std::string big = testing::ManyRecords();
  base::OrderedDictionary keys;
  keys.Add(".key");
  keys.Add(".n");
  auto writer = TTextWriter::CreateFile(::testing::TempDir() + "/csv_disk_full.csv", nullptr);
  ASSERT_TRUE(writer);
  testing_util::FileSizeLimit limit(64 * 1024);
  ExportResult result = WriteCsv(*writer, "", keys, big);
  EXPECT_EQ(result.error, ExportError::kWriteFailed);
  EXPECT_EQ(result.write_error, EFBIG);
  EXPECT_FALSE(writer->Close());
}

}  // namespace
}  // namespace core
