// The JSON reformatter against an independent parser: generated strict JSON, written with random
// blanks, comments and trailing commas, must come out as minified and formatted text that parses
// to the same value, and the formatted text less its blanks outside strings must be the minified
// text.
#include <random>
#include <string>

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

TEST(ExportDifferential, DocumentsOfJsonLinesFollowEachOther) {
  Generator generator(7);
  std::string lines, expected;
  for (int i = 0; i < 200; ++i) {
    json record = json::object();
    record["n"] = i;
    record["v"] = generator.Value(1);
    std::string line = generator.Write(record);
    lines += line + (i % 3 ? "\n" : "\r\n");
    expected += Reformat(line, false);
  }
  EXPECT_EQ(Reformat(lines, false), expected);
}

}  // namespace
}  // namespace core
