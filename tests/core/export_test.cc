// Copy to the clipboard and export to a file through the provider, with a scripted UI: the output
// of every node kind in every form, the size limits, the proposed names, failures, timing
// records, and the re-checks after a dialog's nested loop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "core/export_file_name.h"
#include "core/export_test_util.h"
#include "core/tick_log.h"
#include "disk_full_test_util.h"

namespace core {
namespace {

using testing::ViewFixture;

constexpr const char* kDocument =
    R"({"o": {"a": 1, "b": [true, null]}, "s": "x\ny", "n": 12, "e": "", "arr": [1, "t"], )"
    R"("q": 'sq', "l": null})";

class ExportTest : public ::testing::Test, public ViewFixture {
 protected:
  void SetUp() override { SaveTickLog(false, false); }
  void TearDown() override { SaveTickLog(false, false); }

  // The clipboard text of a copy, or "<none>" when nothing reached the clipboard.
  std::string Copy(Node* node, TVFormat format, TVTextFormat text_format) {
    ui->clipboard = "<none>";
    Provider().CopyToClipboard(node, format, text_format);
    return ui->clipboard;
  }
  // The file an export writes, or "<none>" when it wrote none.
  std::string Export(Node* node, TVFormat format, TVTextFormat text_format) {
    std::string path = PathOf("out" + std::to_string(++exports_));
    ui->save_answer = path;
    if (!Provider().ExportToFile(node, format, text_format)) return "<none>";
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? Read(path) : "<none>";
  }

  int exports_ = 0;
};

using F = TVFormat;
using T = TVTextFormat;

TEST_F(ExportTest, CopyOutputTable) {
  ASSERT_TRUE(LoadFile(kDocument));
  struct Case {
    std::initializer_list<std::string_view> node;
    TVFormat format;
    TVTextFormat text_format;
    std::string expected;
  };
  const Case cases[] = {
      // Objects and arrays, as written, minified and formatted.
      {{"o"}, F::vfJSON, T::vtfSimple, R"({"a": 1, "b": [true, null]})"},
      {{"o"}, F::vfJSON, T::vtfMinified, R"({"a":1,"b":[true,null]})"},
      {{"o"}, F::vfJSON, T::vtfFormatted,
       "{\r\n\t\"a\": 1,\r\n\t\"b\": \r\n\t[\r\n\t\ttrue,\r\n\t\tnull\r\n\t]\r\n}"},
      {{"arr"}, F::vfJSON, T::vtfSimple, R"([1, "t"])"},
      {{"arr"}, F::vfJSON, T::vtfMinified, R"([1,"t"])"},
      {{"arr"}, F::vfJSON, T::vtfFormatted, "\r\n[\r\n\t1,\r\n\t\"t\"\r\n]"},
      // A string loses its enclosing quotes; its escapes stay as written.
      {{"s"}, F::vfJSON, T::vtfSimple, R"(x\ny)"},
      {{"s"}, F::vfJSON, T::vtfMinified, R"(x\ny)"},
      {{"e"}, F::vfJSON, T::vtfSimple, ""},
      {{"arr", "[1]"}, F::vfJSON, T::vtfSimple, "t"},
      // Only double quotes enclose a string copy.
      {{"q"}, F::vfJSON, T::vtfSimple, "'sq'"},
      {{"n"}, F::vfJSON, T::vtfSimple, "12"},
      {{"l"}, F::vfJSON, T::vtfFormatted, "null"},
      // XML starts with its declaration; simple is minified.
      {{"o"}, F::vfXML, T::vtfSimple,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>1</a><b>true</b><b>null</b>"},
      {{"o"}, F::vfXML, T::vtfFormatted,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>1</a>\r\n<b>true</b>\r\n<b>null</b>\r\n"},
      {{"s"}, F::vfXML, T::vtfMinified, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\nx&#x0a;y"},
      // Nothing for formats that are no export format.
      {{"o"}, F::vfNone, T::vtfSimple, "<none>"},
      {{"o"}, F::vfUnknown, T::vtfMinified, "<none>"},
  };
  for (const Case& c : cases) {
    Node* node = At(c.node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Copy(node, c.format, c.text_format), c.expected)
        << *c.node.begin() << " " << EnumName(c.format) << " " << EnumName(c.text_format);
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ui->confirm_count, 0);
}

TEST_F(ExportTest, ExportOutputTable) {
  ASSERT_TRUE(LoadFile(kDocument));
  ASSERT_TRUE(WaitForStatistics());
  struct Case {
    std::initializer_list<std::string_view> node;
    TVFormat format;
    TVTextFormat text_format;
    std::string expected;
  };
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  const Case cases[] = {
      // A file keeps a string's quotes: only the clipboard drops them.
      {{"s"}, F::vfJSON, T::vtfSimple, R"("x\ny")"},
      {{"o"}, F::vfJSON, T::vtfMinified, R"({"a":1,"b":[true,null]})"},
      {{"arr"}, F::vfJSON, T::vtfFormatted, "\r\n[\r\n\t1,\r\n\t\"t\"\r\n]"},
      {{"arr"}, F::vfXML, T::vtfMinified, decl + "<0>1</0><1>t</1>"},
      {{"arr"}, F::vfXML, T::vtfFormatted, decl + "<0>1</0>\r\n<1>t</1>\r\n"},
      {{"n"}, F::vfXML, T::vtfFormatted, decl + "12"},
      // CSV of a node: its members under its key-path prefix, with every column of the document.
      {{"o"}, F::vfCSV, T::vtfSimple, "\"o.a\",\"o.b\",\"s\",\"n\",\"e\",\"arr\",\"q\",\"l\"\r\n"
                                       "1,true,,,,,,\r\n1,null,,,,,,\r\n"},
  };
  for (const Case& c : cases) {
    Node* node = At(c.node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Export(node, c.format, c.text_format), c.expected)
        << *c.node.begin() << " " << EnumName(c.format) << " " << EnumName(c.text_format);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExportTest, WholeDocument) {
  const std::string text = "  {\"a\": [1, 2]}\r\n// note\n";
  ASSERT_TRUE(LoadFile(text));
  // Simple JSON is the buffer byte for byte, blanks and comments included.
  EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfSimple), text);
  EXPECT_EQ(Copy(Root(), F::vfJSON, T::vtfMinified), R"({"a":[1,2]})");
  EXPECT_EQ(Export(Root(), F::vfXML, T::vtfFormatted),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>1</a>\r\n<a>2</a>\r\n");
  // The root is no string value: a document that starts and ends with a quote keeps them.
  ASSERT_TRUE(LoadFile(R"("x" [1] "y")"));
  EXPECT_EQ(Copy(Root(), F::vfJSON, T::vtfSimple), R"("x" [1] "y")");
}

TEST_F(ExportTest, NullNodeDoesNothing) {
  ASSERT_TRUE(LoadFile(kDocument));
  EXPECT_FALSE(Provider().CopyToClipboard(nullptr, F::vfJSON, T::vtfSimple));
  EXPECT_FALSE(Provider().ExportToFile(nullptr, F::vfJSON, T::vtfSimple));
  EXPECT_FALSE(Provider().IsLarger(nullptr, 0));
  EXPECT_EQ(ui->clipboard_sets, 0);
  EXPECT_TRUE(ui->save_requests.empty());
  // An unhandled format asks for no file name.
  EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfUnknown, T::vtfSimple));
  EXPECT_TRUE(ui->save_requests.empty());
}

// A document whose member "v" has a value text of exactly `length` bytes.
std::string DocumentWithValueOf(size_t length) {
  std::string text = "{\"v\":\"";
  text.append(length - 2, 'x');
  text += "\"}";
  return text;
}

TEST_F(ExportTest, CopySizeLimits) {
  constexpr size_t kMiB = 1 << 20;
  struct Case {
    size_t length;
    bool asks;
  };
  for (const Case& c : {Case{20 * kMiB, false}, Case{20 * kMiB + 1, true}}) {
    ASSERT_TRUE(LoadMemory(DocumentWithValueOf(c.length)));
    Node* v = At({"v"});
    EXPECT_EQ(Provider().IsLarger(v, 20), c.asks);
    ui->confirm_count = 0;
    ui->confirm_answer = false;
    EXPECT_EQ(Provider().CopyToClipboard(v, F::vfJSON, T::vtfSimple), !c.asks) << c.length;
    EXPECT_EQ(ui->confirm_count, c.asks ? 1 : 0);
    ui->confirm_answer = true;
    ui->clipboard.clear();
    EXPECT_TRUE(Provider().CopyToClipboard(v, F::vfJSON, T::vtfSimple));
    EXPECT_EQ(ui->clipboard.size(), c.length - 2);  // the quotes are dropped
  }
  // Above 128 MiB nothing happens, not even the question.
  ASSERT_TRUE(LoadMemory(DocumentWithValueOf(128 * kMiB + 1)));
  Node* v = At({"v"});
  EXPECT_TRUE(Provider().IsLarger(v, 128));
  EXPECT_TRUE(Provider().IsLarger(Root(), 128));
  ui->confirm_count = 0;
  ui->clipboard_sets = 0;
  EXPECT_FALSE(Provider().CopyToClipboard(v, F::vfJSON, T::vtfSimple));
  EXPECT_FALSE(Provider().CopyToClipboard(Root(), F::vfJSON, T::vtfMinified));
  EXPECT_EQ(ui->confirm_count, 0);
  EXPECT_EQ(ui->clipboard_sets, 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExportTest, IsLargerComparesIn64Bits) {
  ASSERT_TRUE(LoadFile(R"({"v": "abc"})"));
  Node* v = At({"v"});
  EXPECT_TRUE(Provider().IsLarger(v, 0));
  EXPECT_FALSE(Provider().IsLarger(v, 1));
  // 4096 MiB overflows 32 bits; the span is never larger than that.
  EXPECT_FALSE(Provider().IsLarger(Root(), 4096));
  EXPECT_FALSE(Provider().IsLarger(Root(), INT32_MAX));
}

TEST_F(ExportTest, ProposedNameTable) {
  struct Case {
    std::string document;
    std::string path;
    TVFormat format;
    TVTextFormat text_format;
    std::string expected;
  };
  const Case cases[] = {
      {"/tmp/data.json", "$.items[3]", F::vfXML, T::vtfFormatted,
       "data - $.items[3] - Formatted.xml"},
      {"/tmp/data.json", "", F::vfJSON, T::vtfSimple, "data.json"},
      {"/tmp/report.json", "", F::vfJSON, T::vtfMinified, "report - Minified.json"},
      // The last two extensions go.
      {"a.b.json", "", F::vfCSV, T::vtfSimple, "a.csv"},
      {"a.b.c.json", "", F::vfCSV, T::vtfSimple, "a.b.csv"},
      {"noext", "", F::vfJSON, T::vtfSimple, "noext.json"},
      {"/data/.hidden.json", "", F::vfJSON, T::vtfSimple, ".hidden.json"},
      // A folder named with a trailing separator, and the other separator.
      {"/data/logs/", "$[0]", F::vfJSON, T::vtfSimple, "logs - $[0].json"},
      {"C:\\docs\\x.json", "", F::vfJSON, T::vtfSimple, "x.json"},
      {"Clipboard (Teal)", "$.a", F::vfJSON, T::vtfFormatted,
       "Clipboard (Teal) - $.a - Formatted.json"},
      // Separators and control bytes of member names cannot make a path.
      {"d.json", "$.a/b.\\\\n.\x7f", F::vfJSON, T::vtfSimple, "d - $.a_b.__n._.json"},
      {"d.json", std::string("$.x\x01y"), F::vfJSON, T::vtfSimple, "d - $.x_y.json"},
      {"d.json", "", F::vfNone, T::vtfSimple, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProposedExportFileName(c.document, c.path, c.format, c.text_format), c.expected)
        << c.document << " " << c.path;
  }
}

TEST_F(ExportTest, ProposedNameIsCutOnACharacterBoundary) {
  std::string path = "$.";
  for (int i = 0; i < 200; ++i) path += "\xC3\xA9";  // é, two bytes
  for (TVFormat format : {F::vfJSON, F::vfXML, F::vfCSV}) {
    std::string name = ProposedExportFileName("d.json", path, format, T::vtfFormatted);
    std::string_view extension = ExportExtension(format);
    EXPECT_LE(name.size(), kMaxFileNameBytes);
    EXPECT_GE(name.size(), kMaxFileNameBytes - 1);
    ASSERT_TRUE(name.ends_with(extension));
    // The last kept character is whole.
    std::string stem = name.substr(0, name.size() - extension.size());
    EXPECT_TRUE(stem.ends_with("\xC3\xA9")) << stem.substr(stem.size() - 4);
  }
}

TEST_F(ExportTest, SaveDialogRequest) {
  std::string doc = Write("data.json", R"({"items": [0, 1, 2, {"a": 1}]})");
  View().Close();
  ASSERT_TRUE(View().LoadFromFile(doc));
  Attach();
  ui->save_answer.reset();  // cancel
  EXPECT_FALSE(Provider().ExportToFile(At({"items", "[3]"}), F::vfXML, T::vtfFormatted));
  EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfJSON, T::vtfSimple));
  EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfCSV, T::vtfSimple));  // statistics pending
  ASSERT_TRUE(WaitForStatistics());
  EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfCSV, T::vtfSimple));
  ASSERT_EQ(ui->save_requests.size(), 3u);
  const SaveFileRequest& xml = ui->save_requests[0];
  EXPECT_EQ(xml.FileName, "data - $.items[3] - Formatted.xml");
  EXPECT_EQ(xml.Filter, "JSON|*.json|XML|*.xml|CSV|*.csv");
  EXPECT_EQ(xml.FilterIndex, 2);
  EXPECT_TRUE(xml.OverwritePrompt);
  EXPECT_EQ(xml.InitialDir + "/", PathOf(""));
  EXPECT_EQ(ui->save_requests[1].FileName, "data.json");
  EXPECT_EQ(ui->save_requests[1].FilterIndex, 1);
  EXPECT_EQ(ui->save_requests[2].FileName, "data.csv");
  EXPECT_EQ(ui->save_requests[2].FilterIndex, 3);
  // A cancelled dialog chose no file: nothing was written, nothing reported.
  EXPECT_EQ(Provider().SaveFileName(), "");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(export_progress_count, 0);

  // Once a file was chosen, the dialog opens in its folder.
  std::filesystem::create_directories(PathOf("sub"));
  ui->save_answer = PathOf("sub/x.json");
  EXPECT_TRUE(Provider().ExportToFile(Root(), F::vfJSON, T::vtfSimple));
  EXPECT_EQ(Provider().ExportToFile(Root(), F::vfJSON, T::vtfMinified), true);
  EXPECT_EQ(ui->save_requests.back().InitialDir, PathOf("sub"));
  EXPECT_EQ(export_progress_count, 2);
  EXPECT_EQ(export_progress_sender, &Provider());
}

// Refused before anything is opened: opening a pipe without a reader would block the window.
TEST_F(ExportTest, TargetsThatAreNotRegularFilesAreRefusedAndStay) {
  ASSERT_TRUE(LoadFile(kDocument));
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = PathOf("folder");
  std::filesystem::create_directories(folder);
  const std::string link_to_fifo = PathOf("pipe-link");
  ASSERT_EQ(::symlink(fifo.c_str(), link_to_fifo.c_str()), 0);
  for (const std::string& target : {fifo, link_to_fifo, std::string("/dev/full"), folder}) {
    SCOPED_TRACE(target);
    errors.clear();
    ui->save_answer = target;
    EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfJSON, T::vtfFormatted));
    EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveExportToFile});
    EXPECT_NE(Provider().LastExportError().find("not a regular file"), std::string::npos)
        << Provider().LastExportError();
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // The document stays open and usable.
  EXPECT_EQ(Copy(At({"n"}), F::vfJSON, T::vtfSimple), "12");
  EXPECT_EQ(export_progress_count, 1);  // the copy only
}

TEST_F(ExportTest, UncreatableFileReportsTheSystemsReason) {
  ASSERT_TRUE(LoadFile(kDocument));
  ui->save_answer = PathOf("missing/folder/x.json");
  EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfJSON, T::vtfSimple));
  EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveExportToFile});
  EXPECT_NE(Provider().LastExportError().find("No such file or directory"), std::string::npos)
      << Provider().LastExportError();
  EXPECT_NE(Provider().Data(), nullptr);
}

// Memory running out is said in words a user reads, not as the name of the exception's type.
TEST_F(ExportTest, ACopyThatRunsOutOfMemorySaysSoAndKeepsTheDocument) {
  ASSERT_TRUE(LoadFile(kDocument));
  ui->clipboard_out_of_memory = true;
  EXPECT_FALSE(Provider().CopyToClipboard(Root(), F::vfJSON, T::vtfMinified));
  EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveCopyToClipBoard});
  EXPECT_EQ(Provider().LastExportError(), "there is not enough memory for this copy");
  ui->clipboard_out_of_memory = false;
  EXPECT_EQ(Copy(At({"n"}), F::vfJSON, T::vtfSimple), "12");
}

// A provider whose conversion writes part of its output and then fails.
class FailingConversionProvider : public TVJSONProvider {
 public:
  ExportStatus Export(TTextWriter& writer, Node* node, TVFormat format, TVTextFormat text_format,
                      bool is_copy) override {
    ExportStatus status = TVJSONProvider::Export(writer, node, format, text_format, is_copy);
    status.Result.error = ExportError::kMalformed;
    status.Result.offset = 7;
    return status;
  }
};

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Disk full (a 64 KiB tmpfs, or a file-size limit where mounting is not allowed) and a failed
// conversion: the file being replaced keeps its bytes, also through a link, and no temporary file
// stays behind.
TEST_F(ExportTest, AFailedExportLeavesTheFileItWouldReplaceAsItWas) {
  std::string big = "[";
  for (int i = 0; i < 20000; ++i) big += "{\"k\": \"value\"},";
  big += "0]";
  testing_util::TinyTmpfs tmpfs(PathOf("tiny"));
  const std::string folder = tmpfs.mounted() ? tmpfs.folder() : PathOf("plain");
  std::filesystem::create_directories(folder);
  const std::string keep = folder + "/keep.json";
  const std::string link = PathOf("link.json");
  ASSERT_EQ(::symlink(keep.c_str(), link.c_str()), 0);
  for (const std::string& chosen : {keep, link}) {
    SCOPED_TRACE(chosen);
    std::ofstream(keep, std::ios::binary) << "old bytes";
    ASSERT_TRUE(LoadMemory(big));
    errors.clear();
    ui->save_answer = chosen;
    {
      std::optional<testing_util::FileSizeLimit> limit;
      if (!tmpfs.mounted()) limit.emplace(64 * 1024);
      EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfJSON, T::vtfFormatted));
    }
    EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveExportToFile});
    const std::string reason = tmpfs.mounted() ? "No space left on device" : "File too large";
    EXPECT_NE(Provider().LastExportError().find(reason), std::string::npos)
        << Provider().LastExportError();
    EXPECT_EQ(Read(keep), "old bytes");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"keep.json"});
  }
  if (!tmpfs.mounted()) std::printf("disk full simulated with a file-size limit\n");

  FormatClassRegistry::Entry(TVFormat::vfJSON).Provider = [] {
    return std::make_unique<FailingConversionProvider>();
  };
  ResetView();
  for (const std::string& chosen : {keep, link}) {
    SCOPED_TRACE(chosen);
    ASSERT_TRUE(LoadFile(kDocument));
    errors.clear();
    ui->save_answer = chosen;
    EXPECT_FALSE(Provider().ExportToFile(Root(), F::vfXML, T::vtfFormatted));
    EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveExportToFile});
    EXPECT_NE(Provider().LastExportError().find("at byte 7"), std::string::npos);
    EXPECT_EQ(Read(keep), "old bytes");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"keep.json"});
  }
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A successful export through a link writes the link's target and keeps the link; a replaced file
// keeps its mode.
TEST_F(ExportTest, AnExportThroughALinkWritesItsTargetAndKeepsModeAndLink) {
  ASSERT_TRUE(LoadFile(kDocument));
  const std::string target = Write("target.json", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string link = PathOf("link.json");
  ASSERT_EQ(::symlink("target.json", link.c_str()), 0);  // relative, as dotfile managers make them
  ui->save_answer = link;
  ASSERT_TRUE(Provider().ExportToFile(Root(), F::vfJSON, T::vtfSimple));
  EXPECT_EQ(Read(target), kDocument);
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ExportTest, AFailedClipboardReportsAndKeepsTheDocument) {
  ASSERT_TRUE(LoadFile(kDocument));
  ui->clipboard_works = false;
  EXPECT_FALSE(Provider().CopyToClipboard(At({"o"}), F::vfJSON, T::vtfSimple));
  EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveCopyToClipBoard});
  EXPECT_NE(Provider().Data(), nullptr);
  EXPECT_NE(At({"o"}), nullptr);
  EXPECT_EQ(export_progress_count, 0);
}

TEST_F(ExportTest, DocumentChangedWhileADialogWasOpen) {
  ASSERT_TRUE(LoadMemory(DocumentWithValueOf((20 << 20) + 10)));
  // The document is reloaded from another text while the large-copy question is open: the copy
  // gives up instead of reading a freed node.
  ui->during_dialog = [this] {
    ui->during_dialog = nullptr;
    LoadFile(R"({"v": 1})");
  };
  ui->clipboard_sets = 0;
  EXPECT_FALSE(Provider().CopyToClipboard(At({"v"}), F::vfJSON, T::vtfSimple));
  EXPECT_EQ(ui->clipboard_sets, 0);

  // The same for the save dialog; nothing is created.
  Node* v = At({"v"});
  ui->save_answer = PathOf("late.json");
  ui->during_dialog = [this] {
    ui->during_dialog = nullptr;
    LoadFile(R"({"w": 2})");
  };
  EXPECT_FALSE(Provider().ExportToFile(v, F::vfJSON, T::vtfSimple));
  EXPECT_FALSE(std::filesystem::exists(PathOf("late.json")));
  EXPECT_TRUE(errors.empty());
}

// The "Export" records: none before the first file was chosen, then one per copy or export.
TEST_F(ExportTest, TimingRecords) {
  base::ScopedFakeClock clock(1000);
  ASSERT_TRUE(LoadFile(kDocument));
  SaveTickLog(false, false);
  Copy(At({"o"}), F::vfJSON, T::vtfMinified);
  EXPECT_EQ(TickLogText(), "");
  EXPECT_GE(Provider().ExportTime, 0);

  ASSERT_TRUE(WaitForStatistics());
  Export(Root(), F::vfJSON, T::vtfSimple);
  Copy(At({"o"}), F::vfJSON, T::vtfFormatted);
  Export(At({"arr"}), F::vfXML, T::vtfMinified);
  Export(Root(), F::vfCSV, T::vtfSimple);
  const std::string size = std::to_string(std::string_view(kDocument).size());
  EXPECT_EQ(TickLogText(),
            "[{\"Task\":\"Export\",\"Time\":0,\"DataLength\":" + size +
                ",\"Copy\":false,\"Complete\":true,\"Format\":\"JSON\",\"TextFormat\":\"Simple\"},"
                "{\"Task\":\"Export\",\"Time\":0,\"DataLength\":27,\"Copy\":true,"
                "\"Complete\":false,\"Format\":\"JSON\",\"TextFormat\":\"Formatted\"},"
                "{\"Task\":\"Export\",\"Time\":0,\"DataLength\":8,\"Copy\":false,"
                "\"Complete\":false,\"Format\":\"XML\",\"TextFormat\":\"Minified\"},"
                "{\"Task\":\"Export\",\"Time\":0,\"DataLength\":" + size +
                ",\"Copy\":false,\"Complete\":true,\"Format\":\"CSV\",\"TextFormat\":\"Simple\"}]");
  EXPECT_EQ(Provider().ExportTime, 0);
}

}  // namespace
}  // namespace core

namespace core {
namespace {

// A NUL byte ends the text for every reader, so a document that holds one before its end fails to
// load, naming where it is: nothing shows, counts or exports it cut short while it looks whole.
TEST_F(ExportTest, ATextWithANulByteFailsToLoadAtItsOffset) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    size_t offset;
  };
  const Case cases[] = {
      {"{\"a\":1}\n{\"b\":2}\0\n{\"c\":3}\n{\"d\":4}\n"s, 15},
      {"{\"a\":1}\0{\"b\":2}"s, 7},
      {"{\"a\":\"x\0y\"}"s, 7},
      {"[1,2]\n\0"s, 6},
      {"\0{\"a\":1}"s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    errors.clear();
    EXPECT_FALSE(LoadFile(c.text));
    EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveFileNotValid});
    EXPECT_NE(Provider().LastLoadError().find("NUL byte at offset " + std::to_string(c.offset)),
              std::string::npos)
        << Provider().LastLoadError();
    // Closed: no statistics, nothing to copy or export.
    EXPECT_EQ(Provider().Data(), nullptr);
    EXPECT_FALSE(Provider().MoreInfoIsAvailable());
    EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfMinified), "<none>");
    EXPECT_EQ(Copy(Root(), F::vfJSON, T::vtfSimple), "<none>");
  }
  // Several files loaded together: the part that holds the NUL fails the whole load.
  errors.clear();
  const std::vector<std::string> names = {Write("a.json", "{\"a\":1}"),
                                          Write("b.json", "{\"b\":2}\0{\"c\":3}"s)};
  EXPECT_FALSE(View().LoadFromFiles(names));
  EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveFilesReadError});
  EXPECT_EQ(Provider().LastLoadError(),
            "The file " + names[1] +
                " holds a NUL byte at offset 7; the document cannot be shown beyond it.");
  // A clean document loads again afterwards, without the old reason.
  EXPECT_TRUE(LoadFile("{\"a\":1}"));
  EXPECT_EQ(Provider().LastLoadError(), "");
}

// What the loader takes, the statistics count and every export writes: a comment on the last
// line without a line break, or a comment the end of the text cuts off.
TEST_F(ExportTest, ATrailingCommentLoadsCountsAndExportsInEveryForm) {
  for (const std::string tail : {"\n// done", "\n/* open", " // a\n/* b */"}) {
    SCOPED_TRACE(tail);
    const std::string text = "{\"a\":1,\"b\":[true,null]}" + tail;
    errors.clear();
    ASSERT_TRUE(LoadFile(text));
    ASSERT_TRUE(WaitForStatistics());
    EXPECT_TRUE(Provider().MoreInfoIsAvailable());
    EXPECT_EQ(Provider().Counters().KeyCount, 4);
    EXPECT_EQ(Provider().Counters().DocumentCount, 1);
    EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfSimple), text);
    EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfMinified), "{\"a\":1,\"b\":[true,null]}");
    EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfFormatted),
              "{\r\n\t\"a\": 1,\r\n\t\"b\": \r\n\t[\r\n\t\ttrue,\r\n\t\tnull\r\n\t]\r\n}");
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    EXPECT_EQ(Export(Root(), F::vfXML, T::vtfMinified), xml + "<a>1</a><b>true</b><b>null</b>");
    EXPECT_NE(Export(Root(), F::vfXML, T::vtfFormatted), "<none>");
    EXPECT_EQ(Export(Root(), F::vfCSV, T::vtfSimple), "\"a\",\"b\"\r\n1,true\r\n1,null\r\n");
    EXPECT_TRUE(errors.empty()) << Provider().LastExportError();
  }
}

// What the whole document gives, once it is loaded and its statistics are complete: the rows of
// the tree, the two counts of the status bar, and the text of every converted form.
struct Converted {
  std::string text;
  uint32_t rows;
  int64_t documents;
  int64_t keys;
  std::string minified;
  std::string formatted;
  std::string xml;  // minified, after the declaration line
  std::string csv;
};

class WholeDocumentTest : public ExportTest {
 protected:
  void ExpectConverted(const std::vector<Converted>& cases) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (const Converted& c : cases) {
      SCOPED_TRACE(c.text);
      errors.clear();
      ASSERT_TRUE(LoadFile(c.text));
      ASSERT_TRUE(WaitForStatistics());
      EXPECT_TRUE(Provider().MoreInfoIsAvailable());
      EXPECT_EQ(Root()->ChildCount(), c.rows);
      EXPECT_EQ(Provider().Counters().DocumentCount, c.documents);
      EXPECT_EQ(Provider().Counters().KeyCount, c.keys);
      EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfSimple), c.text);
      EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfMinified), c.minified);
      EXPECT_EQ(Copy(Root(), F::vfJSON, T::vtfMinified), c.minified);
      EXPECT_EQ(Export(Root(), F::vfJSON, T::vtfFormatted), c.formatted);
      EXPECT_EQ(Export(Root(), F::vfXML, T::vtfMinified), declaration + c.xml);
      EXPECT_NE(Export(Root(), F::vfXML, T::vtfFormatted), "<none>");
      EXPECT_EQ(Export(Root(), F::vfCSV, T::vtfSimple), c.csv);
      EXPECT_TRUE(errors.empty()) << Provider().LastExportError();
    }
  }
};

// Valid JSON that lists nothing loads: an empty object or array shows no row, a bare scalar one
// row as a one-document sequence does; copies, exports and the statistics work on it. An empty
// object or array, and a scalar, have no CSV column: their CSV file is empty.
TEST_F(WholeDocumentTest, EmptyContainersAndScalarsLoad) {
  ExpectConverted({
      {"{}", 0, 1, 0, "{}", "{\r\n\t}", "", ""},
      {" [ ]\n", 0, 1, 0, "[]", "[]", "", ""},
      {"42", 1, 1, 0, "42", "42", "42", ""},
      {"\"x\"", 1, 1, 0, "\"x\"", "\"x\"", "x", ""},
      {"true", 1, 1, 0, "true", "true", "true", ""},
      {"null\n", 1, 1, 0, "null", "null", "null", ""},
      // A bracket inside the string starts nothing; a comment before the value is skipped.
      {"\"a[b]\"", 1, 1, 0, "\"a[b]\"", "\"a[b]\"", "a[b]", ""},
      {"// n\n-1.5", 1, 1, 0, "-1.5", "-1.5", "-1.5", ""},
      // Several scalars are several documents.
      {"1\n\"two\"", 2, 2, 0, "1\n\"two\"", "1\r\n\"two\"", "1\r\ntwo", ""},
  });
  // The scalar's row is a document's row: no name, the value as written, nothing to expand.
  ASSERT_TRUE(LoadFile("\"x\""));
  Node* row = Root()->FirstChild();
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->Data().HasName);
  EXPECT_EQ(row->Data().Value(Data()), "\"x\"");
  EXPECT_FALSE(row->HasChildren());
  // Text that is really malformed still fails.
  for (const char* text : {"abc", ")]}'", "\"open", "42 x", " ", "[1,", "{\"a\"}"}) {
    SCOPED_TRACE(text);
    errors.clear();
    EXPECT_FALSE(LoadFile(text));
    EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveFileNotValid});
  }
}

// Converted copies and exports of the whole document, and the statistics, cover exactly the
// documents the tree shows: bytes before the first container and after the one container the tree
// lists are no part of them. As it is, the document stays the file's bytes.
TEST_F(WholeDocumentTest, ConvertedFormsCoverTheDocumentsTheTreeShows) {
  ExpectConverted({
      {"{\"a\":1} x", 1, 1, 1, "{\"a\":1}", "{\r\n\t\"a\": 1\r\n}", "<a>1</a>",
       "\"a\"\r\n1\r\n"},
      {")]}'\n[1]", 1, 1, 1, "[1]", "\r\n[\r\n\t1\r\n]", "<0>1</0>", "\"\"\r\n1\r\n"},
      {"{\"a\":1} 5 'x'", 1, 1, 1, "{\"a\":1}", "{\r\n\t\"a\": 1\r\n}", "<a>1</a>",
       "\"a\"\r\n1\r\n"},
      {"while(1);[2] }", 1, 1, 1, "[2]", "\r\n[\r\n\t2\r\n]", "<0>2</0>",
       "\"\"\r\n2\r\n"},
  });
}

// Comments and strings between and after documents are stepped over by the statistics as the
// reader steps over them: a bracket in them starts no document, so the counts and the CSV
// columns are there.
TEST_F(WholeDocumentTest, BracketsInCommentsBetweenDocumentsStartNoDocument) {
  ExpectConverted({
      {"{\"a\":1}/* { */", 1, 1, 1, "{\"a\":1}", "{\r\n\t\"a\": 1\r\n}", "<a>1</a>",
       "\"a\"\r\n1\r\n"},
      {"{\"a\":1}\n// {\n{\"b\":2}", 2, 2, 2, "{\"a\":1}\n{\"b\":2}",
       "{\r\n\t\"a\": 1\r\n}\r\n{\r\n\t\"b\": 2\r\n}", "<a>1</a><b>2</b>",
       "\"a\",\"b\"\r\n1,\r\n,2\r\n"},
      {"[1]\n\"[\"\n/* [ */ [2]", 3, 3, 2, "[1]\n\"[\"\n[2]",
       "\r\n[\r\n\t1\r\n]\r\n\"[\"\r\n[\r\n\t2\r\n]", "<0>1</0>\r\n[\r\n<0>2</0>",
       "\"\"\r\n1\r\n2\r\n"},
  });
}

// What loads, the tree shows and every form writes: a member name with a backslash the reader
// cannot decode is read as the tree shows it, standing for itself (as in string values); bare
// names of number bytes are names at any depth.
TEST_F(WholeDocumentTest, WhatLoadsIsWrittenInEveryForm) {
  const std::string e_acute = "\xC3\xA9";
  ExpectConverted({
      {"{\"k\\" + e_acute + "\":1}", 1, 1, 1, "{\"k\\\\" + e_acute + "\":1}",
       "{\r\n\t\"k\\\\" + e_acute + "\": 1\r\n}", "<k\\" + e_acute + ">1</k\\" + e_acute + ">",
       "\"k\\\\" + e_acute + "\"\r\n1\r\n"},
      {"[{\"k\\\t\":\"v\\\t\"}]", 1, 1, 2, "[{\"k\\\\\\t\":\"v\\\\\\t\"}]",
       "\r\n[\r\n\t{\r\n\t\t\"k\\\\\\t\": \"v\\\\\\t\"\r\n\t}\r\n]",
       "<0><k\\&#x09;>v\\&#x09;</k\\&#x09;></0>", "\".k\\\\\\t\"\r\n\"v\\\t\"\r\n"},
      {"{\"x\":{1.5:2}}", 1, 1, 2, "{\"x\":{\"1.5\":2}}",
       "{\r\n\t\"x\": {\r\n\t\t\"1.5\": 2\r\n\t}\r\n}", "<x><1.5>2</1.5></x>",
       "\"x.1.5\"\r\n2\r\n"},
  });
  // The name's row shows it as written.
  ASSERT_TRUE(LoadFile("{\"k\\" + e_acute + "\":1}"));
  EXPECT_EQ(Root()->FirstChild()->Data().Name(Data()), "k\\" + e_acute);
}

// A member the statistics and the writers cannot read, a name without a value among them, is
// refused by the load at any depth, as it is at the top: the tree could not show it either.
// Arrays keep their missing commas.
TEST_F(WholeDocumentTest, AMemberWithoutAValueIsRefusedAtAnyDepth) {
  for (const char* text : {"{\"a\"}", "{\"x\":{\"a\"}}", "[{\"a\":1,\"b\"}]", "{\"x\":{\"a\":}}",
                           "{\"x\":{\"a\":1 2}}", "[{\"a\" \"b\":1}]", "{\"x\":{\"a\"=1}}",
                           "[{\"a\":{} {}}]", "[{\"a\"/*c*/:1}]", "{\"a\":1}\n{\"x\":{\"b\"}}"}) {
    SCOPED_TRACE(text);
    errors.clear();
    EXPECT_FALSE(LoadFile(text));
    EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveFileNotValid});
  }
  ExpectConverted({
      {"[{\"a\":1}{\"b\":2} [3]]", 3, 1, 6, "[{\"a\":1},{\"b\":2},[3]]",
       "\r\n[\r\n\t{\r\n\t\t\"a\": 1\r\n\t},\r\n\t{\r\n\t\t\"b\": "
       "2\r\n\t},\r\n\t[\r\n\t\t3\r\n\t]\r\n]",
       "<0><a>1</a></0><1><b>2</b></1><2><0>3</0></2>",
       "\".a\",\".b\",\"\"\r\n1,,\r\n,2,\r\n,,3\r\n"},
  });
}

// Nesting counts from the top of the document everywhere: 501 open containers, the root's own
// among them, load, expand, count and convert; one more is refused by the load, which names the
// depth and where it is passed.
TEST_F(WholeDocumentTest, NestingCountsFromTheTop) {
  const std::string deepest = "{\"a\":" + std::string(500, '[') + std::string(500, ']') + "}";
  ASSERT_TRUE(LoadFile(deepest));
  ASSERT_TRUE(WaitForStatistics());
  EXPECT_TRUE(Provider().MoreInfoIsAvailable());
  EXPECT_EQ(Provider().Counters().ArrayCount, 500);
  Node* node = At({"a"});
  for (int level = 1; level < 500; ++level) node = Child(node, "[0]");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Data().Value(Data()), "[]");
  for (TVFormat format : {F::vfJSON, F::vfXML, F::vfCSV}) {
    for (TVTextFormat text_format : {T::vtfMinified, T::vtfFormatted}) {
      EXPECT_NE(Export(Root(), format, text_format), "<none>") << Provider().LastExportError();
    }
  }
  EXPECT_TRUE(errors.empty()) << Provider().LastExportError();

  struct Refused {
    std::string text;
    size_t at;  // the 502nd bracket
  };
  for (const Refused& c :
       {Refused{"{\"a\":" + std::string(501, '[') + std::string(501, ']') + "}", 505},
        Refused{std::string(502, '[') + std::string(502, ']'), 501},
        Refused{"1\n" + std::string(502, '[') + std::string(502, ']'), 503}}) {
    SCOPED_TRACE(c.at);
    errors.clear();
    EXPECT_FALSE(LoadFile(c.text));
    EXPECT_EQ(errors, std::vector<TVViewErrorType>{TVViewErrorType::vveFileNotValid});
    EXPECT_EQ(Provider().LastLoadError(),
              "The document is nested deeper than the 501 levels the viewer opens, at byte " +
                  std::to_string(c.at) + ".");
  }
}

}  // namespace
}  // namespace core
