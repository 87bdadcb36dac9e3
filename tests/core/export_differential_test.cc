// The JSON reformatter against an independent parser: generated strict JSON, written with random
// blanks, comments and trailing commas, must come out as minified and formatted text that parses
// to the same value, and the formatted text less its blanks outside strings must be the minified
// text.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_reformat.h"
#include "core/text_writer.h"
#include "fuzz/fuzz_writer_common.h"

namespace core {
namespace {

using nlohmann::json;

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  json Value(int depth) {
    switch (Pick(depth > 4 ? 4 : 6)) {
      case 0: return nullptr;
      case 1: return Pick(2) == 0;
      case 2: return Number();
      case 3: return Text();
      case 4: {
        json array = json::array();
        for (int i = Pick(5); i > 0; --i) array.push_back(Value(depth + 1));
        return array;
      }
      default: {
        json object = json::object();
        for (int i = Pick(5); i > 0; --i) object[Text()] = Value(depth + 1);
        return object;
      }
    }
  }

  // Strict JSON text of `value` with blanks, comments and trailing commas the reader accepts.
  std::string Write(const json& value) {
    std::string out;
    Write(value, out);
    return out;
  }

  uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

 private:
  json Number() {
    switch (Pick(4)) {
      case 0: return static_cast<int64_t>(rng_() % 2000001) - 1000000;
      case 1: return static_cast<uint64_t>(rng_()) << 20;
      case 2: return (static_cast<double>(rng_()) - 2e9) / 1e4;
      default: return std::ldexp(static_cast<double>(rng_() % 1000 + 1), Pick(200) - 100);
    }
  }

  std::string Text() {
    static const char* const kPieces[] = {"a", "Z", " ", "\"", "\\", "/", "\t", "\n", "\x01",
                                          "\x1f", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x99\x82",
                                          "<&>", "'", ",", "{", "]", "0"};
    std::string text;
    for (int i = Pick(6); i > 0; --i) text += kPieces[Pick(sizeof kPieces / sizeof *kPieces)];
    return text;
  }

  // A literal needs a blank before a comment (`true/**/` is a word), and a member name takes only
  // blanks before its colon.
  void Blank(std::string& out, bool comments = true) {
    uint32_t kind = Pick(8);
    if (!comments && (kind == 2 || kind == 3)) kind = 0;
    switch (kind) {
      case 0: out += ' '; break;
      case 1: out += "\r\n\t"; break;
      case 2: out += " /* c, ] } */"; break;
      case 3: out += " // line ] }\n"; break;
      default: break;
    }
  }

  void Write(const json& value, std::string& out) {
    Blank(out);
    if (value.is_object()) {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        Blank(out);
        out += json(key).dump(-1, ' ', Pick(2) == 0);
        Blank(out, /*comments=*/false);
        out += ':';
        Write(member, out);
      }
      if (!first && Pick(4) == 0) out += ',';
      Blank(out);
      out += '}';
    } else if (value.is_array()) {
      out += '[';
      bool first = true;
      for (const json& item : value) {
        if (!first) out += ',';
        first = false;
        Write(item, out);
      }
      if (!first && Pick(4) == 0) out += ',';
      Blank(out);
      out += ']';
    } else {
      // ensure_ascii turns non-ASCII text into \u escapes, surrogate pairs included.
      out += value.dump(-1, ' ', Pick(2) == 0);
    }
    Blank(out);
  }

  std::mt19937 rng_;
};

std::string Reformat(const std::string& text, bool formatted) {
  TTextWriter writer;
  ExportResult result = ReformatJsonDocuments(writer, text, formatted);
  EXPECT_TRUE(result.ok()) << result.Message() << " for " << text;
  return writer.TakeText();
}

TEST(ExportDifferential, ReformattedJsonParsesToTheSameValue) {
  for (uint32_t seed = 1; seed <= 4000; ++seed) {
    Generator generator(seed);
    json value = generator.Value(0);
    std::string text = generator.Write(value);
    SCOPED_TRACE(text);
    std::string minified = Reformat(text, false);
    std::string formatted = Reformat(text, true);
    ASSERT_EQ(json::parse(minified), value) << minified;
    ASSERT_EQ(json::parse(formatted), value) << formatted;
    ASSERT_EQ(fuzz_writer::JsonWithoutBlanks(formatted), minified);
    // Strict minified JSON is a fixed point, and so is the formatted text of it.
    ASSERT_EQ(Reformat(minified, false), minified);
    ASSERT_EQ(Reformat(formatted, true), formatted);
  }
}

// Minified JSON Lines are JSON Lines again: one document a line, each parsing alone.
TEST(ExportDifferential, MinifiedJsonLinesStayJsonLines) {
  Generator generator(7);
  std::string lines, expected;
  std::vector<json> records;
  for (int i = 0; i < 200; ++i) {
    json record = json::object();
    record["n"] = i;
    record["v"] = generator.Value(1);
    std::string line = generator.Write(record);
    lines += line + (i % 3 ? "\n" : "\r\n");
    expected += (i ? "\n" : "") + Reformat(line, false);
    records.push_back(record);
  }
  const std::string minified = Reformat(lines, false);
  EXPECT_EQ(minified, expected);
  size_t begin = 0;
  for (const json& record : records) {
    const size_t end = std::min(minified.find('\n', begin), minified.size());
    ASSERT_EQ(json::parse(minified.substr(begin, end - begin)), record);
    begin = end + 1;
  }
  EXPECT_EQ(begin, minified.size() + 1);
}

// Names that decoding cannot keep (\u0000, reversed and lone surrogates) keep their escapes, so
// no two names become one; a strict reader gets back exactly the name the document holds.
TEST(ExportNames, UndecodableEscapesRoundTripExactly) {
  const std::string input =
      R"({"foo\u0000bar":42,"foo?bar":1,"\udfff\ud800":2,"\ud800":3,"\ud83d\ude00":4,"a\u00e9":5})";
  for (bool formatted : {false, true}) {
    SCOPED_TRACE(formatted);
    TTextWriter writer;
    ASSERT_TRUE(ReformatJsonDocuments(writer, input, formatted).ok());
    const std::string out = writer.TakeText();
    // Escapes stay as written where decoding would lose them; pairs and other escapes decode.
    for (const char* kept : {R"("foo\u0000bar")", R"("\udfff\ud800")", R"("\ud800")"}) {
      EXPECT_NE(out.find(kept), std::string::npos) << kept << " in " << out;
    }
    EXPECT_NE(out.find("\"\xF0\x9F\x98\x80\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"a\xC3\xA9\""), std::string::npos) << out;
    if (!formatted) {
      EXPECT_EQ(out,
                "{\"foo\\u0000bar\":42,\"foo?bar\":1,\"\\udfff\\ud800\":2,\"\\ud800\":3,"
                "\"\xF0\x9F\x98\x80\":4,\"a\xC3\xA9\":5}");
    }
  }
  // A strict reader takes the names it can hold byte for byte.
  TTextWriter writer;
  ASSERT_TRUE(ReformatJsonDocuments(writer, R"({"foo\u0000bar":42,"foo?bar":1})", false).ok());
  nlohmann::json parsed = nlohmann::json::parse(writer.TakeText());
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed.at(std::string("foo\0bar", 7)), 42);
  EXPECT_EQ(parsed.at("foo?bar"), 1);
}

// What the loader takes, the writers take: a comment on the last line without a line break, or
// one the end of the text cuts off, after the last document ends the text.
TEST(ExportTrailingComments, EndTheTextLikeTheLoaderDoes) {
  for (const std::string tail : {"\n// done", "\n/* open", "// a\n/* b */ // c"}) {
    SCOPED_TRACE(tail);
    const std::string input = "{\"a\":1}\n{\"b\":2}" + tail;
    TTextWriter writer;
    ExportResult result = ReformatJsonDocuments(writer, input, false);
    EXPECT_TRUE(result.ok()) << result.Message();
    EXPECT_EQ(writer.TakeText(), "{\"a\":1}\n{\"b\":2}");
  }
  // Inside a container a cut-off comment is an error, at the comment's own offset.
  TTextWriter writer;
  ExportResult result = ReformatJsonDocuments(writer, "[1, /* open", false);
  EXPECT_EQ(result.error, ExportError::kMalformed);
  EXPECT_EQ(result.offset, 4u);
}

}  // namespace
}  // namespace core
