/*
 * Exercises HttpPerform end to end against servers on the local machine. The fixture registers
 * routes on a TestServer's httplib server in SetUp and then starts it; each test fills an
 * HttpRequest and checks the HttpResponse's error kind, status, body, headers or final URL.
 * RawServer is built with the exact text to answer, to provoke protocol, truncation and
 * header-size failures, and ClosedPort supplies a port with nothing listening. The TLS test stands
 * outside the fixture, so it calls InitHttp itself and builds its own certificates in a temporary
 * folder.
 */
#include "base/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/file_util.h"
#include "net_test_util.h"

namespace base {
namespace {

using namespace std::chrono_literals;
using test_util::ClosedPort;
using test_util::RawServer;
using test_util::TestServer;

// A host name whose 70-character label glibc refuses before asking any name server, so the
// failure to resolve is tested without traffic to another address.
const std::string kUnresolvable = "http://" + std::string(70, 'a') + ".invalid/";

class HttpClientTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any test of this fixture performs a request.
  static void SetUpTestSuite() { InitHttp(); }

  // Every route is added before Start at the end, so each test sees the same set of handlers.
  void SetUp() override {
    httplib::Server& s = server_.server();
    // The captured digits become the status, e.g. /status/404 answers 404 with the shared body
    // "status body".
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("status body", "text/plain");
    });
    // Echoes the Authorization header byte for byte, or "-" when none arrived, so tests compare
    // the exact header text.
    s.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.has_header("Authorization") ? req.get_header_value("Authorization") : "-",
                      "text/plain");
    });
    s.Get("/method", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method, "text/plain");
    });
    // /hop/N redirects N times (relative locations), then answers 200.
    s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // e.g. /hop/2 redirects to /hop/1 and then /hop/0, which reports whether Authorization
      // survived the chain.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content(req.has_header("Authorization") ? "auth" : "no auth", "text/plain");
      } else {
        res.set_redirect("/hop/" + std::to_string(left - 1), 302);
      }
    });
    s.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
      // The target comes from the to parameter, so tests can redirect to another port, host name
      // or scheme.
      res.set_redirect(req.get_param_value("to"), 302);
    });
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Joins Content-Type and body with "|" so one comparison checks both.
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // 100000 bytes: one more than the 99999 limit in BodyLimitAndSinks and exactly the 100000
      // limit.
      res.set_content(std::string(100000, 'x'), "application/json");
    });
    // `count` chunks of 10 bytes, `gap_ms` apart, after the headers.
    s.Get("/trickle", [](const httplib::Request& req, httplib::Response& res) {
      const int count = std::stoi(req.get_param_value("count"));
      const int gap = std::stoi(req.get_param_value("gap_ms"));
      // The declared length is count times 10, e.g. count=10 gives 100 bytes; the provider is
      // called with the offset already written and sleeps gap ms before every chunk except the
      // first, so count=2, gap_ms=3000 sends 10 bytes, then waits 3 s.
      res.set_content_provider(
          static_cast<size_t>(count) * 10, "application/json",
          [gap](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset != 0) std::this_thread::sleep_for(std::chrono::milliseconds(gap));
            return sink.write("0123456789", 10);
          });
    });
    s.Get("/late", [](const httplib::Request&, httplib::Response& res) {
      // Waits 3 s before any header goes out, longer than the 1000 ms header limit used against
      // it.
      std::this_thread::sleep_for(3s);
      res.set_content("late", "text/plain");
    });
    server_.Start();
  }

  // Sets only the URL, so method, auth, limits and callbacks keep their defaults.
  HttpResponse Get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return HttpPerform(request);
  }

  TestServer server_;
};

TEST_F(HttpClientTest, ReportsEveryStatusWithItsBody) {
  // A 204 carries no body, so only its body check is skipped; status, error and content type are
  // checked for every code.
  for (int status : {200, 204, 401, 404, 405, 408, 500, 503}) {
    HttpResponse response = Get(server_.Url("/status/" + std::to_string(status)));
    EXPECT_EQ(response.error, HttpError::kNone) << status;
    EXPECT_EQ(response.status, status);
    if (status != 204) {
      EXPECT_EQ(response.body, "status body") << status;
    }
    EXPECT_EQ(response.Header("content-type"), "text/plain") << status;
  }
}

TEST_F(HttpClientTest, HeadSendsHeadAndPostSendsTheFormBody) {
  HttpRequest head;
  head.url = server_.Url("/method");
  head.method = HttpRequest::Method::kHead;
  HttpResponse response = HttpPerform(head);
  EXPECT_EQ(response.status, 200);
  // The HEAD answer still reports 200 but must arrive without a body.
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(Get(server_.Url("/method")).body, "GET");

  HttpRequest post;
  post.url = server_.Url("/echo");
  post.method = HttpRequest::Method::kPost;
  post.body = "a=1&b=%20";
  response = HttpPerform(post);
  EXPECT_EQ(response.status, 200);
  // No Content-Type was set on the request, so the echo shows the body was sent as a form.
  EXPECT_EQ(response.body, "application/x-www-form-urlencoded|a=1&b=%20");
}

TEST_F(HttpClientTest, SendsExactAuthorizationHeaders) {
  struct Case {
    HttpAuth auth;
    std::string user, password, bearer, expected;
  } cases[] = {
      {HttpAuth::kNone, "u", "p", "t", "-"},
      {HttpAuth::kBasic, "Aladdin", "open sesame", "", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
      {HttpAuth::kBasic, "\xc3\xa9", "", "", "Basic w6k6"},
      {HttpAuth::kBearer, "", "", "abc.def-123", "Bearer abc.def-123"},
  };
  // Each case fills all three credential fields, so the expected value also shows which fields the
  // auth kind ignores; kNone sends nothing despite all three being set.
  for (const Case& c : cases) {
    HttpRequest request;
    request.url = server_.Url("/auth");
    request.auth = c.auth;
    request.username = c.user;
    request.password = c.password;
    request.bearer = c.bearer;
    EXPECT_EQ(HttpPerform(request).body, c.expected) << c.expected;
  }
  // Credentials written into the URL are never sent.
  std::string url = server_.Url("/auth");
  url.insert(url.find("//") + 2, "user:secret@");
  EXPECT_EQ(Get(url).body, "-");
}

TEST_F(HttpClientTest, RefusesControlBytesBeforeSending) {
  // A newline, DEL, space, non-http scheme, missing scheme or empty URL must each be refused as
  // kMalformedUrl.
  EXPECT_EQ(Get(server_.Url("/auth\n")).error, HttpError::kMalformedUrl);
  EXPECT_EQ(Get(server_.Url("/a\x7f")).error, HttpError::kMalformedUrl);
  EXPECT_EQ(Get(server_.Url("/a b")).error, HttpError::kMalformedUrl);
  EXPECT_EQ(Get("ftp://127.0.0.1/x").error, HttpError::kMalformedUrl);
  EXPECT_EQ(Get("127.0.0.1/x").error, HttpError::kMalformedUrl);
  EXPECT_EQ(Get("").error, HttpError::kMalformedUrl);
  HttpRequest request;
  request.url = server_.Url("/auth");
  request.auth = HttpAuth::kBearer;
  // The CR LF would start a second header line if sent, so the request must fail as kBadHeader.
  request.bearer = "t\r\nX-Injected: 1";
  EXPECT_EQ(HttpPerform(request).error, HttpError::kBadHeader);
  request.auth = HttpAuth::kBasic;
  request.password = "p\x01";
  EXPECT_EQ(HttpPerform(request).error, HttpError::kBadHeader);
  request.auth = HttpAuth::kNone;
  // With auth off the same control-byte check still applies to custom headers.
  request.headers = {{"X-A", "b\nc"}};
  EXPECT_EQ(HttpPerform(request).error, HttpError::kBadHeader);
}

TEST_F(HttpClientTest, FollowsTenRedirectsButNotEleven) {
  // Ten redirects are allowed; final_url names the last location, /hop/0.
  HttpResponse response = Get(server_.Url("/hop/10"));
  EXPECT_EQ(response.error, HttpError::kNone);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "no auth");
  EXPECT_EQ(response.final_url, server_.Url("/hop/0"));
  // The eleventh redirect fails with kTooManyRedirects while status keeps the last 302.
  response = Get(server_.Url("/hop/11"));
  EXPECT_EQ(response.error, HttpError::kTooManyRedirects);
  EXPECT_EQ(response.status, 302);
}

TEST_F(HttpClientTest, CredentialsStayOnTheirHost) {
  TestServer other;
  other.server().Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.has_header("Authorization") ? "auth" : "no auth", "text/plain");
  });
  other.Start();
  HttpRequest request;
  request.auth = HttpAuth::kBearer;
  request.bearer = "secret";
  // Same host and port: kept across redirects.
  request.url = server_.Url("/hop/3");
  EXPECT_EQ(HttpPerform(request).body, "auth");
  // Another port, or another host name for the same address: dropped.
  request.url = server_.Url("/redirect?to=" + other.Url("/auth"));
  EXPECT_EQ(HttpPerform(request).body, "no auth");
  // localhost on the same port is another host name, so the token is dropped even though the
  // address may be the same.
  request.url = server_.Url("/redirect?to=http://localhost:" + std::to_string(server_.port()) + "/hop/0");
  HttpResponse response = HttpPerform(request);
  EXPECT_EQ(response.error, HttpError::kNone) << response.detail;
  EXPECT_EQ(response.body, "no auth");
  // Only http and https are followed.
  request.url = server_.Url("/redirect?to=ftp://127.0.0.1/x");
  EXPECT_EQ(HttpPerform(request).error, HttpError::kRedirectRefused);
  request.url = server_.Url("/redirect?to=file:///etc/passwd");
  EXPECT_EQ(HttpPerform(request).error, HttpError::kRedirectRefused);
}

TEST_F(HttpClientTest, ReportsNetworkFailuresByKind) {
  EXPECT_EQ(Get(kUnresolvable).error, HttpError::kResolveFailed);
  // Nothing listens there, so the connect fails, status stays 0 and detail carries the reason.
  HttpResponse refused = Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  EXPECT_EQ(refused.error, HttpError::kConnectFailed);
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.detail.empty());
  {
    // Non-HTTP bytes in place of a status line must be reported as kProtocol.
    RawServer garbage("this is not http at all\r\n\r\n");
    EXPECT_EQ(Get("http://127.0.0.1:" + std::to_string(garbage.port()) + "/").error,
              HttpError::kProtocol);
  }
  {
    // A reply that closes without sending anything counts as a lost connection, not a protocol
    // error.
    RawServer closes("");
    HttpResponse response = Get("http://127.0.0.1:" + std::to_string(closes.port()) + "/");
    EXPECT_EQ(response.error, HttpError::kConnectionLost);
  }
  {
    // The headers promise 100 bytes but fewer follow, so the status 200 is kept while the error is
    // kConnectionLost.
    RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
    HttpResponse response = Get("http://127.0.0.1:" + std::to_string(cut.port()) + "/");
    EXPECT_EQ(response.error, HttpError::kConnectionLost);
    EXPECT_EQ(response.status, 200);
  }
}

// Headers of 1 MB, in one line or in a thousand lines of 1 KB, are named as such, whether the
// answer is to a HEAD or a GET.
TEST_F(HttpClientTest, OversizedHeadersAreNamed) {
  // 1024 lines of about 1 KB each, roughly 1 MB in all, matching the single 1 MB line below.
  std::string many;
  for (int i = 0; i < 1024; ++i)
    many += "X-H" + std::to_string(i) + ": " + std::string(1000, 'h') + "\r\n";
  for (const std::string& headers : {"X-Big: " + std::string(1 << 20, 'h') + "\r\n", many}) {
    for (HttpRequest::Method method : {HttpRequest::Method::kHead, HttpRequest::Method::kGet}) {
      // A valid Content-Length and body follow, so only the size of the headers can cause the
      // failure.
      RawServer server("HTTP/1.1 200 OK\r\n" + headers + "Content-Length: 2\r\n\r\n[]");
      HttpRequest request;
      request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
      request.method = method;
      const HttpResponse response = HttpPerform(request);
      EXPECT_EQ(response.error, HttpError::kHeadersTooLarge)
          << headers.size() << ": " << response.detail;
      EXPECT_EQ(response.status, 200);
    }
  }
}

TEST_F(HttpClientTest, IdleLimitFailsAStallButNotASlowFlow) {
  HttpRequest request;
  // The idle limit applies to the gap between data, not to the whole transfer.
  request.idle_timeout = 1000ms;
  // Ten bytes every 250 ms for about 2.5 s: longer than the idle limit, never idle that long.
  request.url = server_.Url("/trickle?count=10&gap_ms=250");
  HttpResponse response = HttpPerform(request);
  EXPECT_EQ(response.error, HttpError::kNone) << response.detail;
  EXPECT_EQ(response.body.size(), 100u);
  // A stall of 3 s after the first chunk.
  request.url = server_.Url("/trickle?count=2&gap_ms=3000");
  response = HttpPerform(request);
  // The stall comes after the headers, so status 200 is reported along with the timeout.
  EXPECT_EQ(response.error, HttpError::kTimeout);
  EXPECT_EQ(response.status, 200);
}

TEST_F(HttpClientTest, HeaderLimitFailsALateAnswer) {
  HttpRequest request;
  request.url = server_.Url("/late");
  request.header_timeout = 1000ms;
  HttpResponse response = HttpPerform(request);
  EXPECT_EQ(response.error, HttpError::kTimeout);
  // No header ever arrived, so status stays 0.
  EXPECT_EQ(response.status, 0);
}

TEST_F(HttpClientTest, BodyLimitAndSinks) {
  HttpRequest request;
  request.url = server_.Url("/big");
  request.max_body = 99999;
  EXPECT_EQ(HttpPerform(request).error, HttpError::kTooLarge);
  request.max_body = 100000;
  EXPECT_EQ(HttpPerform(request).body.size(), 100000u);

  std::string sunk;
  int64_t last_received = 0, last_announced = 0;
  // With a sink set, chunks go to it and response.body stays empty, as checked below.
  request.on_body = [&](std::string_view chunk) {
    sunk.append(chunk);
    return true;
  };
  // received must never go down; announced ends at 100000, the length the server declares.
  request.on_progress = [&](int64_t received, int64_t announced) {
    EXPECT_GE(received, last_received);
    last_received = received;
    last_announced = announced;
    return true;
  };
  HttpResponse response = HttpPerform(request);
  EXPECT_EQ(response.error, HttpError::kNone);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(sunk.size(), 100000u);
  EXPECT_EQ(last_announced, 100000);

  request.on_progress = nullptr;
  // A sink that refuses its first chunk must end the transfer as kAborted.
  request.on_body = [](std::string_view) { return false; };
  EXPECT_EQ(HttpPerform(request).error, HttpError::kAborted);
}

TEST_F(HttpClientTest, AbortsFromProgressOrCancelFlag) {
  HttpRequest request;
  request.url = server_.Url("/trickle?count=40&gap_ms=100");
  // The first progress call that sees 20 or more bytes returns false, which must abort.
  request.on_progress = [](int64_t received, int64_t) { return received < 20; };
  EXPECT_EQ(HttpPerform(request).error, HttpError::kAborted);

  request.on_progress = nullptr;
  std::atomic<bool> cancel{false};
  // The flag is set from another thread after 300 ms, while the 40 chunks 100 ms apart take about
  // 4 s.
  request.cancel = &cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancel.store(true);
  });
  const auto start = std::chrono::steady_clock::now();
  HttpResponse response = HttpPerform(request);
  // Joined before the checks so the thread never outlives cancel, which it captures by reference.
  canceller.join();
  EXPECT_EQ(response.error, HttpError::kAborted);
  // Far less than the 4 s the whole body takes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);
}

TEST(HttpClientTlsTest, VerifiesCertificatesAndRefusesDowngradeWithCredentials) {
  // Not part of the fixture, so SetUpTestSuite does not run for it.
  InitHttp();
  std::string folder;
  ASSERT_TRUE(MakeTempDirectory("http-tls-", &folder).ok());
  const test_util::TestCertificates certs = test_util::MakeTestCertificates(folder);
  TestServer plain;
  plain.server().Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.has_header("Authorization") ? "auth" : "no auth", "text/plain");
  });
  plain.Start();
  // Serves TLS with the generated certificate and key; plain stays on http for the downgrade.
  TestServer tls(certs.cert_file, certs.key_file);
  tls.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("[1]", "application/json");
  });
  tls.server().Get("/down", [&plain](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain.Url("/auth"), 302);
  });
  tls.Start();

  HttpRequest request;
  request.url = tls.Url("/hello");
  // The system store does not know the test's CA.
  HttpResponse response = HttpPerform(request);
  // Without ca_file the test CA is unknown, so the handshake fails as kTls before any status
  // arrives.
  EXPECT_EQ(response.error, HttpError::kTls) << response.detail;
  EXPECT_EQ(response.status, 0);
  request.ca_file = certs.ca_file;
  response = HttpPerform(request);
  EXPECT_EQ(response.error, HttpError::kNone) << response.detail;
  EXPECT_EQ(response.body, "[1]");

  // /down redirects from https to plain http; without credentials it is followed.
  request.url = tls.Url("/down");
  response = HttpPerform(request);
  EXPECT_EQ(response.error, HttpError::kNone);
  EXPECT_EQ(response.body, "no auth");
  request.auth = HttpAuth::kBasic;
  request.username = "u";
  request.password = "p";
  response = HttpPerform(request);
  // With credentials set, the same https-to-http redirect is refused and the 302 is reported.
  EXPECT_EQ(response.error, HttpError::kRedirectRefused);
  EXPECT_EQ(response.status, 302);
  RemoveRecursively(folder);
}

}  // namespace
}  // namespace base
