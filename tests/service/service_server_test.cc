// vantrel-service as a client meets it: the real program on 127.0.0.1, sent whole reports up to
// its cap, slow and hostile requests over raw sockets, and stopped cleanly after each test (a
// sanitizer's finding in the service fails the test through its exit code).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <latch>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net_test_util.h"
#include "online/service_process.h"
#include "service/service_router.h"

namespace service {
namespace {

constexpr char kData[] = R"({"update":{"version":"3.1"},"messages":[]})";
constexpr char kUpdate[] = "GET /api/update?device=Linux HTTP/1.1\r\nHost: t\r\n";

int PortOf(const test_util::ServiceProcess& service) {
  const std::string& url = service.BaseUrl();  // "http://127.0.0.1:PORT/api/"
  return std::stoi(url.substr(url.rfind(':') + 1));
}

using test_util::RawConnection;
using test_util::StatusOf;

std::string EventHeaders(size_t body_size) {
  return "POST /api/event2 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body_size) + "\r\n\r\n";
}

std::string EventRequest(const std::string& body) { return EventHeaders(body.size()) + body; }

class ServiceServerTest : public ::testing::Test {
 protected:
  void Launch(std::vector<std::string> extra = {}) {
    service_ = std::make_unique<test_util::ServiceProcess>(kData, std::move(extra));
    port_ = PortOf(*service_);
  }
  void TearDown() override {
    if (!service_) return;
    EXPECT_EQ(service_->Stop(), 0) << Log();
  }
  std::string Log() const {
    std::ifstream in(service_->Folder() + "/service.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::unique_ptr<test_util::ServiceProcess> service_;
  int port_ = 0;
};

TEST_F(ServiceServerTest, ReportsUpToTheCapAreStoredWhole) {
  Launch();
  // A timing log of 3.4 KB (a load, 90 expansions, a search) makes a form of more than 8 KiB:
  // its quotes are escaped once in the usage data and its bytes once more in the form.
  std::string log = R"([{"Task":"Load","Time":15,"DataLength":1234},)";
  for (int i = 0; i < 90; ++i) log += R"({"Task":"Expand","Time":1,"Count":3},)";
  log += R"({"Task":"Search","Time":2}])";
  ASSERT_GT(log.size(), 3377u);
  std::string escaped_log;
  for (const char c : log) escaped_log += c == '"' ? "\\\"" : std::string(1, c);
  const std::string data = R"({"ID":"x","Log":")" + escaped_log + R"("})";
  std::string encoded;
  for (const char c : data) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
    encoded += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : hex;
  }
  const std::string small = "uid=a&data=" + encoded;
  ASSERT_GT(small.size(), 8192u);
  // The largest body taken: data whose letters need no escape, filled up to the cap.
  const std::string head = "uid=b&data=%5B%22";
  const std::string tail = "%22%5D";
  const size_t letters = ServiceRouter::kMaxBody - head.size() - tail.size();
  const std::string large = head + std::string(letters, 'x') + tail;

  EXPECT_EQ(StatusOf(port_, EventRequest(small)), 200);
  EXPECT_EQ(StatusOf(port_, EventRequest(large)), 200);
  const std::vector<std::string> reports = service_->Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find(R"("data":)" + data + "}"), std::string::npos) << reports[0];
  EXPECT_TRUE(reports[1].ends_with(R"("data":[")" + std::string(letters, 'x') + R"("]})"));

  // One byte more is refused from its Content-Length alone: the answer comes before any of the
  // body is sent, and the connection closes after it.
  RawConnection over(port_);
  over.Send(EventHeaders(ServiceRouter::kMaxBody + 1));
  const std::string answer = over.ReadToEnd();
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer;
  EXPECT_EQ(service_->Reports().size(), 2u);
}

TEST_F(ServiceServerTest, AReportIsAnswered200OnlyOnceItIsInTheReportsFile) {
  Launch();
  const std::string reports = service_->Folder() + "/reports.jsonl";
  ASSERT_EQ(StatusOf(port_, EventRequest("uid=one")), 200);
  ASSERT_EQ(std::remove(reports.c_str()), 0);
  EXPECT_EQ(StatusOf(port_, EventRequest("uid=two")), 200);
  ASSERT_EQ(service_->Reports().size(), 1u);
  EXPECT_NE(service_->Reports()[0].find(R"("uid":"two")"), std::string::npos);
  // A path that cannot take a file any more: the report is refused, and nothing else suffers.
  ASSERT_EQ(std::remove(reports.c_str()), 0);
  ASSERT_EQ(mkdir(reports.c_str(), 0700), 0);
  EXPECT_EQ(StatusOf(port_, EventRequest("uid=three")), 500);
  // The operator is told why.
  EXPECT_NE(Log().find("POST /api/event2 500 (report not stored: cannot open " + reports +
                       ": Is a directory)"),
            std::string::npos)
      << Log();
  EXPECT_EQ(StatusOf(port_, std::string(kUpdate) + "Connection: close\r\n\r\n"), 200);
  ASSERT_EQ(rmdir(reports.c_str()), 0);
  EXPECT_EQ(StatusOf(port_, EventRequest("uid=four")), 200);
  EXPECT_EQ(service_->Reports().size(), 1u);
}

// SIGHUP (a closed terminal) stops the service as cleanly as SIGTERM. A service killed in the
// middle of a write leaves its last report cut; the first report after the restart still gets a
// line of its own.
TEST_F(ServiceServerTest, AReportAfterAnAbruptEndStandsOnItsOwnLine) {
  Launch();
  ASSERT_EQ(StatusOf(port_, EventRequest("uid=one")), 200);
  EXPECT_EQ(service_->Stop(SIGHUP), 0) << Log();
  service_->Restart();
  port_ = PortOf(*service_);
  ASSERT_EQ(StatusOf(port_, EventRequest("uid=two")), 200);
  EXPECT_EQ(service_->Stop(SIGKILL), -1);
  // What a kill leaves in the worst case: a line cut inside a UTF-8 sequence.
  std::ofstream(service_->Folder() + "/reports.jsonl", std::ios::app | std::ios::binary)
      << R"({"time":"2026-12-13T00:00:00Z","uid":")" << '\xc3';
  service_->Restart();
  port_ = PortOf(*service_);
  ASSERT_EQ(StatusOf(port_, EventRequest("uid=three")), 200);

  const std::vector<std::string> reports = service_->Reports();
  ASSERT_EQ(reports.size(), 4u);
  std::vector<std::string> uids;
  for (size_t i : {0, 1, 3}) {
    const auto report = nlohmann::json::parse(reports[i], nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << reports[i];
    uids.push_back(report.value("uid", ""));
  }
  EXPECT_EQ(uids, (std::vector<std::string>{"one", "two", "three"}));
}

// Clients that send a byte and then nothing hold connections, never the threads that answer,
// over HTTP and during TLS handshakes. 24 of them outnumber a fixed pool of max(8, cores - 1)
// threads on a machine of up to 24 cores; a server whose threads they held would answer only
// once its 10 s read time-out dropped them, after the client below has given up.
class SlowClientTest : public ServiceServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlowClientTest, OthersAreStillAnswered) {
  const bool tls = GetParam();
  char folder[] = "/tmp/vantrel-slow-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::unique_ptr<char, void (*)(char*)> removed(
      folder, [](char* path) { std::system(("rm -rf '" + std::string(path) + "'").c_str()); });
  test_util::TestCertificates certificates;
  if (tls) {
    certificates = test_util::MakeTestCertificates(folder);
    Launch({"--cert", certificates.cert_file, "--key", certificates.key_file});
  } else {
    Launch();
  }
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->Send(tls ? "\x16" : "P");  // the first byte of a TLS record, of a POST
  }
  httplib::Client client((tls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                         std::to_string(port_));
  if (tls) client.set_ca_cert_path(certificates.ca_file.c_str());
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  for (int i = 0; i < 3; ++i) {
    const httplib::Result result = client.Get("/api/update?device=Linux");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, R"({"version":"3.1"})");
  }
}

INSTANTIATE_TEST_SUITE_P(HttpAndTls, SlowClientTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Http"; });

TEST_F(ServiceServerTest, RequestsOutsideTheLimitsAreRefused) {
  Launch();
  std::string many_fields;
  for (int i = 0; i < 64; ++i) many_fields += "X-" + std::to_string(i) + ": v\r\n";
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += "a:b\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::string close = "Connection: close\r\n\r\n";
  const std::vector<Case> cases = {
      {"plain", kUpdate + close, 200},
      {"HTTP/1.0 needs no Host", "GET /api/update?device=Linux HTTP/1.0\r\n\r\n", 200},
      {"HTTP/1.1 without Host", "GET /api/update?device=Linux HTTP/1.1\r\n\r\n", 400},
      {"folded value", std::string(kUpdate) + "X-A: a\r\n b\r\n\r\n", 400},
      {"folded with a tab", std::string(kUpdate) + "X-A:\r\n\tb\r\nConnection: close\r\n\r\n",
       400},
      {"folded onto Host", "GET /api/update?device=Linux HTTP/1.1\r\nHost: t\r\n u\r\n\r\n", 400},
      {"blank continuation line", std::string(kUpdate) + "X-A: a\r\n \r\n\r\n", 400},
      {"64 fields and Host", std::string(kUpdate) + many_fields + "\r\n", 431},
      {"one field of 40 KiB", kUpdate + ("X: " + std::string(40 << 10, 'v')) + "\r\n\r\n", 431},
      {"20000 fields", std::string(kUpdate) + flood + "\r\n", 431},
      {"broken escape in the path", "GET /api/%zz HTTP/1.1\r\nHost: t\r\n" + close, 400},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusOf(port_, c.request), c.status) << c.what;
  // The service still answers.
  EXPECT_EQ(StatusOf(port_, kUpdate + close), 200);
}

// A head that the service and a proxy in front of it could read two ways: which target, which
// body, which host. Each is refused before any of its body is read, and nothing is stored.
TEST_F(ServiceServerTest, RequestsThatCanBeReadTwoWaysAre400) {
  using namespace std::string_literals;
  Launch();
  const std::string post =
      "POST /api/event2 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string chunked_body = "5\r\nuid=a\r\n0\r\n\r\n";
  const std::string close = "Connection: close\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"NUL in the target", "GET /api/update?device=Linux\0x HTTP/1.1\r\nHost: t\r\n"s + close,
       400},
      {"NUL in the path", "GET /api/up\0date?device=Linux HTTP/1.1\r\nHost: t\r\n"s + close, 400},
      {"NUL in the method", "GET\0X /api/update?device=Linux HTTP/1.1\r\nHost: t\r\n"s + close,
       400},
      {"blank in the target", "GET /api/update?device=Li nux HTTP/1.1\r\nHost: t\r\n" + close, 400},
      {"two Content-Length", post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nuid=a", 400},
      {"two Content-Length that differ",
       post + "Content-Length: 5\r\ncontent-length: 3\r\n\r\nuid=a", 400},
      {"Content-Length and chunked",
       post + "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_body, 400},
      {"chunked and two Content-Length",
       post + "transfer-encoding: chunked\r\nContent-Length: 5\r\nCONTENT-LENGTH: 5\r\n\r\n" +
           chunked_body,
       400},
      {"chunked twice",
       post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_body,
       400},
      {"a coding the service does not take", post + "Transfer-Encoding: gzip\r\n\r\nuid=a", 400},
      {"two Host", "GET /api/update?device=Linux HTTP/1.1\r\nHost: a\r\nhost: b\r\n" + close, 400},
      {"a second Host with a blank before its colon",
       "GET /api/update?device=Linux HTTP/1.1\r\nHost: a\r\nHost : b\r\n" + close, 400},
      // The library ends the head at a line that starts with a colon and reads the lines after
      // it as the next request; it ends a value at a NUL byte.
      {"a line that starts with a colon",
       "GET /api/update?device=Linux HTTP/1.1\r\nHost: t\r\n: x\r\n" + close, 400},
      {"a colon alone, then more lines",
       "GET /api/update?device=Linux HTTP/1.1\r\nHost: t\r\n:\r\nX-A: 1\r\n" + close, 400},
      {"NUL in the last value", "GET /api/update?device=Linux HTTP/1.1\r\nHost: t\0x\r\n"s + close,
       400},
      {"NUL in a value before others",
       "GET /api/update?device=Linux HTTP/1.1\r\nX-A: 1\0x\r\nHost: t\r\n"s + close, 400},
      // What is taken.
      {"chunked alone", post + "Transfer-Encoding: Chunked\r\n\r\n" + chunked_body, 200},
      {"line feeds without carriage returns",
       "GET /api/update?device=Linux HTTP/1.1\nHost: t\nX-A: 1  \nConnection: close\n\n", 200},
      {"HTTP/1.0 without Host", "GET /api/update?device=Linux HTTP/1.0\r\n\r\n", 200},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusOf(port_, c.request), c.status) << c.what;
  EXPECT_EQ(service_->Reports().size(), 1u);

  // A missing Host is said in one answer whose length is what its header says.
  RawConnection connection(port_);
  connection.Send("GET /api/update?device=Linux HTTP/1.1\r\n" + close);
  const std::string answer = connection.ReadToEnd();
  const size_t head_end = answer.find("\r\n\r\n");
  const size_t length_at = answer.find("Content-Length: ");
  ASSERT_NE(head_end, std::string::npos) << answer;
  ASSERT_LT(length_at, head_end) << answer;
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 400") << answer;
  EXPECT_EQ(answer.size(), head_end + 4 + std::stoul(answer.substr(length_at + 16))) << answer;
  EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer;
  // The operator's log says why each was refused.
  EXPECT_NE(Log().find("GET /api/update 400 (Host given more than once)"), std::string::npos)
      << Log();
}

// What a report is turned away for is lost, so bodies are never refused for the memory they
// take: they are counted as they arrive, each address holds a share, and a body past the limits
// waits, unread, until there is room.
TEST_F(ServiceServerTest, AnAddressHoldsOnlyItsShareOfTheBodiesBudget) {
  Launch();
  // Sixteen uploads from one address announce the largest body and send a byte each: they hold
  // a few kilobytes, not the budget, and reports from anywhere, theirs too, are still taken.
  std::vector<std::unique_ptr<RawConnection>> announced;
  std::string headers = EventHeaders(ServiceRouter::kMaxBody);
  headers.insert(headers.size() - 2, "Expect: 100-continue\r\n");
  for (int i = 0; i < 16; ++i) {
    announced.push_back(std::make_unique<RawConnection>(port_, "127.0.0.2"));
    ASSERT_TRUE(announced.back()->connected());
    announced.back()->Send(headers);
    ASSERT_EQ(announced.back()->ReadSome().substr(0, 12), "HTTP/1.1 100");
    announced.back()->Send("u");
  }
  EXPECT_EQ(StatusOf(port_, EventRequest("uid=other")), 200);
  EXPECT_EQ(StatusOf(port_, EventRequest("uid=same"), "127.0.0.2"), 200);

  // Six bodies from one address sent but for their last byte, more than its share: those past
  // it wait while a small report of that address and a large one of another are taken; once the
  // last bytes come, all six are stored.
  constexpr int kFull = 6;
  const std::string body = "uid=f&data=" + std::string(ServiceRouter::kMaxBody - 11, 'x');
  std::vector<int> statuses(kFull, 0);
  std::latch finish(1);
  std::vector<std::thread> senders;
  for (int i = 0; i < kFull; ++i) {
    senders.emplace_back([&, i] {
      RawConnection sender(port_, "127.0.0.3");
      sender.Send(EventHeaders(body.size()) + body.substr(0, body.size() - 1));
      finish.wait();
      sender.Send("x");
      const std::string answer = sender.ReadToEnd();
      statuses[i] = answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
    });
  }
  EXPECT_EQ(StatusOf(port_, EventRequest("uid=small"), "127.0.0.3"), 200);
  EXPECT_EQ(StatusOf(port_, EventRequest("uid=large&data=" + std::string(1 << 20, 'y'))), 200);
  finish.count_down();
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(statuses, std::vector<int>(kFull, 200));
  EXPECT_EQ(service_->Reports().size(), 10u);

  // A chunked body has no length to check ahead: the connection closes when it passes the cap.
  RawConnection chunked(port_);
  chunked.Send("POST /api/event2 HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\n\r\n");
  const std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";
  for (int i = 0; i < 5; ++i) chunked.Send(chunk);
  EXPECT_EQ(chunked.ReadToEnd(), "");
  EXPECT_NE(Log().find("POST /api/event2 connection closed (request body too large)"),
            std::string::npos)
      << Log();
  EXPECT_EQ(service_->Reports().size(), 10u);
}

// The request log keeps every value of a header sent more than once, and writes the characters
// that could act on a terminal, or hide or reorder the text around them, as escapes.
TEST_F(ServiceServerTest, TheRequestLogKeepsEveryHeaderValueInert) {
  Launch();
  const std::string tricky = "\u202eevil\u0085\u009b2J\x7f\u2066x\u2028";
  EXPECT_EQ(StatusOf(port_, std::string(kUpdate) + "X-Forwarded-For: 10.0.0.1\r\n" +
                                "X-Forwarded-For: 10.0.0.2\r\nX-Note: " + tricky +
                                "\r\nConnection: close\r\n\r\n"),
            200);
  const std::vector<std::string> requests = service_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& line = requests[0];
  for (const char* raw : {"\u202e", "\u0085", "\u009b", "\x7f", "\u2066", "\u2028"})
    EXPECT_EQ(line.find(raw), std::string::npos) << line;
  const nlohmann::json request = nlohmann::json::parse(line);
  EXPECT_EQ(request["headers"]["X-Forwarded-For"], nlohmann::json::array({"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(request["headers"]["X-Note"], tricky);
  EXPECT_EQ(request["headers"]["Host"], "t");
}

TEST_F(ServiceServerTest, ClientBytesInLogLinesAreEscaped) {
  Launch();
  EXPECT_EQ(StatusOf(port_, "GET /api/%1b[31mred%0aforged%07 HTTP/1.1\r\nHost: t\r\n"
                            "Connection: close\r\n\r\n"),
            404);
  EXPECT_EQ(service_->Stop(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find(R"(GET /api/\x1b[31mred\x0aforged\x07 404)"), std::string::npos) << log;
  for (const char c : log) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
  service_.reset();
}

}  // namespace
}  // namespace service
