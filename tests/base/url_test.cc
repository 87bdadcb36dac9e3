#include "base/url.h"

#include <gtest/gtest.h>

#include "base/http_client.h"

namespace base {
namespace {

TEST(UrlTest, ParseTable) {
  struct Case {
    const char* url;
    bool ok;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
  } cases[] = {
      {"http://example.com/a/b.json?x=1", true, "http", "example.com", "", "a/b.json?x=1"},
      {"  https://Example.COM:8443/ \t\n", true, "https", "Example.COM", "8443", ""},
      {"HTTPS://h", true, "HTTPS", "h", "", ""},
      {"http://user:pw@host:81/p", true, "http", "host", "81", "p"},
      {"http://host/p@q", true, "http", "host", "", "p@q"},
      {"example.com/data", true, "", "example.com", "", "data"},
      {"ftp://files/x", true, "ftp", "files", "", "x"},
      {"svn+ssh://h/x", true, "svn+ssh", "h", "", "x"},
      {"http://[::1]:8080/x.json", true, "http", "[::1]", "8080", "x.json"},
      {"https://[2001:db8::7]/", true, "https", "[2001:db8::7]", "", ""},
      {"http://u@[::1]", true, "http", "[::1]", "", ""},
      {"http://", false, "", "", "", ""},
      {"http:///path", false, "", "", "", ""},
      {"http://:80/", false, "", "", "", ""},
      {"", false, "", "", "", ""},
      {"   ", false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    auto parts = ParseUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.ok) << c.url;
    if (!parts) continue;
    EXPECT_EQ(parts->scheme, c.scheme) << c.url;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
    EXPECT_EQ(parts->path, c.path) << c.url;
  }
}

TEST(UrlTest, TrimRemovesBlanksControlBytesAndInvisibleMarksAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {" \t\r\nhttp://a/b \x01\x7F", "http://a/b \x01\x7F"},
      {"\u00A0http://a/b\u00A0", "http://a/b"},
      {"\uFEFFhttp://a/b", "http://a/b"},
      {"http://a/b\uFEFF", "http://a/b"},
      {"\u0085\u1680\u2000\u2001\u2002\u2003\u2004\u2005http://a", "http://a"},
      {"http://a\u2006\u2007\u2008\u2009\u200A\u200B\u2028\u2029\u202F\u205F\u3000", "http://a"},
      {" \uFEFF \u00A0\thttp://a\r\n\u3000 ", "http://a"},
      // Only whole blanks at the ends: the same marks inside stay, and so does a character of
      // the address that shares bytes with one of them (U+00E0 ends with A0).
      {"http://a/\u00A0b\uFEFFc", "http://a/\u00A0b\uFEFFc"},
      {"http://a/\u00E0", "http://a/\u00E0"},
      {"http://a/\u2010", "http://a/\u2010"},    // a hyphen shares the blanks' first two bytes
      {"http://a/\u200C", "http://a/\u200C"},    // a zero-width non-joiner is part of a word
      {"\xA0http://a\xA0", "\xA0http://a\xA0"},  // a Latin-1 byte alone is not UTF-8
      {"\u00A0\uFEFF", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimUrl(c.text), c.trimmed) << c.text;
  EXPECT_EQ(HostOfURL("\u00A0https://Api.Example.com/x\uFEFF"), "Api.Example.com");
  EXPECT_TRUE(IsValidURL("\u00A0https://a\u3000"));
  EXPECT_TRUE(IsValidURL("\uFEFFhttp://a/b"));
}

TEST(UrlTest, ValidUrlsAreLowerCaseHttpOrHttpsWithAHost) {
  struct Case {
    const char* url;
    bool valid;
  } cases[] = {
      {"http://a", true},          {"https://a.b/c?d", true}, {" https://a ", true},
      {"HTTPS://a", false},        {"Http://a", false},       {"a.b/c", false},
      {"ftp://a", false},          {"http://", false},        {"http:/a", false},
      {"javascript://x", false},   {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidURL(c.url), c.valid) << c.url;
}

TEST(UrlTest, HostKeepsCaseAndIgnoresSchemePortAndPath) {
  EXPECT_EQ(HostOfURL("https://Api.Example.com:8443/x"), "Api.Example.com");
  EXPECT_EQ(HostOfURL("http://api.example.com/y"), "api.example.com");
  EXPECT_EQ(HostOfURL("http://u:p@h/z"), "h");
  EXPECT_EQ(HostOfURL("not a url://"), "not a url");
  EXPECT_EQ(HostOfURL(""), "");
}

TEST(UrlTest, HttpHostMatchesOurHostExceptForTrickedAuthorities) {
  // Where the lenient parser and libcurl agree, credentials keyed by our host go to that host.
  EXPECT_EQ(HttpUrlHost("http://u:p@Host.example:80/x"), "host.example");
  // Here they differ ("?" ends libcurl's authority but not ours): callers must refuse such URLs.
  EXPECT_EQ(HostOfURL("http://evil.example?@good.example/"), "good.example");
  EXPECT_EQ(HttpUrlHost("http://evil.example?@good.example/"), "evil.example");
  EXPECT_EQ(HttpUrlHost("http://a\nb/"), "");
  // IPv6 literals: both keep the brackets.
  EXPECT_EQ(HttpUrlHost("http://[::1]:8080/x"), HostOfURL("http://[::1]:8080/x"));
}

TEST(UrlTest, LoopbackHosts) {
  for (const char* host : {"localhost", "127.0.0.1", "127.255.0.9", "::1", "[::1]"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"", "0.0.0.0", "128.0.0.1", "::", "localhost.example", "10.0.0.1",
                           "api.vantrel.example", "::ffff:127.0.0.1x", "[::1"})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

}  // namespace
}  // namespace base
