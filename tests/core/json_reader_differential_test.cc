// The block kernels against the plain reference reader: every small input over an alphabet of the
// grammar's bytes, random lenient documents and their mutations, and texts pressed against an
// inaccessible page so that a block load past the NUL's block (or before the start's) faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/json_reader.h"
#include "core/json_reader_kernels.h"
#include "core/json_reader_reference.h"
#include "core/json_reader_test_util.h"

namespace core {
namespace {

using testing_util::ExactText;
using testing_util::GuardedPage;

std::vector<const json_kernels::Kernel*> Kernels() {
  std::vector<const json_kernels::Kernel*> kernels = {&json_kernels::Sse2Kernel()};
  for (const auto* kernel : {json_kernels::Avx2Kernel(), json_kernels::Avx512Kernel()})
    if (kernel) kernels.push_back(kernel);
  return kernels;
}

long Offset(const char* base, const char* p) { return p ? static_cast<long>(p - base) : -1; }

// Compares every kernel with the reference on `text`, from every start offset (or `max_starts`
// of them) and at every double quote. Returns the number of mismatches, reporting the first few.
int CompareAll(const std::string& text, size_t max_starts = SIZE_MAX) {
  ExactText exact(text);
  const char* base = exact.data();
  int mismatches = 0;
  size_t starts = std::min(text.size() + 1, max_starts);
  for (const auto* kernel : Kernels()) {
    for (size_t i = 0; i < starts; ++i) {
      long want = Offset(base, reference::SkipJsonValue(base + i));
      long got = Offset(base, kernel->skip_value(base + i));
      if (want != got && ++mismatches <= 3)
        ADD_FAILURE() << kernel->name << " skip from " << i << " gives " << got << ", reference " << want
                      << " on [" << text << "]";
      // The listing's skip, inside no container and inside the most that leave it one.
      for (int open : {0, kMaxJsonDepth - 1}) {
        want = Offset(base, reference::SkipListedJsonValue(base + i, open));
        got = Offset(base, kernel->skip_listed_value(base + i, open));
        if (want != got && ++mismatches <= 3)
          ADD_FAILURE() << kernel->name << " listed skip in " << open << " from " << i << " gives "
                        << got << ", reference " << want << " on [" << text << "]";
      }
      if (base[i] == '"') {
        want = Offset(base, reference::FindJsonStringEnd(base + i));
        got = Offset(base, kernel->find_string_end(base + i));
        if (want != got && ++mismatches <= 3)
          ADD_FAILURE() << kernel->name << " string end from " << i << " gives " << got << ", reference "
                        << want << " on [" << text << "]";
      }
    }
  }
  return mismatches;
}

TEST(JsonReaderDifferentialTest, EverySmallInput) {
  const std::string alphabet = "[]{}\"\\:,'/*a1 \nn()=\x80";
  std::vector<size_t> digits;
  int mismatches = 0;
  for (size_t length = 1; length <= 4 && mismatches == 0; ++length) {
    digits.assign(length, 0);
    for (;;) {
      std::string text;
      for (size_t d : digits) text += alphabet[d];
      mismatches += CompareAll(text, 1);
      size_t k = 0;
      while (k < length && ++digits[k] == alphabet.size()) digits[k++] = 0;
      if (k == length) break;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Lenient documents: every value form, blanks and comments, long strings and long blank runs so
// that tokens straddle block edges.
class DocumentGenerator {
 public:
  // `plain`: only standard JSON (the forms the block loop takes without handing back), with
  // backslash runs and literals that land on every block edge.
  explicit DocumentGenerator(uint32_t seed, bool plain = false) : rng_(seed), plain_(plain) {}

  std::string Document() {
    std::string out;
    int count = Pick(4) + 1;
    for (int i = 0; i < count; ++i) {
      Value(out, 0);
      Blanks(out);
      if (Pick(2) || plain_) out += ',';
    }
    return out;
  }

  // Random edits with the bytes that matter to the grammar.
  std::string Mutate(std::string text) {
    static const std::string bytes = "[]{}\"\\:,'/*=()\n\r\t \x01\x80x0nt-";
    int edits = Pick(4) + 1;
    for (int i = 0; i < edits && !text.empty(); ++i) {
      size_t at = Pick(static_cast<int>(text.size()));
      switch (Pick(4)) {
        case 0: text[at] = bytes[Pick(static_cast<int>(bytes.size()))]; break;
        case 1: text.insert(at, 1, bytes[Pick(static_cast<int>(bytes.size()))]); break;
        case 2: text.erase(at, 1); break;
        case 3: text.resize(at); break;
      }
    }
    return text;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  void Blanks(std::string& out) {
    if (plain_) {
      static const char* const kPlain[] = {"", "", "", " ", "\n  ", "\t", "\r\n"};
      out += kPlain[Pick(7)];
      if (Pick(20) == 0) out.append(Pick(80), ' ');
      return;
    }
    switch (Pick(8)) {
      case 0: out.append(Pick(70), ' '); break;
      case 1: out += "\r\n\t\t"; break;
      case 2: out += ' '; break;
      case 3: out += "/* c */"; break;
      case 4: out += "// line\n"; break;
      case 5: out += '\x01'; break;
      default: break;
    }
  }

  void String(std::string& out, char quote) {
    out += quote;
    int length = Pick(6) == 0 ? Pick(120) : Pick(12);
    for (int i = 0; i < length; ++i) {
      int r = Pick(20);
      if (r == 0 && quote == '"') {
        out += '\\';
        out += "\"\\/nu"[Pick(5)];
      } else if (r == 3 && quote == '"' && plain_) {
        out.append(Pick(6), '\\');  // runs of backslashes of either parity before a quote
        if (out.back() == '\\' && (out.size() - out.find_last_not_of('\\') - 1) % 2) out += '"';
      } else if (r == 1) {
        out += quote == '"' ? "\xC3\xA9" : "''";
      } else if (r == 2 && quote == '"') {
        out += "\\u00e9";
      } else {
        out += static_cast<char>('a' + Pick(26));
      }
    }
    out += quote;
  }

  void Value(std::string& out, int depth) {
    Blanks(out);
    int kind = depth > 6 ? Pick(8) : Pick(12);
    if (plain_ && (kind == 4 || kind == 5 || kind == 6)) kind = Pick(2) ? 3 : 0;
    switch (kind) {
      case 0: String(out, '"'); break;
      case 1: out += std::to_string(static_cast<int>(rng_() % 100000) - 500); break;
      case 2: out += "-1.5e+3"; break;
      case 3: out += std::vector<std::string>{"true", "false", "null"}[Pick(3)]; break;
      case 4: String(out, '\''); break;
      case 5: out += Pick(2) ? "new Date(1)" : "ObjectId(\"5f0c\")"; break;
      case 6: out += "/a.b/gi"; break;
      case 7: String(out, '"'); break;
      case 8:
      case 9: {
        out += '[';
        int n = Pick(5);
        for (int i = 0; i < n; ++i) {
          Value(out, depth + 1);
          Blanks(out);
          if (Pick(5) || plain_) out += ',';
        }
        Blanks(out);
        out += ']';
        break;
      }
      default: {
        out += '{';
        int n = Pick(5);
        for (int i = 0; i < n; ++i) {
          Blanks(out);
          switch (plain_ ? 3 : Pick(4)) {
            case 0: out += "key" + std::to_string(i); break;
            case 1: String(out, '\''); break;
            default: String(out, '"'); break;
          }
          Blanks(out);
          out += Pick(6) || plain_ ? ':' : '=';
          Value(out, depth + 1);
          Blanks(out);
          if (Pick(5) || plain_) out += ',';
        }
        Blanks(out);
        out += '}';
        break;
      }
    }
  }

  std::mt19937 rng_;
  bool plain_;
};

TEST(JsonReaderDifferentialTest, RandomDocumentsAndMutations) {
  DocumentGenerator generator(20240611);
  int mismatches = 0;
  for (int i = 0; i < 3000 && mismatches == 0; ++i) {
    std::string doc = generator.Document();
    mismatches += CompareAll(doc, 400);
    mismatches += CompareAll(generator.Mutate(doc), 400);
  }
  EXPECT_EQ(mismatches, 0);
}

// Standard JSON is what the block loop runs on: whole documents, documents with one byte changed
// (which hand back to the step-by-step loop mid-block) and the same from every offset of the
// first block, so every alignment of every token meets the block edges.
TEST(JsonReaderDifferentialTest, PlainJsonThroughTheBlockLoop) {
  DocumentGenerator generator(99, /*plain=*/true);
  int mismatches = 0;
  for (int i = 0; i < 1500 && mismatches == 0; ++i) {
    std::string doc = "[" + generator.Document() + "]";
    mismatches += CompareAll(doc, 80);
    mismatches += CompareAll(generator.Mutate(doc), 80);
    std::string deep = std::string(40, '[') + doc + std::string(40, ']');
    mismatches += CompareAll(deep, 2);
    // Standard JSON never leaves the block loop before the end of the text.
    ExactText exact(doc);
    for (const auto* kernel : Kernels()) {
      size_t handoffs = 0;
      const char* end = kernel->skip_value_traced(exact.data(), &handoffs);
      EXPECT_EQ(Offset(exact.data(), end), static_cast<long>(doc.size())) << kernel->name << " " << doc;
      if (handoffs > 0 && ++mismatches <= 3)
        ADD_FAILURE() << kernel->name << " handed back " << handoffs << " times on " << doc;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Objects as the listing's skip must tell them apart in the block loop: member names of every form
// (bare names of number and literal bytes among them), members without a value or with two,
// containers where none may stand, missing and doubled commas; blank runs move every byte across
// the block edges.
class ObjectShapeGenerator {
 public:
  explicit ObjectShapeGenerator(uint32_t seed) : rng_(seed) {}

  std::string Document() {
    std::string out = "[";
    out.append(Pick(70), ' ');
    Object(out, 0);
    out += "]";
    return out;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::string Blanks() { return Pick(3) ? "" : std::string(Pick(40), Pick(2) ? ' ' : '\n'); }

  void Value(std::string& out, int depth) {
    static const char* const kScalars[] = {"1", "-2.5e+3", "\"v\"", "true", "null", "\"a\\\"b\""};
    switch (depth > 3 ? Pick(4) : Pick(6)) {
      case 4: Object(out, depth + 1); break;
      case 5: out += "[" + Blanks() + kScalars[Pick(6)] + "," + Blanks() + "{}]"; break;
      default: out += kScalars[Pick(6)]; break;
    }
  }

  void Object(std::string& out, int depth) {
    static const char* const kNames[] = {
        "\"k\"", "\"k\" ", "\"\"",  "1",     "1.5", "-1",         "1e+5",  "true",   "null",
        "1[2]",  "1]",     "1true", "'a b'", "k",   "\"k\"\"j\"", "null]", "1true]", "a[0]"};
    out += "{";
    int members = Pick(4);
    for (int i = 0; i < members; ++i) {
      out += Blanks();
      out += Pick(3) ? kNames[0] : kNames[Pick(18)];
      switch (Pick(12)) {
        case 0: break;                         // a name without a value
        case 1: out += "/*c*/:"; break;        // a comment before the colon
        case 2: out += ":" + Blanks(); break;  // an empty value
        default:
          out += ":" + Blanks();
          Value(out, depth);
          if (Pick(10) == 0) {
            out += Blanks();
            Value(out, depth);  // a second value
          }
          break;
      }
      out += Blanks();
      if (i + 1 < members || Pick(4) == 0) out += Pick(12) ? "," : Pick(2) ? "" : ",,";
    }
    out += Blanks() + "}";
  }

  std::mt19937 rng_;
};

TEST(JsonReaderDifferentialTest, ObjectsThroughTheListedBlockLoop) {
  ObjectShapeGenerator generator(31337);
  DocumentGenerator mutator(5);
  int mismatches = 0;
  for (int i = 0; i < 4000 && mismatches == 0; ++i) {
    std::string doc = generator.Document();
    mismatches += CompareAll(doc, 3);
    mismatches += CompareAll(mutator.Mutate(doc), 3);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(JsonReaderDifferentialTest, BlockLoadsStayInsideThePage) {
  GuardedPage page;
  ASSERT_TRUE(page.ok());
  DocumentGenerator generator(7);
  std::vector<std::string> texts = {"", "\"", "\"abc", "[\"a\\\"b\"]", "   ", "\"\\", "[1, 2,    ",
                                    std::string(100, ' '), "\"" + std::string(100, 'a')};
  for (int i = 0; i < 200; ++i) texts.push_back(generator.Mutate(generator.Document()));
  int mismatches = 0;
  for (const auto& text : texts) {
    if (text.size() + 70 > page.page_size()) continue;
    ExactText exact(text);
    for (const auto* kernel : Kernels()) {
      for (size_t after_nul = 0; after_nul < 64; ++after_nul) {
        const char* t = page.AtEnd(text, after_nul);
        for (size_t i = 0; i <= text.size(); ++i) {
          mismatches += Offset(t, kernel->skip_value(t + i)) !=
                        Offset(exact.data(), reference::SkipJsonValue(exact.data() + i));
          if (t[i] == '"')
            mismatches += Offset(t, kernel->find_string_end(t + i)) !=
                          Offset(exact.data(), reference::FindJsonStringEnd(exact.data() + i));
        }
      }
      const char* t = page.AtStart(text);
      mismatches += Offset(t, kernel->skip_value(t)) != Offset(exact.data(), reference::SkipJsonValue(exact.data()));
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace core
