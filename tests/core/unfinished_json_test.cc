// A text that a writer has not finished, against texts that are whole, JSON Lines and single
// documents alike.
#include "core/unfinished_json.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

TEST(UnfinishedJson, OpenContainersAtTheEnd) {
  const struct {
    std::string text;
    bool unfinished;
  } cases[] = {
      {"", false},
      {"{\"a\":1}", false},
      {"{\"a\":1}\n{\"a\":2}\n", false},
      {"{\"a\":1}\n{\"a\":2}", false},  // no line break after the last line
      // JSON Lines whose last line is written in part.
      {"{\"a\":1}\n{\"a\":", true},
      {"{\"a\":1}\n{\"a\":\"xy", true},
      {"{\"a\":1}\n{", true},
      {"[1,2]\n[3,", true},
      // A single document rewritten in place, cut after a line or inside one.
      {"{\n  \"a\": 1,\n", true},
      {"{\n  \"a\": [1, 2],\n  \"b\": {\"c\": tr", true},
      {"[{\"a\":1},{\"a\":2}]\n", false},
      // What lies between containers is passed over, as the listing passes it.
      {")]}'\n[1]", false},
      {"{\"a\":1}\n42\n", false},
      {"{\"a\":1}\n// done\n", false},
      {"{ /* ] */ \"a\": 1 }", false},
      // The reader's leniency: comments, bare names, call forms.
      {"{a: 1, 'b': new Date(1), /* c */ \"d\": /x]/}", false},
      {"{\"a\": new Date(1", true},
      // The text ends at its first NUL.
      {std::string("{\"a\":1}\0{\"b\":", 13), false},
      // Deeper than the reader reads: it cannot tell, so it waits as for a writer.
      {std::string(600, '[') + std::string(600, ']'), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUnfinishedJson(c.text.c_str()), c.unfinished) << c.text;
}

}  // namespace
}  // namespace core
