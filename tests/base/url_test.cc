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
