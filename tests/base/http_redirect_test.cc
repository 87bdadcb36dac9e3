#include "base/http_redirect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/url.h"

namespace base {
namespace {

using Action = RedirectDecision::Action;
using Method = HttpRequest::Method;

// A target as the client's parser gives it: rows write their URLs in lower case with the port,
// and "" stands for a URL that did not parse.
HttpTarget Target(const char* url) {
  if (*url == '\0') return {};
  const std::optional<UrlParts> parts = ParseUrl(url);
  EXPECT_TRUE(parts && !parts->port.empty()) << url;
  if (!parts) return {};
  return {url, parts->scheme, parts->host, parts->port};
}

// "stop", "fail: <error>", or the next hop: "<method> <url>", then " with credentials" if so.
std::string Describe(const RedirectDecision& decision) {
  switch (decision.action) {
    case Action::kStop: return "stop";
    case Action::kFail: return std::string("fail: ") + HttpErrorName(decision.error);
    case Action::kFollow: break;
  }
  const HttpHop& next = decision.next;
  const char* method = next.method == Method::kPost   ? "POST"
                       : next.method == Method::kHead ? "HEAD"
                                                      : "GET";
  return std::string(method) + " " + next.target.url +
         (next.credentials ? " with credentials" : "");
}

// libcurl resolves a relative Location against the hop's URL before these rules see it; the
// client's network test follows relative ones (HttpClientTest.FollowsTenRedirectsButNotEleven).
TEST(HttpRedirectTest, FollowsStopsOrFailsByTheRules) {
  constexpr int kLimit = 10;
  constexpr const char* kA = "https://a.test:443/";
  struct Row {
    const char* what;
    const char* origin;
    const char* from;  // the hop that got the answer
    Method method;
    bool credentials;  // the hop carried them
    int status;
    const char* location;  // nullptr: the answer names none
    int followed;
    const char* decision;  // as Describe writes it
  } rows[] = {
      // Which answers redirect.
      {"a success is the response", kA, kA, Method::kGet, true, 200, "https://a.test:443/b", 0,
       "stop"},
      {"300 is not followed", kA, kA, Method::kGet, true, 300, "https://a.test:443/b", 0, "stop"},
      {"304 is not followed", kA, kA, Method::kGet, true, 304, "https://a.test:443/b", 0, "stop"},
      {"a redirect without Location is the response", kA, kA, Method::kGet, true, 302, nullptr, 0,
       "stop"},
      {"301 on the same host keeps credentials", kA, kA, Method::kGet, true, 301,
       "https://a.test:443/b", 0, "GET https://a.test:443/b with credentials"},

      // The method and the body.
      {"301 after a POST goes on as a GET", kA, kA, Method::kPost, false, 301,
       "https://a.test:443/b", 0, "GET https://a.test:443/b"},
      {"302 after a POST goes on as a GET", kA, kA, Method::kPost, false, 302,
       "https://a.test:443/b", 0, "GET https://a.test:443/b"},
      {"303 after a POST goes on as a GET", kA, kA, Method::kPost, false, 303,
       "https://a.test:443/b", 0, "GET https://a.test:443/b"},
      {"303 keeps a HEAD", kA, kA, Method::kHead, false, 303, "https://a.test:443/b", 0,
       "HEAD https://a.test:443/b"},
      {"302 keeps a HEAD", kA, kA, Method::kHead, false, 302, "https://a.test:443/b", 0,
       "HEAD https://a.test:443/b"},
      {"307 keeps the POST and its body", kA, kA, Method::kPost, true, 307, "https://a.test:443/b",
       0, "POST https://a.test:443/b with credentials"},
      {"308 keeps the POST and its body", kA, kA, Method::kPost, true, 308, "https://a.test:443/b",
       0, "POST https://a.test:443/b with credentials"},

      // The hop limit, checked before the Location.
      {"the last redirect allowed", kA, kA, Method::kGet, false, 302, "https://a.test:443/b",
       kLimit - 1, "GET https://a.test:443/b"},
      {"one redirect too many", kA, kA, Method::kGet, false, 302, "https://a.test:443/b", kLimit,
       "fail: too many redirects"},
      {"one too many, to ftp", kA, kA, Method::kGet, false, 302, "ftp://a.test:21/b", kLimit,
       "fail: too many redirects"},

      // Schemes.
      {"to ftp is refused", kA, kA, Method::kGet, false, 302, "ftp://a.test:21/b", 0,
       "fail: redirect refused"},
      {"to a URL that does not parse is refused", kA, kA, Method::kGet, false, 302, "", 0,
       "fail: redirect refused"},
      {"https to http with credentials is refused", kA, kA, Method::kGet, true, 302,
       "http://a.test:80/b", 0, "fail: redirect refused"},
      {"https to http without credentials", kA, kA, Method::kGet, false, 302, "http://a.test:80/b",
       0, "GET http://a.test:80/b"},
      {"https to http once credentials are off", kA, "https://b.test:443/", Method::kGet, false,
       302, "http://a.test:80/b", 0, "GET http://a.test:80/b"},
      {"http to https on the same host leaves the port: credentials off", "http://a.test:80/",
       "http://a.test:80/", Method::kGet, true, 302, "https://a.test:443/b", 0,
       "GET https://a.test:443/b"},

      // Credentials stay on the origin's host and port.
      {"another host: credentials off", kA, kA, Method::kGet, true, 302, "https://b.test:443/b", 0,
       "GET https://b.test:443/b"},
      {"another port: credentials off", kA, kA, Method::kGet, true, 302, "https://a.test:8443/b", 0,
       "GET https://a.test:8443/b"},
      {"back on the origin: credentials stay off", kA, "https://b.test:443/", Method::kGet, false,
       302, "https://a.test:443/b", 1, "GET https://a.test:443/b"},
      {"307 to another host keeps the POST, not the credentials", kA, kA, Method::kPost, true, 307,
       "https://b.test:443/b", 0, "POST https://b.test:443/b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const HttpHop hop{Target(row.from), row.method, row.credentials};
    const std::optional<HttpTarget> location =
        row.location ? std::optional<HttpTarget>(Target(row.location)) : std::nullopt;
    const RedirectDecision decision =
        DecideRedirect(Target(row.origin), hop, row.status, location, row.followed, kLimit);
    EXPECT_EQ(Describe(decision), row.decision);
    // Only a refusal needs words beyond its error's name.
    EXPECT_EQ(decision.detail.empty(), decision.error != HttpError::kRedirectRefused);
  }
}

}  // namespace
}  // namespace base
