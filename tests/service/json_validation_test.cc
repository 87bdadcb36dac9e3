// The strict JSON check under the reports' data: a table of the cases that matter, and every
// short text over JSON's own characters checked against nlohmann's strict reader.
#include "service/json_validation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace service {
namespace {

TEST(JsonValidationTest, Table) {
  struct Case {
    std::string text;
    bool json;
  };
  const std::vector<Case> cases = {
      {R"({"a":1,"a":[true,false,null,-0,0.5e-3,1E+2,"x"]})", true},
      {" \t\r\n[ ] ", true},
      {R"("\" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00")", true},
      {"\"\xc3\xa9\xf0\x9f\x98\x80\"", true},
      {"1e400", true},  // outside a double, inside the grammar
      {"", false},
      {"   ", false},
      {"{", false},
      {"[1,]", false},
      {"{\"a\"}", false},
      {"{\"a\":1,}", false},
      {"{1:2}", false},
      {"[1 2]", false},
      {"[1]]", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"1e", false},
      {"-", false},
      {"tru", false},
      {"nul", false},
      {"NaN", false},
      {"'a'", false},
      {"\"a", false},
      {"\"a\nb\"", false},           // raw control byte in a string
      {"\"\\x41\"", false},          // unknown escape
      {"\"\\u12\"", false},
      {"\"\\ud83d\"", false},        // lone high surrogate
      {"\"\\ude00\"", false},        // lone low surrogate
      {"\"\\ud83d\\u0041\"", false},
      {"\"\xc3\"", false},           // cut UTF-8
      {"\"\xc0\xaf\"", false},       // overlong
      {"[1]x", false},
      {"{} {}", false},
      {"/* c */ 1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsJsonText(c.text, 64), c.json) << c.text;
}

TEST(JsonValidationTest, DepthIsBounded) {
  const auto nested = [](int depth) {
    return std::string(depth, '[') + "0" + std::string(depth, ']');
  };
  EXPECT_TRUE(IsJsonText(nested(64), 64));
  EXPECT_FALSE(IsJsonText(nested(65), 64));
  EXPECT_FALSE(IsJsonText(nested(1000000), 64));  // no recursion, refused early
  EXPECT_TRUE(IsJsonText(R"({"a":{"b":{}}})", 3));
  EXPECT_FALSE(IsJsonText(R"({"a":{"b":{}}})", 2));
}

// Every text of up to three characters over an alphabet of JSON's structure, numbers, literals
// and escapes, and every change of one character, and every cut, of longer valid texts.
TEST(JsonValidationTest, AgreesWithAStrictReaderOnShortAndNearlyValidTexts) {
  const std::string alphabet = "{}[]\":,0-1.e+tnu\\ ";
  std::vector<std::string> texts = {""};
  for (size_t length = 1; length <= 3; ++length) {
    const size_t count = texts.size();
    for (size_t k = 0; k < count; ++k)
      if (texts[k].size() == length - 1)
        for (const char c : alphabet) texts.push_back(texts[k] + c);
  }
  for (const std::string valid : {R"({"a":[1,-2.5e+3,true,null]})", R"(["\u0041\n",{}])",
                                  R"({"k":{"l":[0.0,"\ud83d\ude00"]}})",
                                  R"([false,-0,1E-2,"\"\\\/"])"}) {
    for (size_t at = 0; at < valid.size(); ++at) {
      texts.push_back(valid.substr(0, at));
      for (const char c : alphabet) {
        std::string changed = valid;
        changed[at] = c;
        texts.push_back(changed);
      }
    }
  }
  for (const std::string& text : texts)
    ASSERT_EQ(IsJsonText(text, 64), nlohmann::json::accept(text)) << "[" << text << "]";
}

}  // namespace
}  // namespace service
