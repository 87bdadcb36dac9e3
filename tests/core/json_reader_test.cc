// Table tests of the lenient reader routines. Every input sits at the very end of an exactly sized
// allocation, so a read past its NUL fails under AddressSanitizer; the skip and string-end cases
// run through every block kernel and through the plain reference reader.
#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/json_reader_kernels.h"
#include "core/json_reader_reference.h"
#include "core/json_reader_test_util.h"

namespace core {
namespace {

using testing_util::ExactText;
using testing_util::Nested;

struct Implementation {
  std::string name;
  const char* (*skip)(const char*);
  const char* (*find_string_end)(const char*);
  const char* (*skip_listed)(const char*, int);
};

std::vector<Implementation> AllImplementations() {
  std::vector<Implementation> all = {
      {"public", [](const char* p) { return SkipJsonValue(p); },
       [](const char* p) { return FindJsonStringEnd(p); },
       [](const char* p, int open) { return SkipListedJsonValue(p, open); }},
      {"reference", reference::SkipJsonValue, reference::FindJsonStringEnd,
       reference::SkipListedJsonValue},
  };
  for (const auto* kernel :
       {&json_kernels::Sse2Kernel(), json_kernels::Avx2Kernel(), json_kernels::Avx512Kernel()}) {
    if (kernel) {
      all.push_back(
          {kernel->name, kernel->skip_value, kernel->find_string_end, kernel->skip_listed_value});
    }
  }
  return all;
}

// ---------------------------------------------------------------------------------------------
// SkipJsonValue

struct SkipCase {
  std::string text;
  long expected;  // offset of the result, -1 for nullptr
};

const long kEnd = -2;  // the text's own length (the NUL)

std::vector<SkipCase> SkipCases() {
  return {
      // Plain values and where the skip stops.
      {"  [1, 2] , 3", 9},
      {"{\"a\":{\"b\":[1,2]}}x", 17},
      {"", 0},
      {"  /* c */  ", kEnd},
      {" \t\r\n", kEnd},
      {"\x01[\x1f" "1\x02]\x03", kEnd},
      {"5/*c*/", 1},
      {"[1]]", 3},
      {"true false", 5},
      {"null", kEnd},
      {"\"a\\\"b\" x", 7},
      {"\"\t\x01\x80\xff\"", kEnd},
      {"1.2.3", kEnd},
      {"--", kEnd},
      {"1e", kEnd},
      {"0123", kEnd},
      {"12abc", 2},
      {"[12abc]", -1},
      // Lenient forms that pass.
      {"{'a':1}", kEnd},
      {"{a=1}", kEnd},
      {"{1:2}", kEnd},
      {"[1,2,]", kEnd},
      {"[1 2]", kEnd},
      {"{\"a\":1,}", kEnd},
      {"{\"a\" \"b\"}", kEnd},
      {"{\"a\":1 2}", kEnd},
      {"{\"a\"}", kEnd},
      {"{a}", kEnd},
      {"{\"a\":}", kEnd},
      {"{true:1}", kEnd},
      {"{a.b[0] c:1}", kEnd},
      {",,5", kEnd},
      {"5,", 1},
      {",", kEnd},
      {"// c\n5", kEnd},
      {"// c\r5", kEnd},
      {"// c\r\n5 ", kEnd},
      {"/* a */ /* b */ 5 ", kEnd},
      {"{\"a\":[1,{\"b\":null}],\"c\":'x'}", kEnd},
      // Regular-expression literals: the flags run to the next value-end byte.
      {"[/x/g]", kEnd},
      {"[/x/,1]", kEnd},
      {"[/a.b/i, /c/]", kEnd},
      {"/x/ 5", kEnd},
      {"/x/,5", 3},
      {"/x", -1},
      {"[/x/", -1},
      // Call forms end at their closing parenthesis, also at the top level.
      {"[new Date(5)]", kEnd},
      {"ObjectId(\"x\")", kEnd},
      {"ObjectId(\"a)b\")", kEnd},
      {"new Date(1) 5", 12},
      {"new Date(1),\"b\":2}", 11},
      {"ISODate( \"2020\" ) ,1", 18},
      {"{\"a\":new Date(1),\"b\":2}", kEnd},
      {"[a b(1)]", kEnd},
      {"true(1)", kEnd},
      {"new Date(1", -1},
      {"ObjectId(\"x\"", -1},
      {"ObjectId(\"x", -1},
      {"ObjectId(\"a\\\"b\")", -1},
      {"f(", -1},
      {"[f(1]", -1},
      // Rejected values.
      {"[True]", -1},
      {"[NaN]", -1},
      {"[.5]", -1},
      {"[+1]", -1},
      {"NaN", -1},
      {"Infinity", -1},
      {"nul", -1},
      {"nullx", -1},
      {"NULL", -1},
      {"[abc]", -1},
      {"\x80", -1},
      {"[\xc3\xa9]", -1},
      {"#", -1},
      {":5", -1},
      {"=5", -1},
      {"'a b'", -1},
      {"'a\nb'", -1},
      {"{\"a\":1 \"b\":2}", -1},
      {"{\"a\",\"b\":1}", -1},
      {"{\"a\":1:2}", -1},
      {"{[1]:2}", -1},
      {"{\"a\":1]", -1},
      {"[}", -1},
      {"]", -1},
      {"}", -1},
      // Single quotes: no escapes and no doubled quotes in the skip.
      {"'it''s'", 4},
      {"['it''s']", kEnd},
      {"'a\\'", 4},
      // The text ends where a closer is still expected.
      {"[", -1},
      {"[1,2", -1},
      {"{", -1},
      {"{\"a\":1", -1},
      {"{\"a\":", -1},
      {"[[[]]", -1},
      {"\"abc", -1},
      {"\"abc\\", -1},
      {"\"abc\\\"", -1},
      {"'abc", -1},
      {"/* x", -1},
      {"/* x *", -1},
      {"/*/", -1},
      {"/", -1},
      {"[/", -1},
      {"// x", -1},
      {"5 // x", 2},
      {"[1, // x", -1},
  };
}

TEST(SkipJsonValueTest, TableThroughEveryImplementation) {
  for (const auto& impl : AllImplementations()) {
    for (const auto& c : SkipCases()) {
      ExactText text(c.text);
      long expected = c.expected == kEnd ? static_cast<long>(c.text.size()) : c.expected;
      EXPECT_EQ(text.Offset(impl.skip(text.data())), expected) << impl.name << " on [" << c.text << "]";
    }
  }
}

TEST(SkipJsonValueTest, NullPositionGivesNull) {
  EXPECT_EQ(SkipJsonValue(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(FindJsonStringEnd(static_cast<const char*>(nullptr)), nullptr);
}

TEST(SkipJsonValueTest, AcceptsExactly501OpenContainers) {
  const struct {
    std::string open, inner, close;
  } shapes[] = {{"[", "1", "]"}, {"{\"a\":", "1", "}"}, {"[{\"k\":", "0", "}]"}, {"{a=[", "", "]}"}};
  for (const auto& impl : AllImplementations()) {
    for (const auto& s : shapes) {
      int per = s.open == "[{\"k\":" || s.open == "{a=[" ? 2 : 1;
      int ok_depth = kMaxJsonDepth / per;
      std::string deep = Nested(ok_depth, s.open, s.inner, s.close);
      if (per == 2) deep = "[" + deep + "]";  // 501 = 1 + 2 * 250
      ExactText ok(deep);
      EXPECT_EQ(ok.Offset(impl.skip(ok.data())), static_cast<long>(deep.size())) << impl.name << s.open;
      std::string deeper = per == 2 ? "[" + deep + "]" : Nested(ok_depth + 1, s.open, s.inner, s.close);
      ExactText too_deep(deeper);
      EXPECT_EQ(impl.skip(too_deep.data()), nullptr) << impl.name << s.open;
    }
  }
}

TEST(SkipJsonValueTest, MatchesBracketsAtEveryDepth) {
  // Containers of alternating kinds, deeper than the 64 levels a block loop keeps at hand, with
  // siblings after each close; then the same with one close of the wrong kind at each depth.
  std::string open, close;
  auto is_object = [](int level) { return level >= 0 && level % 3 == 0; };
  for (int i = 0; i < 150; ++i) {
    open += is_object(i) ? "{\"k\":" : "[1,";
    // The sibling after a close belongs to the parent, a member or an item.
    close = std::string(is_object(i) ? "}" : "]") + (is_object(i - 1) ? ",\"j\":3" : ",2") + close;
  }
  for (const auto& impl : AllImplementations()) {
    std::string good = "[" + open + "0" + close + "]";
    ExactText text(good);
    EXPECT_EQ(text.Offset(impl.skip(text.data())), static_cast<long>(good.size())) << impl.name;
    for (size_t at = 0; at < good.size(); at += 7) {
      size_t bracket = good.find_first_of("]}", at);
      if (bracket == std::string::npos) break;
      std::string bad = good;
      bad[bracket] = bad[bracket] == ']' ? '}' : ']';
      ExactText broken(bad);
      EXPECT_EQ(impl.skip(broken.data()), nullptr) << impl.name << " at " << bracket;
    }
  }
}

TEST(SkipJsonValueTest, DepthCountsOpenContainersOnly) {
  // Thousands of containers in sequence never count as nesting.
  std::string wide = "[" ;
  for (int i = 0; i < 3000; ++i) wide += Nested(500, "[", "", "]") + ",";
  wide += "]";
  ExactText text(wide);
  for (const auto& impl : AllImplementations())
    EXPECT_EQ(text.Offset(impl.skip(text.data())), static_cast<long>(wide.size())) << impl.name;
}

// ---------------------------------------------------------------------------------------------
// SkipListedJsonValue

// Where the listing's skip and SkipJsonValue part: objects hold members, each a name, one value,
// and a comma or the closing brace, as the statistics walk and the export writers read them.
TEST(SkipListedJsonValueTest, ObjectsHoldMembersOnly) {
  const SkipCase cases[] = {
      // A member without a value, with an empty one, or with two.
      {"{\"a\"}", -1},
      {"{a}", -1},
      {"[{\"x\":{\"a\"}}]", -1},
      {"{\"a\":1,\"b\"}", -1},
      {"{\"a\":}", -1},
      {"{\"a\":,\"b\":1}", -1},
      {"{:1}", -1},
      {"{\"a\":1 2}", -1},
      {"{\"a\":1 \"b\"}", -1},
      {"{\"a\":\"x\"\"y\"}", -1},
      {"{\"a\":1true}", -1},
      {"{\"a\":new Date(1) 2}", -1},
      {"{\"a\":{} {}}", -1},
      {"{\"a\":{} 1}", -1},
      {"{\"a\":1{}}", -1},
      {"{\"a\":1[2]}", -1},
      // Names the member readers do not read.
      {"{\"a\" \"b\":1}", -1},
      {"{\"a\"=1}", -1},
      {"{\"a\"/*c*/:1}", -1},
      {"{-1:2}", -1},
      {"{1e+5:2}", -1},
      {"{a b:1}", -1},
      {"{/x/:1}", -1},
      {"{new Date(1):2}", -1},
      // Names SkipJsonValue does not read as one name either.
      {"{'a b':1}", -1},
      {"{1[2]:3}", -1},
      {"{1]:3}", -1},
      {"{null]:3}", -1},
      {"{1true]:3}", -1},
      // What they read: bare names of every kind, comments around members, trailing commas.
      {"{}", kEnd},
      {"{ }", kEnd},
      {"{\"a\":1,}", kEnd},
      {"{a=1, b : 2}", kEnd},
      {"{1:2}", kEnd},
      {"{1.5:2}", kEnd},
      {"{true:1,null:2}", kEnd},
      {"{1a[2]:3, a[0]:4, null[1]:5, 1true[2]:6, true :7}", kEnd},
      {"{1true:2}", kEnd},
      {"{'a':1}", kEnd},
      {"{ /*c*/ \"a\" : /*d*/ 1 /*e*/ , // f\n \"b\":2}", kEnd},
      {"{\"a\":/x/g,\"b\":new Date(1)}", kEnd},
      {"{\"a\":[1 2,,3,],\"b\":{\"c\":[{}]}}", kEnd},
      {"[1 2 {\"a\":'x'} [3][4]]", kEnd},
      {"{\"a\":1} 5", 8},
      {"5 {\"a\"}", 2},
  };
  for (const auto& impl : AllImplementations()) {
    for (const auto& c : cases) {
      ExactText text(c.text);
      long expected = c.expected == kEnd ? static_cast<long>(c.text.size()) : c.expected;
      EXPECT_EQ(text.Offset(impl.skip_listed(text.data(), 0)), expected)
          << impl.name << " on [" << c.text << "]";
    }
  }
}

// Depth counts from the top of the document: the containers around the value count as open.
TEST(SkipListedJsonValueTest, CountsTheContainersAroundTheValue) {
  for (const auto& impl : AllImplementations()) {
    for (int open : {0, 1, 2, 250, 437, 500, 501}) {
      const int room = kMaxJsonDepth - open;
      for (const auto& [begin, inner, end] :
           {std::tuple{"[", "1", "]"}, std::tuple{"{\"k\":", "0", "}"}}) {
        // A long first item keeps the block loop on past the first block.
        std::string fits = room > 0 ? "[" + std::string(200, ' ') + "1," +
                                          Nested(room - 1, begin, inner, end) + "]"
                                    : "7";
        ExactText ok(fits);
        EXPECT_EQ(ok.Offset(impl.skip_listed(ok.data(), open)), static_cast<long>(fits.size()))
            << impl.name << " in " << open << " " << begin;
        std::string deeper =
            "[" + std::string(200, ' ') + "1," + Nested(room, begin, inner, end) + "]";
        ExactText too_deep(deeper);
        EXPECT_EQ(impl.skip_listed(too_deep.data(), open), nullptr)
            << impl.name << " in " << open << " " << begin;
      }
    }
  }
  // Counts out of range are clamped.
  ExactText scalar("7");
  EXPECT_EQ(SkipListedJsonValue(scalar.data(), 900), scalar.data() + 1);
  ExactText array("[1]");
  EXPECT_EQ(SkipListedJsonValue(array.data(), 900), nullptr);
  EXPECT_EQ(SkipListedJsonValue(array.data(), -5), array.data() + 3);
  EXPECT_EQ(SkipListedJsonValue(static_cast<const char*>(nullptr), 0), nullptr);
}

// A caller that feeds the result back in (the top-level scan) always ends: a NUL reached inside an
// open value is nullptr, never a position it could loop on.
TEST(SkipJsonValueTest, TopLevelLoopsEnd) {
  const char* texts[] = {"[1,2", "[", "1 2 [", "{\"a\":1", "\"abc", "/* x", "// x", "new Date(1",
                         "1 2 3", "[1] [2] , , 3 // c\n", "{} {", "/x/i /y/"};
  for (const char* t : texts) {
    ExactText text(t);
    const char* p = text.data();
    int steps = 0;
    while (p && *p && steps < 100) {
      p = SkipJsonValue(p);
      ++steps;
    }
    EXPECT_LT(steps, 100) << t;
  }
  ExactText open("1 [2, 3");
  const char* second = SkipJsonValue(open.data());
  ASSERT_EQ(open.Offset(second), 2);
  EXPECT_EQ(SkipJsonValue(second), nullptr);
}

TEST(SkipJsonValueTest, CallFormValueKeepsTheNextMember) {
  // The scanner skips member values one at a time: the call form must stop at its parenthesis.
  ExactText text("{\"a\":new Date(1),\"b\":2}");
  const char* value = text.data() + 5;
  const char* after = SkipJsonValue(value);
  ASSERT_EQ(text.Offset(after), 16);
  EXPECT_EQ(*after, ',');
  JsonMemberName b = ScanJsonMemberName(after + 1);
  ASSERT_TRUE(b);
  EXPECT_EQ(std::string(b.NameStart, b.NameLength), "b");
}

TEST(SkipJsonValueTest, LongStringsAndBlanksAcrossBlocks) {
  // Escapes and quotes at every offset around 16- and 32-byte block edges.
  for (const auto& impl : AllImplementations()) {
    for (int lead = 0; lead < 70; ++lead) {
      for (int len = 0; len < 70; len += 3) {
        std::string body(len, 'a');
        if (len > 2) body[len / 2] = '\\', body[len / 2 + 1] = '"';
        std::string t = std::string(lead, ' ') + "[\"" + body + "\"" + std::string(lead, '\n') + "]" +
                        std::string(lead % 40, '\t') + "x";
        ExactText text(t);
        EXPECT_EQ(text.Offset(impl.skip(text.data())), static_cast<long>(t.size() - 1))
            << impl.name << " lead " << lead << " len " << len;
        const char* quote = text.data() + lead + 1;
        EXPECT_EQ(text.Offset(impl.find_string_end(quote)), lead + 2 + len) << impl.name;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// FindJsonStringEnd

TEST(FindJsonStringEndTest, Table) {
  const struct {
    std::string text;
    long expected;
  } cases[] = {
      {"\"ab\\\"c\"", 6},  {"\"ab", 3},   {"\"ab\\", 3}, {"\"\"", 1},     {"\"\\\\\"", 3},
      {"\"\\\\", 3},       {"\"a\nb\"", 4}, {"\"\\", 1},   {"\"\x80\"", 2}, {"\"'\"", 2},
  };
  for (const auto& impl : AllImplementations()) {
    for (const auto& c : cases) {
      ExactText text(c.text);
      EXPECT_EQ(text.Offset(impl.find_string_end(text.data())), c.expected) << impl.name << " " << c.text;
    }
  }
}

TEST(SkipJsonBlanksAndCommentsTest, Table) {
  const struct {
    std::string text;
    long expected;
  } cases[] = {
      {"  x", 2},         {"/* a */ // b\n x", 14}, {"// b\r\n/**/x", 10}, {"/* open", 0},
      {"  // open", 9},   {"/x", 0},                {"", 0},                 {" \t\n", 3},
  };
  for (const auto& c : cases) {
    ExactText text(c.text);
    EXPECT_EQ(text.Offset(SkipJsonBlanksAndComments(text.data())), c.expected) << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// ScanJsonMemberName

TEST(ScanJsonMemberNameTest, Table) {
  const struct {
    std::string text;
    bool found;
    std::string name;
    long value_offset;
  } cases[] = {
      {"\"k\" : 1", true, "k", 5},
      {"\"k\":1", true, "k", 4},
      {"\"\":1", true, "", 3},
      {"\"a\\\"b\":1", true, "a\\\"b", 7},
      {"'a b' :1", true, "a b", 7},
      {"k = 1", true, "k", 3},
      {"k:1", true, "k", 2},
      {"$x_1:1", true, "$x_1", 5},
      {"123:4", true, "123", 4},
      {"a.b[0]:1", true, "a.b[0]", 7},
      {"k\n:", true, "k", 3},
      {"\"k\" = 1", false, "", 0},
      {"'k' = 1", false, "", 0},
      {"'a\tb':1", false, "", 0},
      {"'ab", false, "", 0},
      {"\"ab", false, "", 0},
      {"\"ab\\", false, "", 0},
      {"\"ab\"", false, "", 0},
      {"k", false, "", 0},
      {"k 1", false, "", 0},
      {"k,", false, "", 0},
      {" k:1", false, "", 0},
      {"-1:2", false, "", 0},
      {"{", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    ExactText text(c.text);
    std::string before(text.data(), text.size());
    JsonMemberName m = ScanJsonMemberName(text.data());
    EXPECT_EQ(static_cast<bool>(m), c.found) << c.text;
    EXPECT_EQ(std::string(text.data(), text.size()), before) << "wrote into " << c.text;
    if (!m || !c.found) continue;
    EXPECT_EQ(std::string(m.NameStart, m.NameLength), c.name) << c.text;
    EXPECT_EQ(text.Offset(m.ValuePosition), c.value_offset) << c.text;
  }
  EXPECT_FALSE(ScanJsonMemberName(nullptr));
}

// ---------------------------------------------------------------------------------------------
// ReadJsonScalar

struct ScalarCase {
  std::string text;
  bool ok;
  std::string value;  // decoded bytes; "<null>" for a nullptr Value
  bool is_string;
  char terminator;
  long cursor;  // offset of Cursor on success
};

TEST(ReadJsonScalarTest, Table) {
  const std::string kNull = "<null>";
  const ScalarCase cases[] = {
      // Strings and their escapes.
      {"\"a\\u00e9\\uD83D\\uDE00\\u0000\"", true, "a\xC3\xA9\xF0\x9F\x98\x80?", true, 0, 27},
      {"\"\\uDE00\\uD83D\"", true, "\xF0\x9F\x98\x80", true, 0, 14},
      {"\"\\q\"", true, "q", true, 0, 4},
      {"\"\\b\\t\\n\\f\\r\\/\\\\\\\"\"", true, "\b\t\n\f\r/\\\"", true, 0, 18},
      {"\"\\u0041\\u07FF\\u20AC\\uFFFF\"", true, "A\xDF\xBF\xE2\x82\xAC\xEF\xBF\xBF", true, 0, 26},
      {"\"\\u001f\"", true, "\x1f", true, 0, 8},
      {"\"\\uD83D\"", true, "?", true, 0, 8},
      {"\"\\uD83Dx\"", true, "?x", true, 0, 9},
      {"\"\\uD83D\\u0041\"", true, "?A", true, 0, 14},
      {"\"\\uDE00\\uDE00\"", true, "??", true, 0, 14},
      {"\"\\uD83D\\uD83D\\uDE00\"", true, "?\xF0\x9F\x98\x80", true, 0, 20},
      {"\"\\u12\" ,", true, "?", true, ',', 8},
      {"\"\\uzz\"", true, "?zz", true, 0, 6},
      {"\"x\" junk }", true, "x", true, '}', 10},
      {"\"k\":1", true, "k", true, ':', 4},
      {"\"a\tb\x80\"]", true, "a\tb\x80", true, ']', 7},
      {"\"\\\t\"", false, "", true, 0, 0},
      {"\"\\\x80\"", false, "", true, 0, 0},
      {"\"ab", false, "", true, 0, 0},
      {"\"ab\\", false, "", true, 0, 0},
      {"\"ab\\u00", false, "", true, 0, 0},
      {"\"\\uD83D\\u", false, "", true, 0, 0},
      // Single-quoted strings: two quotes stand for one, no escapes, blanks allowed.
      {"'a b'", true, "a b", true, 0, 5},
      {"'it''s',", true, "it's", true, ',', 8},
      {"''''", true, "'", true, 0, 4},
      {"'a\\n'", true, "a\\n", true, 0, 5},
      {"'ab", false, "", true, 0, 0},
      {"'ab''", false, "", true, 0, 0},
      // Numbers.
      {"-0.5e3,", true, "-0.5e3", false, ',', 7},
      {"5 ,", true, "5", false, ',', 3},
      {"  12}", true, "12", false, '}', 5},
      {"0,", true, "0", false, ',', 2},
      {"0.5 ", true, "0.5", false, 0, 4},
      {"1.2.3]", true, "1.2.3", false, ']', 6},
      {"01,", false, "", false, 0, 0},
      {"5", false, "", false, 0, 0},
      {"-", false, "", false, 0, 0},
      // Literals.
      {"null,", true, kNull, false, ',', 5},
      {"null", true, kNull, false, 0, 4},
      {"true]", true, "true", false, ']', 5},
      {"false }", true, "false", false, '}', 7},
      {"nul", false, "", false, 0, 0},
      {"nullx,", false, "", false, 0, 0},
      {"True,", false, "", false, 0, 0},
      // Anything else fails.
      {"", false, "", false, 0, 0},
      {"   ", false, "", false, 0, 0},
      {"[1]", false, "", false, 0, 0},
      {"{}", false, "", false, 0, 0},
      {"abc,", false, "", false, 0, 0},
      {"/*x*/1,", false, "", false, 0, 0},
      {",", false, "", false, 0, 0},
  };
  for (const auto& c : cases) {
    ExactText text(c.text);
    JsonFieldReader reader;
    reader.Cursor = text.data();
    ReadJsonScalar(reader);
    ASSERT_EQ(reader.Cursor != nullptr, c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(text.Offset(reader.Cursor), c.cursor) << c.text;
    EXPECT_EQ(reader.IsString, c.is_string) << c.text;
    EXPECT_EQ(reader.Terminator, c.terminator) << c.text;
    if (c.value == kNull) {
      EXPECT_EQ(reader.Value, nullptr) << c.text;
    } else {
      ASSERT_NE(reader.Value, nullptr) << c.text;
      EXPECT_EQ(std::string(reader.Value, reader.ValueLength), c.value) << c.text;
      if (c.is_string) {
        EXPECT_EQ(reader.Value[reader.ValueLength], '\0') << c.text;
      }
    }
  }
}

TEST(ReadJsonScalarTest, FailedNumberKeepsItsStart) {
  for (const char* t : {"  01,", "  7"}) {
    ExactText text(t);
    JsonFieldReader reader;
    reader.Cursor = text.data();
    ReadJsonScalar(reader);
    EXPECT_EQ(reader.Cursor, nullptr);
    EXPECT_EQ(text.Offset(reader.Value), 2) << t;
    EXPECT_EQ(reader.ValueLength, 0);
  }
  JsonFieldReader none;
  ReadJsonScalar(none);
  EXPECT_EQ(none.Cursor, nullptr);
  EXPECT_EQ(none.Value, nullptr);
}

TEST(ReadJsonScalarTest, ReadsAFieldListInPlace) {
  ExactText text("[ \"a\\n\" , 12 , true, null ,'b' ]");
  JsonFieldReader reader;
  reader.Cursor = text.data() + 1;
  std::vector<std::string> seen;
  for (;;) {
    ReadJsonScalar(reader);
    ASSERT_NE(reader.Cursor, nullptr);
    seen.push_back(reader.Value ? std::string(reader.Value, reader.ValueLength) : "null");
    if (reader.Terminator != ',') break;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a\n", "12", "true", "null", "b"}));
  EXPECT_EQ(reader.Terminator, ']');
}

// ---------------------------------------------------------------------------------------------
// ReadJsonMemberName

TEST(ReadJsonMemberNameTest, Table) {
  const struct {
    std::string text;
    const char* name;  // nullptr: no name
    long position;     // offset of Position afterwards; -1 for nullptr
  } cases[] = {
      {"  \"k\" : 1", "k", 7},
      {"k = 1", "k", 3},
      {"k:1", "k", 2},
      {"k\t:1", "k", 3},
      {"\"k\" = 1, \"m\": 2", "k", 13},
      {"/* a */ // b\n\"k\":1", "k", 17},
      {"// b\r\n/**/ k:1", "k", 13},
      {"'a b' : 1", "a b", 7},
      {"'a=b':1", "a=b", 6},
      {"\"a\\\"b\":1", "a\"b", 7},
      {"\"\\u00e9\" :1", "\xC3\xA9", 10},
      {"123:4", "123", 4},
      {"\"a\\\"b\",1", nullptr, 7},
      {"\"a\\\"b", nullptr, -1},
      {"", nullptr, -1},
      {"  \n ", nullptr, -1},
      {"\"abc", nullptr, 0},
      {"\"abc\" x", nullptr, 0},
      {"'a\nb':1", nullptr, 0},
      {"k", nullptr, 0},
      {"k x", nullptr, 0},
      {"-1:2", nullptr, 0},
      {"/x", nullptr, 0},
      {"/* a", nullptr, 0},
      {"// a", nullptr, 0},
      {"{", nullptr, 0},
  };
  for (const auto& c : cases) {
    ExactText text(c.text);
    char* position = text.data();
    int32_t length = -1;
    char* name = ReadJsonMemberName(position, &length);
    if (c.name) {
      ASSERT_NE(name, nullptr) << c.text;
      EXPECT_EQ(std::string(name, length), c.name) << c.text;
      EXPECT_EQ(name[length], '\0') << c.text;
    } else {
      EXPECT_EQ(name, nullptr) << c.text;
    }
    EXPECT_EQ(text.Offset(position), c.position) << c.text;
  }
  char* none = nullptr;
  EXPECT_EQ(ReadJsonMemberName(none), nullptr);
}

TEST(ReadJsonMemberNameTest, ReadsMembersOneAfterAnother) {
  ExactText text("{ a: 1, 'b c' : 2, \"d\\te\" :3 }");
  char* p = text.data() + 1;
  std::vector<std::string> names;
  while (char* name = ReadJsonMemberName(p)) {
    names.emplace_back(name);
    JsonFieldReader reader;
    reader.Cursor = p;
    ReadJsonScalar(reader);
    ASSERT_NE(reader.Cursor, nullptr);
    p = reader.Cursor;
    if (reader.Terminator != ',') break;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b c", "d\te"}));
}

// ---------------------------------------------------------------------------------------------
// DecodeJsonUnicode

TEST(DecodeJsonUnicodeTest, Table) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"A\\u00e9\\n", "A\xC3\xA9\\n"},
      {"\\u07FF", "\xDF\xBF"},
      {"\\u001F", "\\u001F"},
      {"\\u0001x", "\\u0001x"},
      {"ab\\", "ab\\"},
      {"\\u0000", "?"},
      {"\\u0041\\u20ac", "A\xE2\x82\xAC"},
      {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
      {"\\uDE00\\uD83D", "\xF0\x9F\x98\x80"},
      {"\\uDBFF\\uDFFF", "\xF4\x8F\xBF\xBF"},
      {"\\uD83D", "?"},
      {"\\uD83Dx", "?x"},
      {"\\uD83D\\u0041", "?A"},
      {"\\uD83D\\u0000", "??"},
      {"\\uD83D\\uD83D\\uDE00", "?\xF0\x9F\x98\x80"},
      {"\\uDE00\\uDE00", "??"},
      {"\\uD83D\\uDE0", "??"},
      {"\\uzzzz1", "?1"},
      {"\\u20\xE2\x82\xAC!", "?\xE2\x82\xAC!"},
      {"\\u\xC3\xA9", "?\xC3\xA9"},
      {"\\u12", "?"},
      {"x\\u1", "x?"},
      {"x\\u", "x?"},
      {"\\\\u0041", "\\\\u0041"},
      {"\\\"q\\/", "\\\"q\\/"},
      {std::string("a\0\\u0042", 8), std::string("a\0B", 3)},
      {"", ""},
      {"plain \xC3\xA9", "plain \xC3\xA9"},
  };
  for (const auto& c : cases) {
    ExactText text(c.text);
    EXPECT_EQ(DecodeJsonUnicode(std::string_view(text.data(), text.size())), c.expected) << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// DetectBOM

TEST(DetectBOMTest, Table) {
  const struct {
    std::string data;
    int expected;
  } cases[] = {
      {"\xEF\xBB\xBF", kBOMUtf8},   {"\xEF\xBB\xBF{}", kBOMUtf8}, {"\xFF\xFE\x41", kBOMUtf16LE},
      {"\xEF\xBB\x41", kBOMNone},   {"\xFF\xFE", kBOMNone},       {"{}", kBOMNone},
      {"\xFE\xFF\x00", kBOMNone},   {"", kBOMNone},
  };
  for (const auto& c : cases) {
    ExactText text(c.data);
    EXPECT_EQ(DetectBOM(text.data(), text.size()), c.expected);
  }
  EXPECT_EQ(DetectBOM(nullptr, 10), kBOMNone);
}

// ---------------------------------------------------------------------------------------------
// Kernels and threads

TEST(JsonKernelTest, PicksTheWidestKernelTheProcessorRuns) {
  InitJsonCharClasses();
  InitJsonCharClasses();
  const auto& active = json_kernels::ActiveKernel();
  bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul");
  bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  EXPECT_STREQ(active.name, avx512 ? "avx512" : avx2 ? "avx2" : "sse2");
  EXPECT_EQ(json_kernels::Avx2Kernel() != nullptr, avx2);
  EXPECT_EQ(json_kernels::Avx512Kernel() != nullptr, avx512);
  std::printf("active reader kernel: %s\n", active.name);
}

TEST(JsonKernelTest, ThreadsShareTheRoutines) {
  std::string doc = "[";
  for (int i = 0; i < 2000; ++i) doc += "{\"id\":" + std::to_string(i) + ",\"s\":\"a\\\"b\",'c':[1,2]},";
  doc += "]";
  ExactText text(doc);
  const char* expected = reference::SkipJsonValue(text.data());
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        if (SkipJsonValue(text.data()) != expected) ++mismatches[t];
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace core
