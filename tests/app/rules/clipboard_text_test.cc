// Clipboard texts: file lists, addresses and documents.
#include "app/rules/clipboard_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace app {
namespace {

// Wraps ClassifyClipboardText with a fixed set of names in place of the file system. A line counts
// as existing only when it matches one of the four entries exactly. The set is static, so it is
// built once and shared by every call.
ClipboardText Classify(std::string_view text) {
  static const std::set<std::string> existing = {"/data/a.json", "/data/b.json", "/data/dir",
                                                 "/data/with space.json"};
  return ClassifyClipboardText(text, [](const std::string& p) { return existing.count(p) > 0; });
}

using Names = std::vector<std::string>;

TEST(ClipboardTextTest, Classification) {
  const struct {
    const char* what;
    std::string text;
    ClipboardTextKind kind;
    Names names;
  } cases[] = {
      {"empty", "", ClipboardTextKind::kNothing, {}},
      {"one path", "/data/a.json", ClipboardTextKind::kFileList, {"/data/a.json"}},
      {"a folder", "/data/dir", ClipboardTextKind::kFileList, {"/data/dir"}},
      {"two file URIs",
       "file:///data/a.json\nfile:///data/b.json",
       ClipboardTextKind::kFileList,
       {"/data/a.json", "/data/b.json"}},
      {"CR LF and empty lines skipped",
       "/data/a.json\r\n\r\n\n/data/b.json\r\n",
       ClipboardTextKind::kFileList,
       {"/data/a.json", "/data/b.json"}},
      {"CR alone separates",
       "/data/a.json\r/data/dir",
       ClipboardTextKind::kFileList,
       {"/data/a.json", "/data/dir"}},
      {"names used as they stand",
       "/data/with space.json",
       ClipboardTextKind::kFileList,
       {"/data/with space.json"}},
      {"no percent-decoding", "file:///data/with%20space.json", ClipboardTextKind::kDocument, {}},
      {"capital FILE:// keeps its prefix", "FILE:///data/a.json", ClipboardTextKind::kDocument, {}},
      {"one missing name", "/data/a.json\n/data/missing.json", ClipboardTextKind::kDocument, {}},
      {"JSON with a line comment", "// settings\n{\"a\":1}", ClipboardTextKind::kDocument, {}},
      {"JSON with a block comment", "/* x */ [1,2]", ClipboardTextKind::kDocument, {}},
      {"only file:// prefix", "file://", ClipboardTextKind::kDocument, {}},
      {"JSON", "{\"a\": \"/data/a.json\"}", ClipboardTextKind::kDocument, {}},
      {"http address", "http://example.com/x.json", ClipboardTextKind::kURL, {}},
      {"https address, any case", "HTTPS://example.com", ClipboardTextKind::kURL, {}},
      {"address with a blank", "https://example.com/a b", ClipboardTextKind::kDocument, {}},
      {"copied line with its line break",
       "https://example.com/d.json\n",
       ClipboardTextKind::kURL,
       {}},
      {"blanks at both ends", " \t https://example.com/d.json \r\n", ClipboardTextKind::kURL, {}},
      {"blanks around, one inside", " https://example.com/a b\n", ClipboardTextKind::kDocument, {}},
      // Web pages, editors and chat programs bring Unicode blanks and invisible marks along.
      {"no-break spaces around",
       "\u00A0https://example.com/d.json\u00A0",
       ClipboardTextKind::kURL,
       {}},
      {"a byte-order mark before", "\uFEFFhttps://example.com/d.json", ClipboardTextKind::kURL, {}},
      {"a mix of marks and blanks",
       "\u200B \u3000https://example.com/d.json\u2028\u202F\u0085\r\n\uFEFF",
       ClipboardTextKind::kURL,
       {}},
      {"a no-break space inside",
       "https://example.com/a\u00A0b c",
       ClipboardTextKind::kDocument,
       {}},
      {"blank before a path", " /data/a.json", ClipboardTextKind::kDocument, {}},
      {"address followed by a line", "https://example.com\nmore", ClipboardTextKind::kDocument, {}},
  };
  // Kind and file names are checked together. Every kind other than a file list is expected to
  // carry no names.
  for (const auto& c : cases) {
    const ClipboardText r = Classify(c.text);
    EXPECT_EQ(r.Kind, c.kind) << c.what;
    EXPECT_EQ(r.FileNames, c.names) << c.what;
  }
}

TEST(ClipboardTextTest, MoreThanTenThousandLinesIsADocument) {
  // Joins n copies of one existing path with the given separator, with no separator after the last
  // copy.
  auto lines = [](size_t n, const char* sep) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      if (i) text += sep;
      text += "/data/a.json";
    }
    return text;
  };
  // 10000 lines is the largest accepted list. The 10001-line cases below tip over into a document
  // for both LF and CR LF.
  EXPECT_EQ(Classify(lines(10000, "\n")).Kind, ClipboardTextKind::kFileList);
  EXPECT_EQ(Classify(lines(10000, "\n")).FileNames.size(), 10000u);
  // A separator after the last line ends that line rather than opening a 10001st one, so this text
  // stays a file list.
  EXPECT_EQ(Classify(lines(10000, "\r\n") + "\r\n").Kind, ClipboardTextKind::kFileList);
  EXPECT_EQ(Classify(lines(10001, "\n")).Kind, ClipboardTextKind::kDocument);
  EXPECT_EQ(Classify(lines(10001, "\r\n")).Kind, ClipboardTextKind::kDocument);
  // Empty lines count as lines for the limit.
  EXPECT_EQ(Classify("/data/a.json" + std::string(10000, '\n') + "/data/b.json").Kind,
            ClipboardTextKind::kDocument);
}

// Without a checker the real file system is consulted. "/" exists on any POSIX system, and the
// long path is expected not to.
TEST(ClipboardTextTest, RealFileSystemTest) {
  EXPECT_EQ(ClassifyClipboardText("/").Kind, ClipboardTextKind::kFileList);
  EXPECT_EQ(ClassifyClipboardText("/no/such/path/at/all.json").Kind, ClipboardTextKind::kDocument);
}

// The scheme matches in any case. After "//" a non-empty host must follow, optionally preceded by
// user info. A port alone, user info alone, blanks, tabs and DEL are all rejected.
TEST(IsHttpUrlTest, SchemeHostAndNoBlanks) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"http://a", true},
      {"https://a.example/x?y#z", true},
      {"HtTp://a", true},
      {"https://user:pw@host/", true},
      {"https://[::1]:8080/", true},
      {"https://host:443", true},
      {"http://", false},
      {"https:///path", false},
      {"https://:80/", false},
      {"https://user@/", false},
      {"ftp://a", false},
      {"http:/a", false},
      {"https://a b", false},
      {"https://a\tb", false},
      {"https://a\x7f", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsHttpUrl(c.text), c.ok) << c.text;
}

}  // namespace
}  // namespace app
