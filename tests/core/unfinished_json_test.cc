// Where a text a writer may still be at work on stops being finished: JSON Lines, sequences of
// documents and single documents, cut at any byte, against texts that are whole or malformed.
#include "core/unfinished_json.h"

#include <gtest/gtest.h>

#include <string>

#include "base/document_buffer.h"

namespace core {
namespace {

// The tail, checked against the walk of the first document alone, which must tell a tail at 0.
UnfinishedTail TailOf(const std::string& text) {
  const base::DocumentBufferPtr buffer = base::DocumentBuffer::FromString(text);
  const UnfinishedTail tail = FindUnfinishedTail(*buffer);
  EXPECT_EQ(NothingFinished(*buffer), tail.found && tail.begin == 0) << text;
  return tail;
}

TEST(UnfinishedJson, TheTailBeginsAfterTheLastFinishedDocument) {
  // `kept` is the text up to the unfinished tail; "=" for a text with nothing unfinished.
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"", ""},
      {"{\"a\":1}", "="},
      {"{\"a\":1}\n{\"a\":2}\n", "="},
      {"{\"a\":1}\n{\"a\":2}", "="},  // no line break after the last line
      // JSON Lines whose last line is written in part: the line feeds before it stay.
      {"{\"a\":1}\n{\"a\":", "{\"a\":1}\n"},
      {"{\"a\":1}\r\n{\"a\":\"x y", "{\"a\":1}\r\n"},
      {"{\"a\":1}\n{\"a\":2}\n{", "{\"a\":1}\n{\"a\":2}\n"},
      {"[1,2]\n[3,", "[1,2]\n"},
      {"{\"a\":1}\n{\"a\":tr", "{\"a\":1}\n"},
      {"{\"a\":1}\n{\"a\":1} /* note", "{\"a\":1}\n{\"a\":1} "},
      {"{\"a\":1},\n{\"a\":2},", "{\"a\":1},\n{\"a\":2}"},
      // A sequence of formatted documents, the last one cut across its lines.
      {"{\n  \"a\": 1\n}\n{\n  \"b\": [\n    1,\n", "{\n  \"a\": 1\n}\n"},
      // A single document rewritten in place, cut after a line or inside one: nothing finished.
      {"{\n  \"a\": 1,\n", ""},
      {"{\n  \"a\": [1, 2],\n  \"b\": {\"c\": tr", ""},
      {"[{\"a\":1},{\"a\":2}]\n", "="},
      // What lies between and after documents is passed over as the listing passes it.
      {")]}'\n[1]", "="},
      {"{\"a\":1}\n42\n", "="},
      {"{\"a\":1}\n// done\n", "="},
      {"{ /* ] */ \"a\": 1 }", "="},
      // Scalar documents: a last one with nothing after it may still grow.
      {"1\n2\n3", "1\n2\n"},
      {"1\n2\n3\n", "="},
      {"\"a\"\n\"b\"", "="},
      {"7", "="},
      // The reader's leniency: comments, bare names, call forms.
      {"{a: 1, 'b': new Date(1), /* c */ \"d\": /x]/}", "="},
      {"{\"a\":1}\n{\"a\": new Date(1", "="},  // a call form cut off is not told apart
      // Malformed before the end: not a writer's unfinished tail, so nothing is cut.
      {"{\"a\":1}\n{\"a\": x}\n{\"a\":3}\n{\"a\":", "="},
      {"{\"a\":1}\n{\"x\":{\"b\"}}", "="},
      {"{\"a\":1}\n{\"x\":[1 }", "="},
      // Cut in a name, after it, in a bare word.
      {"{\"a\":1}\n{\"bc", "{\"a\":1}\n"},
      {"{\"a\":1}\n{\"bc\" ", "{\"a\":1}\n"},
      {"{\"a\":1}\n{'bc", "{\"a\":1}\n"},
      {"{\"a\":1}\n{bc", "{\"a\":1}\n"},
      {"{\"a\":1}\n{\"b\":-1.", "{\"a\":1}\n"},
      {"{\"a\":1}\n{\"a\":2}}\n{\"a\":3}\n", "="},
      {"{\n  \"a\": x,\n  \"b\": 1\n", "="},
      // Deeper than the reader reads is malformed wherever it stands.
      {"[1]\n" + std::string(600, '[') + "\n" + std::string(600, ']'), "="},
      // The text ends at its first NUL, which the load refuses whole.
      {std::string("{\"a\":1}\n{\"b\":\0\n", 15), "="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const UnfinishedTail tail = TailOf(c.text);
    if (c.kept == "=") {
      EXPECT_FALSE(tail.found);
      EXPECT_EQ(tail.begin, c.text.size());
    } else {
      EXPECT_TRUE(tail.found);
      EXPECT_EQ(c.text.substr(0, tail.begin), c.kept);
    }
  }
}

// A log cut at every byte, as a writer in blocks leaves it: the finished lines are kept, the one
// in hand left out, and what is kept has nothing unfinished left.
TEST(UnfinishedJson, ALogCutAtEveryByteKeepsItsFinishedLines) {
  const std::string log =
      "{\"n\":1,\"s\":\"a b\"}\n{\"n\":2,\"t\":[true,null]}\n{\"n\":3,\"u\":{\"v\":-1.5e3}}\n";
  for (size_t cut = 1; cut <= log.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string text = log.substr(0, cut);
    const UnfinishedTail tail = TailOf(text);
    const size_t line_end = text.rfind('\n');
    if (cut == log.size() || log[cut - 1] == '\n' || log[cut] == '\n') {
      EXPECT_FALSE(tail.found);
    } else if (line_end == std::string::npos) {
      EXPECT_TRUE(tail.found);
      EXPECT_EQ(tail.begin, 0u);
    } else {
      EXPECT_TRUE(tail.found);
      EXPECT_EQ(tail.begin, line_end + 1);
      EXPECT_FALSE(TailOf(text.substr(0, tail.begin)).found);
    }
  }
}

}  // namespace
}  // namespace core
