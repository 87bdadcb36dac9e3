// The web-service client against real servers on 127.0.0.1: the exact requests it sends (seen by
// vantrel-service itself), how every outcome maps to a status, the order of completions, TLS,
// and the shut-down with requests still running.
#include "online/vantrel_api.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/main_loop.h"
#include "main_loop_test_util.h"
#include "net_test_util.h"
#include "online/service_process.h"

namespace online {
namespace {

using std::chrono::milliseconds;

// The service's stored data: the update object answers CheckUpdate and the messages array answers
// GetMessages. The first test expects the response for "message" to be exactly `[{"uid":"m1"}]`,
// so only the array is handed back, not the whole document.
constexpr char kData[] =
    R"({"update":{"min_version":"0.1","version":"0.2","message":"m","url":"https://v.example/d","device":"Linux"},)"
    R"("messages":[{"uid":"m1"}]})";

// One OnDone call, kept in arrival order; status 0 goes with every case below where no answer was
// accepted.
struct Completion {
  std::string path;
  std::string response;
  int status;
};

// A client whose completions are collected, with a requester tag of its own.
class Client {
 public:
  // OnDone captures this, so a Client must stay where it was built. Each completion also checks
  // that the requester pointer given to the call comes back unchanged, and every test passes its
  // own Client.
  explicit Client(VantrelApiOptions options) : api(std::move(options)) {
    api.OnDone = [this](const std::string& path, const std::string& response, int status,
                        const void* requester) {
      EXPECT_EQ(requester, this);
      done.push_back({path, response, status});
    };
  }
  // Runs the main loop until at least count completions have arrived and returns what RunLoopUntil
  // reports, which the tests assert on.
  bool WaitFor(size_t count) {
    return test_util::RunLoopUntil([&] { return done.size() >= count; });
  }

  TVantrelAPI api;
  std::vector<Completion> done;
};

// The 30000 ms default keeps the running requests stalled in the shut-down test; StatusMapping
// passes 300 ms so the silent server's case ends quickly.
VantrelApiOptions Options(std::string base_url, milliseconds timeout = milliseconds(30000)) {
  VantrelApiOptions options;
  options.base_url = std::move(base_url);
  options.timeout = timeout;
  return options;
}

class VantrelApiTest : public ::testing::Test {
 protected:
  // Completions are delivered by the main loop the tests run, so the test thread is marked as the
  // main thread before any client exists.
  static void SetUpTestSuite() { base::MarkMainThread(); }
};

TEST_F(VantrelApiTest, SendsExactlyTheThreeRequests) {
  test_util::ServiceProcess service(kData);
  Client client(Options(service.BaseUrl()));
  client.api.CheckUpdate(&client);
  ASSERT_TRUE(client.WaitFor(1));
  // The empty second argument adds no field to the form body, while the space and the slash are
  // form-encoded as "+" and "%2F".
  client.api.GetMessages("app id", "", "dev/1", "m0", "Linux", &client);
  ASSERT_TRUE(client.WaitFor(2));
  // The é travels as its UTF-8 bytes, percent-encoded as %C3%A9 together with the JSON
  // punctuation.
  client.api.SendEvent("app", "Main", "Open", R"({"ID":"é"})", &client);
  ASSERT_TRUE(client.WaitFor(3));
  client.api.SendEvent("", "", "", "", &client);  // every field empty: still sent
  ASSERT_TRUE(client.WaitFor(4));

  // Paths are reported relative to the base URL, which ends in "/api/" as the logged targets show.
  EXPECT_EQ(client.done[0].path, "update?device=Linux");
  EXPECT_EQ(client.done[0].status, 200);
  EXPECT_EQ(nlohmann::json::parse(client.done[0].response)["version"], "0.2");
  EXPECT_EQ(client.done[1].path, "message");
  EXPECT_EQ(client.done[1].response, R"([{"uid":"m1"}])");
  EXPECT_EQ(client.done[2].path, "event2");
  EXPECT_EQ(client.done[2].status, 200);

  // The service logs each request as a JSON object with method, target, body and headers, exactly
  // as it received them.
  const std::vector<std::string> log = service.Requests();
  ASSERT_EQ(log.size(), 4u);
  struct Expected {
    const char* method;
    const char* target;
    const char* content_type;  // null: no such header
    const char* body;
  };
  // The GET carries neither a body nor a Content-Type, while each POST is form-encoded, including
  // the all-empty event whose body is "".
  const Expected expected[] = {
      {"GET", "/api/update?device=Linux", nullptr, ""},
      {"POST", "/api/message", "application/x-www-form-urlencoded",
       "app_id=app+id&device_id=dev%2F1&last_seen_uid=m0&os=Linux"},
      {"POST", "/api/event2", "application/x-www-form-urlencoded",
       "uid=app&view=Main&event=Open&data=%7B%22ID%22%3A%22%C3%A9%22%7D"},
      {"POST", "/api/event2", "application/x-www-form-urlencoded", ""},
  };
  for (size_t i = 0; i < log.size(); ++i) {
    const nlohmann::json request = nlohmann::json::parse(log[i]);
    SCOPED_TRACE(log[i]);
    EXPECT_EQ(request["method"], expected[i].method);
    EXPECT_EQ(request["target"], expected[i].target);
    EXPECT_EQ(request["body"], expected[i].body);
    const nlohmann::json& headers = request["headers"];
    if (expected[i].content_type)
      EXPECT_EQ(headers.value("Content-Type", ""), expected[i].content_type);
    else
      EXPECT_FALSE(headers.contains("Content-Type"));
    // None of the four requests may carry these headers.
    EXPECT_FALSE(headers.contains("Expect"));
    EXPECT_FALSE(headers.contains("Authorization"));
    EXPECT_FALSE(headers.contains("Cookie"));
  }
  // The report was stored with its fields decoded.
  const std::vector<std::string> reports = service.Reports();
  // One report per SendEvent, the all-empty one included; reports[0] is the first event.
  ASSERT_EQ(reports.size(), 2u);
  const nlohmann::json report = nlohmann::json::parse(reports[0]);
  EXPECT_EQ(report["view"], "Main");
  EXPECT_EQ(report["data"]["ID"], "é");
}

// A server that answers 500, one that never answers until released, and a closed port.
class StatusServers {
 public:
  // The handlers run on the servers' threads. The `closed` server goes out of scope at the end of
  // the constructor, and only its port number is kept, for the case where nothing listens there.
  StatusServers() {
    errors.server().Get(".*", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("broken", "text/plain");
    });
    errors.Start();
    // The handler blocks until Release, so a request here ends only through the client's time-out
    // or cancellation.
    silent.server().Get(".*", [this](const httplib::Request&, httplib::Response&) {
      std::unique_lock<std::mutex> lock(mutex);
      released.wait(lock, [this] { return release; });
    });
    silent.Start();
    test_util::TestServer closed;
    closed.Start();
    closed_port = closed.port();
  }
  // Member servers are destroyed after this body runs, so releasing first lets any blocked handler
  // return before its server stops.
  ~StatusServers() { Release(); }
  // The flag is set under the mutex before notifying, so a handler evaluating the wait predicate
  // cannot miss the release.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    released.notify_all();
  }

  // Declared first: the servers' handler threads use them until the servers are stopped.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  test_util::TestServer errors;
  test_util::TestServer silent;
  int closed_port = 0;
};

TEST_F(VantrelApiTest, StatusMapping) {
  test_util::ServiceProcess service(kData);
  StatusServers servers;
  struct Case {
    std::string base;
    int status;
    bool body;
  };
  // The last four cases all end with status 0 and an empty response: a closed port, an unparsable
  // bracketed host, an empty base, and a server that never answers.
  const std::vector<Case> cases = {
      {service.BaseUrl(), 200, true},
      {servers.errors.Url("/api/"), 500, true},  // an error status is handed on with its body
      {"http://127.0.0.1:" + std::to_string(servers.closed_port) + "/api/", 0, false},
      {"http://[127.0.0.1/api/", 0, false},
      {"", 0, false},
      {servers.silent.Url("/api/"), 0, false},  // never answers: the injected time-out ends it
  };
  for (const Case& c : cases) {
    // A new client for each case. With the 300 ms time-out the silent case ends in about that
    // time, and the relative path is still reported even when the base is unusable.
    Client client(Options(c.base, milliseconds(300)));
    client.api.CheckUpdate(&client);
    ASSERT_TRUE(client.WaitFor(1)) << c.base;
    EXPECT_EQ(client.done[0].status, c.status) << c.base;
    EXPECT_EQ(!client.done[0].response.empty(), c.body) << c.base;
    EXPECT_EQ(client.done[0].path, "update?device=Linux");
  }
  servers.Release();
}

TEST_F(VantrelApiTest, AnAnswerOverTheCapIsNoAnswer) {
  test_util::TestServer big;
  big.server().Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(5000, 'x'), "text/plain");
  });
  big.Start();
  VantrelApiOptions options = Options(big.Url("/api/"));
  // The cap of 4096 is below the 5000-byte body, so the answer is discarded and reported as status
  // 0 with an empty response, even though the server sent 200.
  options.max_response = 4096;
  Client client(options);
  client.api.CheckUpdate(&client);
  ASSERT_TRUE(client.WaitFor(1));
  EXPECT_EQ(client.done[0].status, 0);
  EXPECT_EQ(client.done[0].response, "");
}

TEST_F(VantrelApiTest, CompletionsArriveInFinishingOrder) {
  test_util::TestServer server;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> released;
  int waiting = 0;
  // The regex captures the name after "/api/". Each handler counts itself as waiting, then blocks
  // until its name appears in released, so the test decides the order in which answers finish.
  server.server().Get(R"(/api/(\w+))", [&](const httplib::Request& request,
                                           httplib::Response& response) {
    const std::string name = request.matches[1];
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [&] {
      return std::find(released.begin(), released.end(), name) != released.end();
    });
    response.set_content(name, "text/plain");
  });
  server.Start();
  Client client(Options(server.Url("/api/")));
  // GetAsync reports its first argument back as the path, which lets each completion be matched to
  // its handler.
  for (const char* name : {"a", "b", "c"}) client.api.GetAsync(name, &client);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // All three handlers must be blocked at once before any is released, which proves the three
    // requests run in parallel.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return waiting == 3; }));
  }
  // Finished in the order c, a, b: the completions follow that order, not the start order.
  size_t count = 0;
  for (const char* name : {"c", "a", "b"}) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released.push_back(name);
    }
    changed.notify_all();
    // Each release must yield exactly one more completion, and that completion must be for the
    // name just released.
    ASSERT_TRUE(client.WaitFor(++count));
    EXPECT_EQ(client.done.back().path, name);
    EXPECT_EQ(client.done.back().response, name);
  }
  // A short loop run afterwards catches any duplicate or late completion.
  test_util::RunLoopFor(milliseconds(50));
  EXPECT_EQ(client.done.size(), 3u);
}

TEST_F(VantrelApiTest, RequestsWithoutARequesterReportNothing) {
  test_util::ServiceProcess service(kData);
  Client client(Options(service.BaseUrl()));
  // A null requester still sends the event (the service stores one report) and the request still
  // finishes. The final loop run gives any queued completion time to arrive before checking that
  // none did.
  client.api.SendEvent("app", "Main", "Open", "{}", nullptr);
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return service.Reports().size() == 1; }));
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return client.api.RunningRequests() == 0; }));
  test_util::RunLoopFor(milliseconds(50));
  EXPECT_TRUE(client.done.empty());
}

TEST_F(VantrelApiTest, TlsIsVerifiedAgainstTheTrustedCertificates) {
  char folder[] = "/tmp/vantrel-tls-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, and the certificates are written into that folder.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const test_util::TestCertificates certificates = test_util::MakeTestCertificates(folder);
  test_util::ServiceProcess service(
      kData, {"--cert", certificates.cert_file, "--key", certificates.key_file});
  // Given --cert and --key, the service serves HTTPS on loopback.
  ASSERT_EQ(service.BaseUrl().rfind("https://127.0.0.1:", 0), 0u) << service.BaseUrl();

  VantrelApiOptions trusted = Options(service.BaseUrl());
  trusted.ca_file = certificates.ca_file;
  Client with_ca(trusted);
  with_ca.api.CheckUpdate(&with_ca);
  ASSERT_TRUE(with_ca.WaitFor(1));
  EXPECT_EQ(with_ca.done[0].status, 200);

  // The system store does not know the test CA: no answer, although the service is there.
  Client system_store(Options(service.BaseUrl()));
  system_store.api.CheckUpdate(&system_store);
  ASSERT_TRUE(system_store.WaitFor(1));
  EXPECT_EQ(system_store.done[0].status, 0);
  // Only the trusted client's request reached the service; the failed handshake produced no logged
  // request.
  EXPECT_EQ(service.Requests().size(), 1u);
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

TEST_F(VantrelApiTest, ShutDownCancelsAStalledRequestAndDropsItsAnswer) {
  StatusServers servers;
  auto client = std::make_unique<Client>(Options(servers.silent.Url("/api/")));
  client->api.CheckUpdate(client.get());
  client->api.SendEvent("a", "b", "c", "d", client.get());
  // Both requests must be in flight, blocked in the silent server, before the shut-down.
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return client->api.RunningRequests() == 2; }));
  // The requests would wait 30 s for the silent server; the shut-down cancels them and returns
  // once their threads have left the exchange.
  EXPECT_TRUE(client->api.ShutDown());
  EXPECT_EQ(client->api.RunningRequests(), 0);
  test_util::RunLoopFor(milliseconds(100));
  EXPECT_TRUE(client->done.empty());
  // Nothing starts any more.
  client->api.CheckUpdate(client.get());
  EXPECT_EQ(client->api.RunningRequests(), 0);
  // The client is destroyed while the silent handlers still block; the explicit Release then frees
  // them before the servers are destroyed.
  client.reset();
  servers.Release();
}

TEST_F(VantrelApiTest, AnAnswerWaitingForTheLoopIsDroppedAtShutDown) {
  test_util::ServiceProcess service(kData);
  auto client = std::make_unique<Client>(Options(service.BaseUrl()));
  client->api.CheckUpdate(client.get());
  // Finished, but its completion not delivered yet: the loop has not run.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polling with sleeps instead of running the loop lets the request finish while its completion
  // stays queued for the loop.
  while (client->api.RunningRequests() > 0 && std::chrono::steady_clock::now() < end)
    g_usleep(1000);
  ASSERT_EQ(client->api.RunningRequests(), 0);
  client.reset();  // the destructor shuts down
  // The loop now runs with that completion still queued. The test can only pass if the completion
  // is dropped instead of reaching the destroyed Client.
  test_util::RunLoopFor(milliseconds(100));
}

TEST(ApiBaseUrlTest, OverridesAreHttpsOrLoopbackHttp) {
  struct Case {
    const char* url;
    const char* base;
  };
  const std::vector<Case> cases = {
      {"https://api.vantrel.example/api/", "https://api.vantrel.example/api/"},
      {"https://service.example/v1/api", "https://service.example/v1/api/"},
      {"http://127.0.0.1:8080/api/", "http://127.0.0.1:8080/api/"},
      {"http://localhost:8080/api/", "http://localhost:8080/api/"},
      {"http://[::1]:8080/api/", "http://[::1]:8080/api/"},
      {"HTTP://127.0.0.1/api/", "HTTP://127.0.0.1/api/"},
      {"http://service.example/api/", ""},
      {"http://10.0.0.1/api/", ""},
      {"ftp://127.0.0.1/api/", ""},
      {"file:///etc/passwd", ""},
      {"not a url", ""},
      {"https://a.example/api/\r\nX: y", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckedApiBaseUrl(c.url), c.base) << c.url;

  // An unset or empty override falls back to kDefaultApiUrl, but a rejected override yields ""
  // instead of the default.
  unsetenv("VANTREL_API_URL");
  EXPECT_EQ(ApiBaseUrl(), kDefaultApiUrl);
  setenv("VANTREL_API_URL", "", 1);
  EXPECT_EQ(ApiBaseUrl(), kDefaultApiUrl);
  setenv("VANTREL_API_URL", "http://127.0.0.1:9/api/", 1);
  EXPECT_EQ(ApiBaseUrl(), "http://127.0.0.1:9/api/");
  setenv("VANTREL_API_URL", "http://192.168.0.1/api/", 1);
  EXPECT_EQ(ApiBaseUrl(), "");
  // Cleared again so later tests see no override.
  unsetenv("VANTREL_API_URL");
}

}  // namespace
}  // namespace online
