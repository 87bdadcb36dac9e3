#include "core/json_info_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/main_loop.h"
#include "core/csv_writer.h"
#include "core/json_reader.h"
#include "core/json_reader_test_util.h"
#include "core/text_writer.h"
#include "main_loop_test_util.h"

namespace core {
namespace {

using Outcome = JSONInfoOutcome;
using testing_util::Nested;

struct Walked {
  JSONInfoResult result;
  JSONInfoCounters counters;
  std::vector<std::string> keys;
};

Walked WalkText(std::string_view text) {
  auto buffer = base::DocumentBuffer::FromString(text);
  base::OrderedDictionary keys;
  Walked w;
  w.result = WalkJsonInfo(*buffer, keys, w.counters);
  w.keys = keys.Keys();
  return w;
}

// Counters in their fixed order: keys, objects, arrays, strings, numbers, booleans, nulls,
// documents.
JSONInfoCounters C(int64_t k, int64_t o, int64_t a, int64_t s, int64_t n, int64_t b, int64_t nu,
                   int64_t d) {
  return JSONInfoCounters{k, o, a, s, n, b, nu, d};
}

std::string Show(const JSONInfoCounters& c) {
  return "K" + std::to_string(c.KeyCount) + " O" + std::to_string(c.ObjectCount) + " A" +
         std::to_string(c.ArrayCount) + " S" + std::to_string(c.StringCount) + " N" +
         std::to_string(c.NumberCount) + " B" + std::to_string(c.BooleanCount) + " Nu" +
         std::to_string(c.NullCount) + " D" + std::to_string(c.DocumentCount);
}

struct Case {
  const char* name;
  std::string text;
  JSONInfoCounters counters;
  std::vector<std::string> keys;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walked w = WalkText(c.text);
    EXPECT_EQ(w.result.Outcome, Outcome::kDone);
    EXPECT_EQ(Show(w.counters), Show(c.counters));
    EXPECT_EQ(w.keys, c.keys);
  }
}

// ---------------------------------------------------------------------------------------------
// Counters and key paths

TEST(JsonInfoWalkTest, CountsAndKeyPathsOfPlainJson) {
  ExpectCases({
      {"members, items and a nested member", R"({"a":1,"b":[true,null,"x"],"c":{"d":2.5}})",
       C(7, 1, 1, 1, 2, 1, 1, 1), {"a", "b", "c.d"}},
      {"nested array", "[1,[2]]", C(3, 0, 1, 0, 2, 0, 0, 1), {""}},
      {"three records on three lines", "{\"a\":1,\"b\":2}\n{\"b\":3,\"c\":4}\n{\"a\":5}\n",
       C(5, 0, 0, 0, 5, 0, 0, 3), {"a", "b", "c"}},
      {"empty array", "[]", C(0, 0, 0, 0, 0, 0, 0, 1), {}},
      {"empty object", "{}", C(0, 0, 0, 0, 0, 0, 0, 1), {}},
      {"empty containers with blanks", "[ ]\n{\r\n}", C(0, 0, 0, 0, 0, 0, 0, 2), {}},
      {"empty nested containers", R"({"a":[],"b":{}})", C(2, 1, 1, 0, 0, 0, 0, 1), {}},
      {"arrays of arrays", "[[1,2],[3,[4]]]", C(7, 0, 3, 0, 4, 0, 0, 1), {"", "."}},
      {"key paths through arrays", R"({"a":[{"b":1},{"b":2,"c":[3]}],"d":[[{"e":null}]]})",
       C(11, 3, 4, 0, 3, 0, 1, 1), {"a..b", "a..c", "d...e"}},
      {"CSV columns", R"({"a":{"b":1},"c":[1,2],"d":[{"e":1}]})", C(8, 2, 2, 0, 4, 0, 0, 1),
       {"a.b", "c", "d..e"}},
      {"top-level array of records", R"([{"a":1,"b":"x"},{"a":2,"c":false}])",
       C(6, 2, 0, 1, 2, 1, 0, 1), {".a", ".b", ".c"}},
      {"scalar items and containers mixed", R"({"x":[{"y":1},2,[3]]})",
       C(6, 1, 2, 0, 3, 0, 0, 1), {"x..y", "x", "x."}},
      {"pretty printed", "{\n  \"a\": [\n    1,\n    \"two\"\n  ],\n  \"b\": null\n}\n",
       C(4, 0, 1, 1, 1, 0, 1, 1), {"a", "b"}},
      {"JSON Lines with one shape", "{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n", C(3, 0, 0, 0, 3, 0, 0, 3),
       {"a"}},
      {"numbers as the lenient reader takes them", "[-1,2.5e-3,1.2.3,0123,--]",
       C(5, 0, 0, 0, 5, 0, 0, 1), {""}},
      {"names are raw, escapes as written", R"({"a\"b":1,"\u00e9":2,"x.y":3})",
       C(3, 0, 0, 0, 3, 0, 0, 1), {"a\\\"b", "\\u00e9", "x.y"}},
      {"escaped quotes and backslashes in values",
       R"(["a\"b","c\\","d\\\"e\\\\",""])", C(4, 0, 0, 4, 0, 0, 0, 1), {""}},
      {"non-ASCII and control bytes inside strings", "[\"caf\xc3\xa9 \x01\t\"]",
       C(1, 0, 0, 1, 0, 0, 0, 1), {""}},
      {"names may repeat", R"({"a":1,"a":{"a":2}})", C(3, 1, 0, 0, 2, 0, 0, 1), {"a", "a.a"}},
  });
}

// The walk expects each record's members in the order of the previous record; every way the
// next record can differ must still give its own names.
TEST(JsonInfoWalkTest, RecordsOfChangingShape) {
  const std::string n14(14, 'x'), n15(15, 'y'), n16(16, 'z');
  ExpectCases({
      {"names that are prefixes of each other",
       R"([{"ab":1,"a":2},{"a":3,"ab":4},{"abc":5},{"a b":6},{"a":7}])",
       C(12, 5, 0, 0, 7, 0, 0, 1), {".ab", ".a", ".abc", ".a b"}},
      {"a blank before the colon", "[{\"a\":1},{\"a\" :2},{\"a\"\n:3}]",
       C(6, 3, 0, 0, 3, 0, 0, 1), {".a"}},
      {"an escaped quote after the expected name", R"([{"a":1},{"a\":2":3}])",
       C(4, 2, 0, 0, 2, 0, 0, 1), {".a", ".a\\\":2"}},
      {"names around the inline length",
       "[{\"" + n14 + "\":1,\"" + n15 + "\":2,\"" + n16 + "\":3},{\"" + n14 + "\":1,\"" + n15 +
           "\":2,\"" + n16 + "\":3},{\"" + n16 + "\":1,\"" + n15 + "\":2,\"" + n14 + "\":3}]",
       C(12, 3, 0, 0, 9, 0, 0, 1), {"." + n14, "." + n15, "." + n16}},
      {"the same names in other objects", R"({"a":{"b":1,"c":2},"d":{"b":3,"c":{"b":4}}})",
       C(7, 3, 0, 0, 4, 0, 0, 1), {"a.b", "a.c", "d.b", "d.c.b"}},
      {"a member becomes a container and back", R"([{"a":1},{"a":{"b":2}},{"a":[3]},{"a":4}])",
       C(10, 5, 1, 0, 4, 0, 0, 1), {".a", ".a.b"}},
  });
}

// The top-level documents are read one after another as the writers read them: scalars are
// documents, and a bracket in a string or a comment between documents starts none.
TEST(JsonInfoWalkTest, TopLevelDocumentsAreReadOneAfterAnother) {
  ExpectCases({
      {"a scalar alone", "42", C(0, 0, 0, 0, 0, 0, 0, 1), {}},
      {"a string alone", "\"x\"", C(0, 0, 0, 0, 0, 0, 0, 1), {}},
      {"empty containers", "[] {}", C(0, 0, 0, 0, 0, 0, 0, 2), {}},
      {"empty text", "", C(0, 0, 0, 0, 0, 0, 0, 0), {}},
      {"blanks only", " \r\n\t ", C(0, 0, 0, 0, 0, 0, 0, 0), {}},
      {"scalars between documents", "5\n{\"a\":1}\n\"s\"\n[true]",
       C(2, 0, 0, 0, 1, 1, 0, 4), {"a", ""}},
      {"documents separated by commas", "{\"a\":1},{\"b\":2}", C(2, 0, 0, 0, 2, 0, 0, 2),
       {"a", "b"}},
      {"a bracket inside a top-level string", "\"x[1]\"", C(0, 0, 0, 0, 0, 0, 0, 1), {}},
      {"a bracket in a comment after the document", "{\"a\":1}/* { */",
       C(1, 0, 0, 0, 1, 0, 0, 1), {"a"}},
      {"a bracket in a line comment between documents", "{\"a\":1}\n// {\n{\"b\":2}",
       C(2, 0, 0, 0, 2, 0, 0, 2), {"a", "b"}},
      {"the text ends at the first NUL", std::string("[1]\0[2]", 7), C(1, 0, 0, 0, 1, 0, 0, 1),
       {""}},
  });
}

// The provider hands the walk the documents its root shows: text before the first one and after
// the one container is not read.
TEST(JsonInfoWalkTest, OnlyTheDocumentsOfTheSpanAreRead) {
  struct Spanned {
    std::string text;
    TopLevelSpan span;
    JSONInfoCounters counters;
  };
  const std::vector<Spanned> cases = {
      {")]}'\n[1]", {5}, C(1, 0, 0, 0, 1, 0, 0, 1)},
      {"[1]} ]", {0, 3}, C(1, 0, 0, 0, 1, 0, 0, 1)},
      {"{\"a\":1} x", {0, 7}, C(1, 0, 0, 0, 1, 0, 0, 1)},
      // A document that starts inside the span is read to its end.
      {"[1] [2,3] [4]", {0, 5}, C(3, 0, 0, 0, 3, 0, 0, 2)},
  };
  for (const Spanned& c : cases) {
    SCOPED_TRACE(c.text);
    auto buffer = base::DocumentBuffer::FromString(c.text);
    base::OrderedDictionary keys;
    JSONInfoCounters counters;
    EXPECT_EQ(WalkJsonInfo(*buffer, keys, counters, nullptr, c.span).Outcome, Outcome::kDone);
    EXPECT_EQ(Show(counters), Show(c.counters));
  }
}

TEST(JsonInfoWalkTest, CountsWhatTheLenientReaderAccepts) {
  ExpectCases({
      {"trailing comma in an array", "[1,2,]", C(2, 0, 0, 0, 2, 0, 0, 1), {""}},
      {"trailing comma in an object", R"({"a":1,})", C(1, 0, 0, 0, 1, 0, 0, 1), {"a"}},
      {"missing commas in an array", "[1 2 \"x\"]", C(3, 0, 0, 1, 2, 0, 0, 1), {""}},
      {"missing comma between members", R"({"a":1 "b":2})", C(2, 0, 0, 0, 2, 0, 0, 1),
       {"a", "b"}},
      {"extra commas in an array", "[,1,,2,,]", C(2, 0, 0, 0, 2, 0, 0, 1), {""}},
      {"comma only", "[,]", C(0, 0, 0, 0, 0, 0, 0, 1), {}},
      {"comments wherever blanks stand",
       "/*c*/[/*a*/1//b\n,/*c*/2/*d*/]//e\n{//f\r\"k\" :/**/3}",
       C(3, 0, 0, 0, 3, 0, 0, 2), {"", "k"}},
      {"single-quoted names and values", "{'a':'xy', 'b c':1}", C(2, 0, 0, 1, 1, 0, 0, 1),
       {"a", "b c"}},
      {"bare names with = or :", "{a=1, $b_2:true, c.d[0]:null}", C(3, 0, 0, 0, 1, 1, 1, 1),
       {"a", "$b_2", "c.d[0]"}},
      {"numeric member names", "{1:2}", C(1, 0, 0, 0, 1, 0, 0, 1), {"1"}},
      {"call forms and regular expressions count as no kind",
       R"({"d":new Date(1),"o":ObjectId("x"),"r":/a.b/i,"t":Timestamp (1, 2)})",
       C(4, 0, 0, 0, 0, 0, 0, 1), {"d", "o", "r", "t"}},
      {"literals need an end byte", "[true ,false\t,null\n]", C(3, 0, 0, 0, 0, 2, 1, 1), {""}},
  });
}

TEST(JsonInfoWalkTest, MalformedTextEndsTheWalk) {
  struct Bad {
    const char* text;
    Outcome outcome;
    std::vector<std::string> keys;  // recorded before the walk ended
  };
  const std::vector<Bad> cases = {
      {"[1,2", Outcome::kMalformed, {""}},
      {"{\"a\":1", Outcome::kMalformed, {"a"}},
      {"[\"abc", Outcome::kMalformed, {""}},
      {"[\"abc\\", Outcome::kMalformed, {""}},
      {"{\"a\":1,,\"b\":2}", Outcome::kMalformed, {"a"}},
      {"{,\"a\":1}", Outcome::kMalformed, {}},
      {"{\"a\"}", Outcome::kMalformed, {}},
      {"{\"a\" 1}", Outcome::kMalformed, {}},
      {"{\"a\":}", Outcome::kMalformed, {"a"}},
      {"{\"a\",\"b\":1}", Outcome::kMalformed, {}},
      {"{\"a\":1,\"b\":[x]}", Outcome::kMalformed, {"a", "b"}},
      {"[NaN]", Outcome::kMalformed, {""}},
      {"[True]", Outcome::kMalformed, {""}},
      {"[.5]", Outcome::kMalformed, {""}},
      {"[+1]", Outcome::kMalformed, {""}},
      {"[nul]", Outcome::kMalformed, {""}},
      {"['a b]", Outcome::kMalformed, {""}},
      {"{-x:1}", Outcome::kMalformed, {}},
      {"[1 /* open", Outcome::kMalformed, {""}},
      {"[1 // open", Outcome::kMalformed, {""}},
      {"[1}", Outcome::kMalformed, {""}},
      {"{\"a\":1]", Outcome::kMalformed, {"a"}},
      {"[\xc3\xa9]", Outcome::kMalformed, {""}},
      {"{\"ok\":1}\n[1,", Outcome::kMalformed, {"ok", ""}},
      // Text that is no document, before, between or after documents.
      {")]}'\n[1]", Outcome::kMalformed, {}},
      {"[1]} ]", Outcome::kMalformed, {""}},
      {"{\"a\":1} x {\"b\":2}", Outcome::kMalformed, {"a"}},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    Walked w = WalkText(c.text);
    EXPECT_EQ(w.result.Outcome, c.outcome);
    EXPECT_EQ(w.keys, c.keys);
  }
}

TEST(JsonInfoWalkTest, NestingStopsAtTheReadersLimit) {
  Walked ok = WalkText(Nested(501, "[", "1", "]"));
  EXPECT_EQ(ok.result.Outcome, Outcome::kDone);
  EXPECT_EQ(Show(ok.counters), Show(C(501, 0, 500, 0, 1, 0, 0, 1)));
  ASSERT_EQ(ok.keys.size(), 1u);
  EXPECT_EQ(ok.keys[0], std::string(499, '.'));

  Walked objects = WalkText(Nested(501, "{\"a\":", "1", "}"));
  EXPECT_EQ(objects.result.Outcome, Outcome::kDone);
  EXPECT_EQ(objects.counters.ObjectCount, 500);

  Walked deep = WalkText(Nested(502, "[", "1", "]"));
  EXPECT_EQ(deep.result.Outcome, Outcome::kTooDeep);
  EXPECT_EQ(deep.result.ErrorOffset, 501u);  // the 502nd bracket
  EXPECT_TRUE(deep.keys.empty());

  // Far deeper than any stack could follow by recursion.
  Walked very_deep = WalkText(std::string(2'000'000, '['));
  EXPECT_EQ(very_deep.result.Outcome, Outcome::kTooDeep);
}

TEST(JsonInfoWalkTest, StopFlagEndsTheWalk) {
  std::string text = "[";
  for (int i = 0; i < 1000; ++i) text += "{\"a\":1},";
  text += "]";
  auto buffer = base::DocumentBuffer::FromString(text);
  base::OrderedDictionary keys;
  JSONInfoCounters counters;
  std::atomic<bool> stop{true};
  EXPECT_EQ(WalkJsonInfo(*buffer, keys, counters, &stop).Outcome, Outcome::kStopped);
  EXPECT_LE(keys.Count(), 1u);  // the flag is tested after the first key at the latest
  stop = false;
  EXPECT_EQ(WalkJsonInfo(*buffer, keys, counters, &stop).Outcome, Outcome::kDone);
}

// Strings whose end falls anywhere in and across the scan's 32-byte windows, with runs of
// backslashes of every length before quotes.
TEST(JsonInfoWalkTest, StringEndsAcrossWindowsAndBackslashRuns) {
  for (int lead = 0; lead < 70; ++lead) {
    for (int run = 0; run < 6; ++run) {
      std::string body(static_cast<size_t>(lead), 'a');
      body.append(static_cast<size_t>(run), '\\');
      // An odd run escapes the quote that follows, which then belongs to the string.
      if (run % 2) body += "\"b";
      const std::string text = "{\"" + body + "\":\"" + body + "\",\"z\":[\"" + body + "\"]}";
      SCOPED_TRACE(text);
      Walked w = WalkText(text);
      ASSERT_EQ(w.result.Outcome, Outcome::kDone);
      EXPECT_EQ(Show(w.counters), Show(C(3, 0, 1, 2, 0, 0, 0, 1)));
      EXPECT_EQ(w.keys, (std::vector<std::string>{body, "z"}));
      // Without its closing quote the string runs into the end of the text.
      EXPECT_EQ(WalkText("[\"" + body).result.Outcome, Outcome::kMalformed);
    }
  }
}

// Every string of up to nine quotes, backslashes and letters, at several alignments: the walk
// accepts exactly what the reader's SkipJsonValue accepts.
TEST(JsonInfoWalkTest, ShortStringsAgreeWithTheReader) {
  const char alphabet[] = {'a', '\\', '"'};
  std::string body;
  std::function<void(int)> all = [&](int left) {
    for (int lead : {0, 13, 31}) {
      const std::string text = std::string(static_cast<size_t>(lead), ' ') + "[\"" + body + "\"]";
      // The reader's block loads stay inside the buffer's aligned allocation.
      const auto buffer = base::DocumentBuffer::FromString(text);
      const char* end = SkipJsonValue(buffer->data());
      const bool accepted = end && *end == '\0';
      Walked w = WalkText(text);
      ASSERT_EQ(w.result.Outcome == Outcome::kDone, accepted) << text;
    }
    if (left == 0) return;
    for (char c : alphabet) {
      body.push_back(c);
      all(left - 1);
      body.pop_back();
    }
  };
  all(9);
}

TEST(JsonInfoWalkTest, KeyPathsKeepFirstSeenOrderAndExistingIndexes) {
  auto buffer = base::DocumentBuffer::FromString(R"([{"b":1,"a":{"c":2}},{"d":3,"b":4}])");
  base::OrderedDictionary keys;
  keys.Add(".d");  // already present: keeps index 0
  JSONInfoCounters counters;
  ASSERT_EQ(WalkJsonInfo(*buffer, keys, counters).Outcome, Outcome::kDone);
  EXPECT_EQ(keys.Keys(), (std::vector<std::string>{".d", ".b", ".a.c"}));
  // A second walk into the same dictionary adds nothing.
  ASSERT_EQ(WalkJsonInfo(*buffer, keys, counters).Outcome, Outcome::kDone);
  EXPECT_EQ(keys.Count(), 3u);
}

// More distinct members than the path cache holds, and prefixes longer than its byte budget: the
// walk goes on without the cache and the key paths are the same.
TEST(JsonInfoWalkTest, KeyPathsBeyondThePathCache) {
  std::string text = "{";
  std::vector<std::string> expected;
  for (int i = 0; i < 70000; ++i) {
    std::string name("k");
    name += std::to_string(i);
    text.append("\"").append(name).append("\":{\"v\":1,\"w\":[2]},");
    expected.push_back(name + ".v");
    expected.push_back(name + ".w");
  }
  text += "\"tail\":{\"x\":[{\"y\":1}]}}";
  expected.push_back("tail.x..y");
  Walked wide = WalkText(text);
  ASSERT_EQ(wide.result.Outcome, Outcome::kDone);
  EXPECT_EQ(wide.keys, expected);
  EXPECT_EQ(wide.counters.ObjectCount, 70002);

  // 250 levels of 600-byte names: the prefixes alone would take some 19 MB.
  std::string deep;
  std::string path;
  std::vector<std::string> deep_expected;
  for (int i = 0; i < 250; ++i) {
    const std::string name(600, static_cast<char>('a' + i % 26));
    deep += "{\"s\":0,\"" + name + "\":";
    deep_expected.push_back(path + "s");
    path += name + ".";
  }
  deep += "[1]";
  deep_expected.push_back(path.substr(0, path.size() - 1));
  for (int i = 0; i < 250; ++i) deep += ",\"t\":0}";
  for (int i = 249; i >= 0; --i) {
    std::string prefix;
    for (int j = 0; j < i; ++j) prefix += std::string(600, static_cast<char>('a' + j % 26)) + ".";
    deep_expected.push_back(prefix + "t");
  }
  Walked long_paths = WalkText(deep);
  ASSERT_EQ(long_paths.result.Outcome, Outcome::kDone);
  EXPECT_EQ(long_paths.keys, deep_expected);
}

// ---------------------------------------------------------------------------------------------
// Random lenient documents against the rules, computed while generating them

class DocumentGenerator {
 public:
  explicit DocumentGenerator(uint32_t seed) : rng_(seed) {}

  // A text of several top-level documents, with the expected counters and key paths.
  std::string Make(JSONInfoCounters& counters, std::vector<std::string>& keys) {
    counters_ = {};
    keys_.clear();
    seen_.clear();
    std::string text;
    const int documents = Pick(1, 4);
    for (int i = 0; i < documents; ++i) {
      // A scalar document counts as a document alone; brackets in it or in a comment between
      // documents start nothing.
      if (Chance(4)) {
        const char* const scalars[] = {"\"plain, text\"", " 7 ", "\"[x, {y\"", "null "};
        text += scalars[Pick(0, 3)];
        ++counters_.DocumentCount;
      }
      if (Chance(5)) text += Chance(2) ? "/* { [ */" : "\n// ] {\n";
      text += Chance(2) ? "\n" : " ";
      Container(text, "", 0, Pick(0, 1) == 0);
      ++counters_.DocumentCount;
    }
    counters = counters_;
    keys = keys_;
    return text;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int one_in) { return Pick(1, one_in) == 1; }

  void Key(const std::string& key) {
    if (seen_.insert(key).second) keys_.push_back(key);
  }

  void Blank(std::string& text) {
    switch (Pick(0, 9)) {
      case 0: text += " "; break;
      case 1: text += "\n  "; break;
      case 2: text += "/* c */"; break;
      case 3: text += "// line\n"; break;
      case 4: text += "\r\n\t"; break;
      default: break;
    }
  }

  std::string Chars() {
    static const char* const pieces[] = {"a", "b", "Z", "0", " ", "\\\"", "\\\\", "\\n",
                                         "\\u00e9", "\xc3\xa9", "/", "{", "]", ":", ","};
    std::string s;
    const int n = Chance(5) ? Pick(20, 90) : Pick(0, 8);
    for (int i = 0; i < n; ++i) s += pieces[Pick(0, 14)];
    return s;
  }

  std::string Name(std::string& raw) {
    switch (Pick(0, 5)) {
      case 0: {  // bare
        raw = std::string(1, static_cast<char>('a' + Pick(0, 25))) + (Chance(2) ? "_x" : "");
        return raw + (Chance(3) ? "=" : ":");
      }
      case 1: {  // single-quoted, no quote or control byte inside
        raw = Chance(2) ? "s q" : "sq";
        return "'" + raw + "':";
      }
      default:
        raw = Chars();
        return "\"" + raw + "\"" + (Chance(4) ? " " : "") + ":";
    }
  }

  // Writes a scalar and says what may follow it: a literal needs a literal-end byte, a number
  // that a bare name follows without a comma would take the name's `e` in, and a regular
  // expression runs to the next comma or closing bracket.
  enum class After { kAnything, kBlankOrComma, kComma };
  After Scalar(std::string& text) {
    switch (Pick(0, 9)) {
      case 0: case 1: case 2:
        text += "\"" + Chars() + "\"";
        ++counters_.StringCount;
        break;
      case 3: case 4:
        text += std::to_string(Pick(-100000, 100000)) + (Chance(2) ? ".5e3" : "");
        ++counters_.NumberCount;
        return After::kBlankOrComma;
      case 5:
        text += Chance(2) ? "true " : "false\n";
        ++counters_.BooleanCount;
        break;
      case 6:
        text += "null\t";
        ++counters_.NullCount;
        break;
      case 7:
        text += "'single'";
        ++counters_.StringCount;
        break;
      case 8:
        text += "new Date(5)";
        break;
      default:
        text += "/re.x/g";
        return After::kComma;
    }
    return After::kAnything;
  }

  // Writes one object or array with prefix `prefix`.
  void Container(std::string& text, const std::string& prefix, int depth, bool object) {
    text += object ? "{" : "[";
    const int count = depth > 6 ? Pick(0, 2) : Pick(0, 6);
    bool scalar_item_seen = false;
    After after = After::kAnything;
    for (int i = 0; i < count; ++i) {
      if (after == After::kComma) {
        text += ",";
      } else {
        if (after == After::kBlankOrComma) text += " ";
        Blank(text);
        if (i > 0) {
          // Arrays take any number of commas, objects one at most.
          if (object) {
            if (!Chance(5)) text += ",";
          } else {
            const int commas = Chance(6) ? Pick(0, 3) : 1;
            text.append(static_cast<size_t>(commas), ',');
          }
        }
      }
      Blank(text);
      after = After::kAnything;
      std::string raw;
      if (object) {
        text += Name(raw);
        Blank(text);
      }
      ++counters_.KeyCount;
      const int kind = Pick(0, depth > 6 ? 9 : 5);
      if (kind <= 1) {
        const bool child_object = kind == 0;
        ++(child_object ? counters_.ObjectCount : counters_.ArrayCount);
        Container(text, object ? prefix + raw + "." : prefix + ".", depth + 1, child_object);
      } else {
        if (object) {
          Key(prefix + raw);
        } else if (!scalar_item_seen) {
          scalar_item_seen = true;
          Key(prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1));
        }
        after = Scalar(text);
      }
    }
    if (after != After::kComma) Blank(text);
    if (count > 0 && Chance(4)) text += ",";  // trailing comma
    Blank(text);
    text += object ? "}" : "]";
  }

  std::mt19937 rng_;
  JSONInfoCounters counters_;
  std::vector<std::string> keys_;
  std::set<std::string> seen_;
};

TEST(JsonInfoWalkTest, RandomLenientDocumentsMatchTheRules) {
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    DocumentGenerator generator(seed);
    JSONInfoCounters expected;
    std::vector<std::string> expected_keys;
    const std::string text = generator.Make(expected, expected_keys);
    Walked w = WalkText(text);
    ASSERT_EQ(w.result.Outcome, Outcome::kDone) << "seed " << seed << ": " << text;
    ASSERT_EQ(Show(w.counters), Show(expected)) << "seed " << seed << ": " << text;
    ASSERT_EQ(w.keys, expected_keys) << "seed " << seed << ": " << text;
  }
}

// The CSV writer looks every scalar up among the key paths: a complete walk leaves none out.
TEST(JsonInfoWalkTest, KeyPathsCoverEveryCsvCell) {
  const char* const texts[] = {
      R"([{"a":1,"b":2},{"a":3}])",
      R"({"id":5,"v":[{"x":1},[2,[3]]],"w":{"y":[true,null]}})",
      "{'a':1, b=2 /* c */ \"c\":[1 2,,3,]}\n{\"d\":new Date(1)}",
      R"({"a\"b":{"c\\":[{"e":"x"}]}})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto buffer = base::DocumentBuffer::FromString(text);
    base::OrderedDictionary keys;
    JSONInfoCounters counters;
    ASSERT_EQ(WalkJsonInfo(*buffer, keys, counters).Outcome, Outcome::kDone);
    // The writer decodes in place: it gets a writable copy, padded like the document.
    auto copy = base::DocumentBuffer::Allocate(buffer->size());
    std::memcpy(copy->mutable_data(), buffer->data(), buffer->size());
    TTextWriter writer;
    ExportResult result = WriteCsv(writer, "", keys, copy->mutable_data());
    EXPECT_TRUE(result.ok()) << result.Message();
  }
}

// ---------------------------------------------------------------------------------------------
// The thread

using test_util::RunLoopFor;
using test_util::RunLoopUntil;

class JsonInfoThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { base::MarkMainThread(); }
  void TearDown() override {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
};

// An owner as the provider is one: it remembers the run it waits for and adopts results only
// from that run.
struct Owner {
  uint64_t current = 0;
  int done_events = 0;
  int stale_events = 0;
  int terminations = 0;
  JSONInfoCounters counters;
  std::shared_ptr<base::OrderedDictionary> key_paths;

  std::shared_ptr<TVJSONInfoThread> Start(base::DocumentBufferPtr text,
                                          std::shared_ptr<base::ThreadSink> sink = nullptr) {
    auto thread = TVJSONInfoThread::Create(
        std::move(text),
        [this](const TVJSONInfoThread& sender) {
          ++terminations;
          if (sender.RunId() != current) ++stale_events;
        },
        std::make_shared<base::OrderedDictionary>(),
        [this](const TVJSONInfoThread& sender) {
          if (sender.RunId() != current) {
            ++stale_events;
            return;
          }
          ++done_events;
          counters = sender.Counters();
          key_paths = sender.KeyPaths();
        },
        std::move(sink));
    if (thread) current = thread->RunId();
    return thread;
  }

  // As the provider stops its statistics: forget the run, then ask it to end.
  void Stop(TVJSONInfoThread& thread) {
    current = 0;
    thread.Stop();
  }
};

TEST_F(JsonInfoThreadTest, DoneEventCarriesTheResultsThenTheThreadEnds) {
  Owner owner;
  auto text = base::DocumentBuffer::FromString(R"({"a":1,"b":[true,null,"x"],"c":{"d":2.5}})");
  std::weak_ptr<TVJSONInfoThread> weak;
  {
    auto thread = owner.Start(text);
    ASSERT_TRUE(thread);
    weak = thread;
  }
  text.reset();  // the thread keeps the text alive
  ASSERT_TRUE(RunLoopUntil([&] { return owner.terminations == 1; }));
  EXPECT_EQ(owner.done_events, 1);
  EXPECT_EQ(owner.stale_events, 0);
  EXPECT_EQ(Show(owner.counters), Show(C(7, 1, 1, 1, 2, 1, 1, 1)));
  ASSERT_TRUE(owner.key_paths);
  EXPECT_EQ(owner.key_paths->Keys(), (std::vector<std::string>{"a", "b", "c.d"}));
  EXPECT_TRUE(RunLoopUntil([&] { return weak.expired(); }));  // it freed itself
}

TEST_F(JsonInfoThreadTest, MalformedTextEndsWithoutDoneEvent) {
  Owner owner;
  auto thread = owner.Start(base::DocumentBuffer::FromString(R"({"a":1,"b":[1,2,}})"));
  ASSERT_TRUE(thread);
  ASSERT_TRUE(RunLoopUntil([&] { return owner.terminations == 1; }));
  EXPECT_EQ(owner.done_events, 0);
  EXPECT_EQ(thread->Result().Outcome, Outcome::kMalformed);
  EXPECT_EQ(thread->KeyPaths()->Keys(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(JsonInfoThreadTest, NullTextIsAnEmptyDocument) {
  Owner owner;
  ASSERT_TRUE(owner.Start(nullptr));
  ASSERT_TRUE(RunLoopUntil([&] { return owner.terminations == 1; }));
  EXPECT_EQ(owner.done_events, 1);
  EXPECT_EQ(Show(owner.counters), Show(JSONInfoCounters{}));
}

// The walk may have finished and its done event be on its way when the owner stops the thread:
// the event must still not arrive.
TEST_F(JsonInfoThreadTest, NoDoneEventAfterStopEvenWhenTheWalkHadFinished) {
  Owner owner;
  auto thread = owner.Start(base::DocumentBuffer::FromString("[1,2,3]"));
  ASSERT_TRUE(thread);
  // The walk is over and the thread waits in its hand-over to the main loop, not yet run.
  while (thread->Result().Outcome == Outcome::kRunning) g_usleep(1000);
  thread->Stop();
  ASSERT_TRUE(RunLoopUntil([&] { return owner.terminations == 1; }));
  RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(owner.done_events, 0);
}

TEST_F(JsonInfoThreadTest, StopWhileWalkingEndsWithoutDoneEvent) {
  std::string big = "[";
  for (int i = 0; i < 200000; ++i) big += R"({"id":1,"name":"x","tags":["a","b"]},)";
  big += "]";
  Owner owner;
  auto thread = owner.Start(base::DocumentBuffer::FromString(big));
  ASSERT_TRUE(thread);
  thread->Stop();
  ASSERT_TRUE(RunLoopUntil([&] { return owner.terminations == 1; }));
  EXPECT_EQ(owner.done_events, 0);
  const Outcome outcome = thread->Result().Outcome;
  EXPECT_TRUE(outcome == Outcome::kStopped) << static_cast<int>(outcome);
}

TEST_F(JsonInfoThreadTest, DetachedSinkDropsBothEvents) {
  Owner owner;
  auto sink = base::ThreadSink::Create();
  auto thread = owner.Start(base::DocumentBuffer::FromString("[1]"), sink);
  ASSERT_TRUE(thread);
  sink->Detach();  // the owner goes away
  while (thread->Result().Outcome == Outcome::kRunning) g_usleep(1000);
  RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(owner.done_events, 0);
  EXPECT_EQ(owner.terminations, 0);
}

// Stop and restart as reloads do: every run but the last is stopped at once, half of them with
// their sink detached. Only the last run's results are adopted; late events of the others are
// recognised by their run id.
TEST_F(JsonInfoThreadTest, StopAndRestartManyTimes) {
  std::string text = "[";
  for (int i = 0; i < 300; ++i) text += R"({"a":1,"b":{"c":[1,"x",null]}},)";
  text += "]";
  auto buffer = base::DocumentBuffer::FromString(text);
  Owner owner;
  std::vector<std::shared_ptr<TVJSONInfoThread>> runs;
  std::set<uint64_t> ids;
  constexpr int kRuns = 1000;
  for (int i = 0; i < kRuns; ++i) {
    auto sink = base::ThreadSink::Create();
    auto thread = owner.Start(buffer, sink);
    ASSERT_TRUE(thread);
    EXPECT_TRUE(ids.insert(thread->RunId()).second);
    if (i + 1 < kRuns) {
      owner.Stop(*thread);
      if (i % 2) sink->Detach();
    }
    runs.push_back(std::move(thread));
    if (i % 50 == 0) g_main_context_iteration(nullptr, FALSE);  // some late events meanwhile
  }
  // Runs with attached sinks end with a termination event each; the stale ones are ignored.
  ASSERT_TRUE(RunLoopUntil([&] { return owner.terminations == kRuns / 2 + 1; }));
  RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(owner.done_events, 1);
  EXPECT_EQ(Show(owner.counters), Show(C(2100, 600, 300, 300, 600, 0, 300, 1)));
  EXPECT_EQ(owner.key_paths, runs.back()->KeyPaths());
  EXPECT_EQ(owner.key_paths->Keys(), (std::vector<std::string>{".a", ".b.c"}));
  EXPECT_EQ(owner.terminations, kRuns / 2 + 1);
  EXPECT_EQ(owner.stale_events, kRuns / 2);
}

}  // namespace
}  // namespace core
