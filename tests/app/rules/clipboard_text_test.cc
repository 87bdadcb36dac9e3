// Clipboard texts: file lists, addresses and documents.
#include "app/rules/clipboard_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace app {
namespace {

TClipboardText Classify(std::string_view text) {
  static const std::set<std::string> existing = {"/data/a.json", "/data/b.json", "/data/dir",
                                                 "/data/with space.json"};
  return ClassifyClipboardText(text, [](const std::string& p) { return existing.count(p) > 0; });
}

using Names = std::vector<std::string>;

TEST(ClipboardTextTest, Classification) {
  const struct {
    const char* what;
    std::string text;
    TClipboardTextKind kind;
    Names names;
  } cases[] = {
      {"empty", "", TClipboardTextKind::ctkNothing, {}},
      {"one path", "/data/a.json", TClipboardTextKind::ctkFileList, {"/data/a.json"}},
      {"a folder", "/data/dir", TClipboardTextKind::ctkFileList, {"/data/dir"}},
      {"two file URIs",
       "file:///data/a.json\nfile:///data/b.json",
       TClipboardTextKind::ctkFileList,
       {"/data/a.json", "/data/b.json"}},
      {"CR LF and empty lines skipped",
       "/data/a.json\r\n\r\n\n/data/b.json\r\n",
       TClipboardTextKind::ctkFileList,
       {"/data/a.json", "/data/b.json"}},
      {"CR alone separates",
       "/data/a.json\r/data/dir",
       TClipboardTextKind::ctkFileList,
       {"/data/a.json", "/data/dir"}},
      {"names used as they stand",
       "/data/with space.json",
       TClipboardTextKind::ctkFileList,
       {"/data/with space.json"}},
      {"no percent-decoding",
       "file:///data/with%20space.json",
       TClipboardTextKind::ctkDocument,
       {}},
      {"capital FILE:// keeps its prefix",
       "FILE:///data/a.json",
       TClipboardTextKind::ctkDocument,
       {}},
      {"one missing name", "/data/a.json\n/data/missing.json", TClipboardTextKind::ctkDocument, {}},
      {"JSON with a line comment", "// settings\n{\"a\":1}", TClipboardTextKind::ctkDocument, {}},
      {"JSON with a block comment", "/* x */ [1,2]", TClipboardTextKind::ctkDocument, {}},
      {"only file:// prefix", "file://", TClipboardTextKind::ctkDocument, {}},
      {"JSON", "{\"a\": \"/data/a.json\"}", TClipboardTextKind::ctkDocument, {}},
      {"http address", "http://example.com/x.json", TClipboardTextKind::ctkURL, {}},
      {"https address, any case", "HTTPS://example.com", TClipboardTextKind::ctkURL, {}},
      {"address with a blank", "https://example.com/a b", TClipboardTextKind::ctkDocument, {}},
      {"copied line with its line break",
       "https://example.com/d.json\n",
       TClipboardTextKind::ctkURL,
       {}},
      {"blanks at both ends",
       " \t https://example.com/d.json \r\n",
       TClipboardTextKind::ctkURL,
       {}},
      {"blanks around, one inside",
       " https://example.com/a b\n",
       TClipboardTextKind::ctkDocument,
       {}},
      {"blank before a path", " /data/a.json", TClipboardTextKind::ctkDocument, {}},
      {"address followed by a line",
       "https://example.com\nmore",
       TClipboardTextKind::ctkDocument,
       {}},
  };
  for (const auto& c : cases) {
    const TClipboardText r = Classify(c.text);
    EXPECT_EQ(r.Kind, c.kind) << c.what;
    EXPECT_EQ(r.FileNames, c.names) << c.what;
  }
}

TEST(ClipboardTextTest, MoreThanTenThousandLinesIsADocument) {
  auto lines = [](size_t n, const char* sep) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      if (i) text += sep;
      text += "/data/a.json";
    }
    return text;
  };
  EXPECT_EQ(Classify(lines(10000, "\n")).Kind, TClipboardTextKind::ctkFileList);
  EXPECT_EQ(Classify(lines(10000, "\n")).FileNames.size(), 10000u);
  EXPECT_EQ(Classify(lines(10000, "\r\n") + "\r\n").Kind, TClipboardTextKind::ctkFileList);
  EXPECT_EQ(Classify(lines(10001, "\n")).Kind, TClipboardTextKind::ctkDocument);
  EXPECT_EQ(Classify(lines(10001, "\r\n")).Kind, TClipboardTextKind::ctkDocument);
  // Empty lines count as lines for the limit.
  EXPECT_EQ(Classify("/data/a.json" + std::string(10000, '\n') + "/data/b.json").Kind,
            TClipboardTextKind::ctkDocument);
}

TEST(ClipboardTextTest, RealFileSystemTest) {
  EXPECT_EQ(ClassifyClipboardText("/").Kind, TClipboardTextKind::ctkFileList);
  EXPECT_EQ(ClassifyClipboardText("/no/such/path/at/all.json").Kind,
            TClipboardTextKind::ctkDocument);
}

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
