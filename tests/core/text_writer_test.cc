// The buffered text writer: escaping of every byte value, the line layout of formatted JSON, the
// take-back of a comma across buffer spills, and write errors of the file target.
#include "core/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "disk_full_test_util.h"

namespace core {
namespace {

constexpr size_t kBuffer = TTextWriter::kBufferSize;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// What one byte must become inside a JSON string, written out independently of the writer.
std::string ExpectedJson(int b) {
  switch (b) {
    case 0x08: return "\\b";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0C: return "\\f";
    case 0x0D: return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
  }
  if (b < 0x20) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04X", b);
    return buf;
  }
  return std::string(1, static_cast<char>(b));
}

std::string ExpectedXml(int b) {
  switch (b) {
    case '\t': return "&#x09;";
    case '\n': return "&#x0a;";
    case '\r': return "&#x0d;";
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
  }
  if (b < 0x20) return "";
  return std::string(1, static_cast<char>(b));
}

TEST(TextWriterEscape, EveryByteValueThroughBothTables) {
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    char z[2] = {byte, 'z'};
    SCOPED_TRACE(b);
    {
      TTextWriter w;
      w.AddJsonEscaped(&byte, 1);
      EXPECT_EQ(w.TakeText(), ExpectedJson(b));
      // The C-string form stops at the NUL and escapes everything else alike.
      w.AddJsonEscaped(std::string(z, 2).c_str());
      EXPECT_EQ(w.TakeText(), b == 0 ? "" : ExpectedJson(b) + "z");
    }
    {
      TTextWriter w;
      w.AddXmlEscaped(&byte, 1);
      EXPECT_EQ(w.TakeText(), ExpectedXml(b));
      w.AddXmlEscaped(std::string(z, 2).c_str());
      EXPECT_EQ(w.TakeText(), b == 0 ? "" : ExpectedXml(b) + "z");
    }
  }
}

TEST(TextWriterEscape, ExamplesAndLengths) {
  TTextWriter w;
  std::string text = Bytes({'a', 0x09, 0x01, '"', '\\', '/', 0xC3, 0xA9});
  w.AddJsonEscaped(text.data(), text.size());
  EXPECT_EQ(w.TakeText(), "a\\t\\u0001\\\"\\\\/" + Bytes({0xC3, 0xA9}));

  // An exact length stops there even without a NUL after it; a length of 0 writes nothing.
  const char abc[3] = {'a', 'b', 'c'};
  w.AddJsonEscaped(abc, 2);
  w.AddJsonEscaped(abc, 0);
  w.AddXmlEscaped(abc, 0);
  EXPECT_EQ(w.TakeText(), "ab");
  // The C-string forms stop at the NUL; nullptr writes nothing.
  w.AddJsonEscaped("ab\0cd");
  w.AddJsonEscaped(nullptr);
  w.AddXmlEscaped(nullptr);
  EXPECT_EQ(w.TakeText(), "ab");
  // Text from inside a document never ends the output early: a NUL is escaped, never written.
  std::string with_nul("a\0b", 3);
  w.AddJsonEscaped(with_nul.data(), with_nul.size());
  EXPECT_EQ(w.TakeText(), "a\\u0000b");

  std::string xml = "<a & 'b'>" + Bytes({0x09, 0x07}) + "\"";
  w.AddXmlEscaped(xml.c_str());
  EXPECT_EQ(w.TakeText(), "&lt;a &amp; &apos;b&apos;&gt;&#x09;&quot;");

  w.AddJsonQuoted("a\"b");
  w.AddJsonQuoted(std::string_view("x\0y", 3));
  w.AddJsonQuoted(std::string_view());
  EXPECT_EQ(w.TakeText(), "\"a\\\"b\"\"x\\u0000y\"\"\"");
}

TEST(TextWriterLayout, LineBreakAndIndent) {
  TTextWriter w;
  w.IndentLevel = 2;
  w.Add('{');
  w.AddLineBreakAndIndent();
  w.AddLineBreakAndIndent();  // finds a TAB last: the line is already broken
  EXPECT_EQ(w.TakeText(), "{\r\n\t\t");

  w.IndentLevel = 0;
  w.AddLineBreakAndIndent();
  w.AddLineBreakAndIndent();  // level 0 leaves no TAB behind, so this one breaks again
  EXPECT_EQ(w.TakeText(), "\r\n\r\n");

  for (int32_t level : {int32_t(kBuffer), int32_t(kBuffer) + 5, -3}) {
    w.IndentLevel = level;
    w.Add('x');
    w.AddLineBreakAndIndent();
    EXPECT_EQ(w.TakeText(), "x\r\n") << level;
  }

  w.XmlLevel = 3;
  w.AddXmlIndent();
  w.XmlLevel = -1;
  w.AddXmlIndent();
  EXPECT_EQ(w.TakeText(), "\t\t\t");
}

TEST(TextWriterComma, TakeBackAtEveryBufferEdge) {
  // The comma lands as the last byte of a full buffer, as the first byte after a spill, and at
  // the end of a run long enough to bypass the buffer.
  for (size_t before : {kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 3 * kBuffer + 7}) {
    SCOPED_TRACE(before);
    TTextWriter w;
    std::string expected(before, 'x');
    w.Add(expected.data(), expected.size());
    w.Add(',');
    EXPECT_EQ(w.LastByte(), ',');
    EXPECT_TRUE(w.CancelLastComma());
    EXPECT_FALSE(w.CancelLastComma());
    EXPECT_EQ(w.LastByte(), 'x');
    w.Add('y');
    expected += 'y';
    EXPECT_EQ(w.Size(), expected.size());
    EXPECT_EQ(w.TakeText(), expected);

    std::string run(before, 'r');
    run.back() = ',';
    w.Add('a');
    w.Add(run.data(), run.size());
    EXPECT_TRUE(w.CancelLastComma());
    std::string expected_run(1, 'a');
    expected_run.append(run, 0, run.size() - 1);
    EXPECT_EQ(w.TakeText(), expected_run);
  }
  // A full buffer that ends in a comma, then one more byte: the spill must keep the comma's
  // neighbour, not lose the byte or the ability to look back.
  TTextWriter w;
  std::string full(kBuffer - 1, 'x');
  w.Add(full.data(), full.size());
  w.Add(',');
  w.Add('\t');
  EXPECT_EQ(w.LastByte(), '\t');
  w.AddLineBreakAndIndent();  // TAB last: nothing
  EXPECT_EQ(w.TakeText(), full + ",\t");
}

TEST(TextWriterComma, ExplicitFlushEndsTakeBack) {
  TTextWriter w;
  w.Add("a,", 2);
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(w.LastByte(), ',');
  EXPECT_FALSE(w.CancelLastComma());
  EXPECT_EQ(w.TakeText(), "a,");
  EXPECT_EQ(w.LastByte(), -1);
}

// The writer under test against a plain string that applies each operation at once.
class Model {
 public:
  void Add(std::string_view s) { text_ += s; }
  void Cancel(bool* removed) {
    *removed = text_.size() > flushed_ && !text_.empty() && text_.back() == ',';
    if (*removed) text_.pop_back();
  }
  void LineBreak(int32_t level) {
    if (!text_.empty() && text_.back() == '\t') return;
    text_ += "\r\n";
    if (level > 0 && size_t(level) < kBuffer) text_.append(size_t(level), '\t');
  }
  void Flush() { flushed_ = text_.size(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  size_t flushed_ = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RunModelSequence(uint32_t seed, TTextWriter& w, Model& model) {
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  for (int step = 0; step < 400; ++step) {
    switch (pick(11)) {
      case 0: {
        char c = ",x\t\r"[pick(4)];
        w.Add(c);
        model.Add(std::string(1, c));
        break;
      }
      case 1: {  // runs around and past the buffer size
        static const size_t kSizes[] = {0, 1, 2, 100, kBuffer - 1, kBuffer, kBuffer + 1,
                                        2 * kBuffer + 3};
        std::string run(kSizes[pick(8)], 'a');
        if (!run.empty() && pick(2)) run.back() = ',';
        w.Add(run.data(), run.size());
        model.Add(run);
        break;
      }
      case 2: {
        bool removed_model;
        model.Cancel(&removed_model);
        ASSERT_EQ(w.CancelLastComma(), removed_model) << "step " << step;
        break;
      }
      case 3: {
        int32_t level = static_cast<int32_t>(pick(40));
        w.IndentLevel = level;
        w.AddLineBreakAndIndent();
        model.LineBreak(level);
        break;
      }
      case 4: {
        std::string text = "q\"\\\x01" + std::string(pick(3000), 'e');
        w.AddJsonEscaped(text.data(), text.size());
        model.Add("q\\\"\\\\\\u0001" + text.substr(4));
        break;
      }
      case 5: {
        size_t n = pick(40000);
        w.AddRepeated('\t', n);
        model.Add(std::string(n, '\t'));
        break;
      }
      case 6:
        if (pick(8) == 0) {
          ASSERT_TRUE(w.Flush());
          model.Flush();
        }
        break;
      case 7: {
        // Fill the buffer to exactly its edge, then a comma.
        size_t fill = kBuffer - static_cast<size_t>(w.Size() % kBuffer);
        std::string run(fill, 'f');
        w.Add(run.data(), run.size());
        w.Add(',');
        model.Add(run + ",");
        break;
      }
      case 8:
        ASSERT_EQ(w.LastByte(),
                  model.text().empty() ? -1 : static_cast<uint8_t>(model.text().back()));
        break;
      case 9: {
        std::string name(pick(60), 'n');
        w.AddAround("</", name.data(), name.size(), ">\r\n");
        model.Add("</" + name + ">\r\n");
        break;
      }
      case 10: {
        int32_t level = static_cast<int32_t>(pick(40));
        w.XmlLevel = level;
        w.AddXmlIndent();
        model.Add(std::string(static_cast<size_t>(level), '\t'));
        break;
      }
    }
    ASSERT_EQ(w.Size(), model.text().size()) << "step " << step;
  }
}

TEST(TextWriterModel, MemoryTargetMatchesPlainString) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    TTextWriter w;
    Model model;
    RunModelSequence(seed, w, model);
    if (HasFatalFailure()) return;
    ASSERT_EQ(w.TakeText(), model.text());
  }
}

TEST(TextWriterModel, FileTargetMatchesPlainString) {
  std::string path = testing::TempDir() + "/text_writer_model.txt";
  for (uint32_t seed = 100; seed <= 110; ++seed) {
    SCOPED_TRACE(seed);
    base::FileStatus status;
    auto w = TTextWriter::CreateFile(path, &status);
    ASSERT_TRUE(w) << status.message;
    Model model;
    RunModelSequence(seed, *w, model);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(w->Close());
    ASSERT_EQ(ReadFile(path), model.text());
  }
  std::remove(path.c_str());
}

TEST(TextWriterFile, ReplacesTheFileAtClose) {
  std::string path = testing::TempDir() + "/text_writer_trunc.txt";
  {
    std::ofstream(path) << "old content that is longer";
  }
  base::FileStatus status;
  auto w = TTextWriter::CreateFile(path, &status);
  ASSERT_TRUE(w);
  EXPECT_TRUE(status.ok());
  w->Add("new", 3);
  EXPECT_TRUE(w->Flush());
  EXPECT_EQ(ReadFile(path), "old content that is longer");  // until the output is complete
  EXPECT_TRUE(w->Close());
  EXPECT_TRUE(w->Close());  // closing again changes nothing
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(w->TakeText(), "");  // a file target hands no text back

  // Output after Close is an error, not a silent loss.
  w->Add('x');
  EXPECT_FALSE(w->Flush());
  EXPECT_EQ(w->ErrorNumber(), EBADF);
  std::remove(path.c_str());

  auto missing = TTextWriter::CreateFile(testing::TempDir() + "/no/such/folder/x.txt", &status);
  EXPECT_FALSE(missing);
  EXPECT_EQ(status.error, ENOENT);
}

// The rename that puts the output in place fails, so the export cannot report success with no
// file there.
TEST(TextWriterFile, AFolderRemovedDuringTheWriteFailsAtClose) {
  const std::string folder = testing::TempDir() + "/text_writer_gone";
  ASSERT_TRUE(base::CreateDirectories(folder).ok());
  auto w = TTextWriter::CreateFile(folder + "/out.json", nullptr);
  ASSERT_TRUE(w);
  std::string run(3 * kBuffer, 'a');
  w->Add(run.data(), run.size());
  ASSERT_TRUE(base::RemoveRecursively(folder).ok());
  w->Add(run.data(), run.size());
  EXPECT_FALSE(w->Close());
  EXPECT_EQ(w->ErrorNumber(), ENOENT);
  EXPECT_NE(w->ErrorText().find("cannot replace"), std::string::npos) << w->ErrorText();
  EXPECT_FALSE(base::PathExists(folder));
}

TEST(TextWriterFile, AFailedWriteIsReportedAtCloseAndAtSpillAndKeepsTheOldFile) {
  const std::string path = testing::TempDir() + "/text_writer_full.txt";
  {
    std::ofstream(path) << "old";
  }
  testing_util::FileSizeLimit limit(kBuffer);
  // Output past the limit fails on the way, and stays failed.
  auto large = TTextWriter::CreateFile(path, nullptr);
  ASSERT_TRUE(large);
  std::string run(3 * kBuffer, 'a');
  large->Add(run.data(), run.size());
  EXPECT_TRUE(large->Failed());
  EXPECT_EQ(large->ErrorNumber(), EFBIG);
  large->Add("more", 4);
  EXPECT_FALSE(large->Close());
  EXPECT_EQ(large->ErrorNumber(), EFBIG);
  EXPECT_NE(large->ErrorText().find("File too large"), std::string::npos) << large->ErrorText();
  EXPECT_EQ(ReadFile(path), "old");
  // Output that stays in the buffer until Close fails there.
  auto small = TTextWriter::CreateFile(path, nullptr);
  ASSERT_TRUE(small);
  small->Add(run.data(), kBuffer / 2);
  small->Add(run.data(), kBuffer / 2 + 10);
  EXPECT_FALSE(small->Close());
  EXPECT_EQ(ReadFile(path), "old");
}

}  // namespace
}  // namespace core
