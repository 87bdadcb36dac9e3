// The server under vantrel-service, run in this process with limits small enough for a test to
// reach: its cap on connections, the time a request head may take, the budget of request bodies,
// and answers that many connections share.
#include "service/http_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <latch>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net_test_util.h"
#include "service/listen_socket.h"

namespace service {
namespace {

using test_util::RawConnection;
using test_util::StatusOf;

constexpr char kRequest[] = "GET /x HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";

// A folder of the test's own, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    char path[] = "/tmp/vantrel-http-XXXXXX";
    if (mkdtemp(path)) path_ = path;
  }
  ~TempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class HttpServerTest : public ::testing::Test {
 protected:
  static HttpLimits Limits() {
    HttpLimits limits;
    limits.threads = 2;
    return limits;
  }
  static ServiceResponse Ok(const HttpRequest&) { return {200, "text/plain", "ok"}; }

  void Start(const HttpLimits& limits, HttpServer::Handler handle = Ok,
             const HttpTls* tls = nullptr) {
    std::string error;
    const int fd = OpenListenSocket("127.0.0.1", 0, &port_, &error);
    ASSERT_GE(fd, 0) << error;
    server_ = HttpServer::Start(fd, limits, tls, std::move(handle), nullptr, &error);
    ASSERT_TRUE(server_) << error;
  }

  std::unique_ptr<HttpServer> server_;
  int port_ = 0;
};

// Clients that never finish their request head fill the cap from three addresses; a client
// that sends its request at once takes the place of the one that has waited longest.
TEST_F(HttpServerTest, ARequestIsAnsweredWhileTheCapIsFullOfUnfinishedHeads) {
  HttpLimits limits = Limits();
  limits.max_connections = 24;  // 3 kept free; one address may take 12
  limits.head_seconds = 600;    // only the cap is at work
  limits.idle_seconds = 600;
  Start(limits);
  std::vector<std::unique_ptr<RawConnection>> unfinished;
  for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    for (int i = 0; i < 10; ++i) {
      unfinished.push_back(std::make_unique<RawConnection>(port_, source));
      ASSERT_TRUE(unfinished.back()->connected()) << source;
      unfinished.back()->Send("GET /x HTTP/1.1\r\nHost: t\r\nX-Slow: a");
    }
  }
  // Room is made by closing the connections that have waited longest.
  std::vector<bool> seen_closed(unfinished.size(), false);
  int closed = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (closed < 3 && std::chrono::steady_clock::now() < until) {
    for (size_t i = 0; i < unfinished.size() && closed < 3; ++i) {
      if (seen_closed[i] || !unfinished[i]->ClosedWithin(10)) continue;
      seen_closed[i] = true;
      ++closed;
    }
  }
  ASSERT_EQ(closed, 3);
  // The places free up once the server has closed those connections, a moment after their
  // clients see them closed.
  for (int request = 0; request < 3; ++request) {
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
      status = StatusOf(port_, kRequest);
      if (status != 200) usleep(20000);
    }
    EXPECT_EQ(status, 200) << "request " << request;
  }
}

// A byte every 100 ms keeps a connection from going idle, but its head must be whole within
// its time, counted from the accept or from the answer before.
TEST_F(HttpServerTest, AHeadThatTakesTooLongIsClosed) {
  HttpLimits limits = Limits();
  limits.head_seconds = 1;
  limits.idle_seconds = 600;
  Start(limits);
  for (const bool after_an_answer : {false, true}) {
    RawConnection slow(port_);
    if (after_an_answer) {
      slow.Send("GET /x HTTP/1.1\r\nHost: t\r\n\r\n");
      ASSERT_EQ(slow.ReadSome().substr(0, 12), "HTTP/1.1 200");
    }
    const std::string head = "GET /x HTTP/1.1\r\nHost: t\r\nX-Slow: ";
    bool closed = false;
    for (size_t i = 0; i < 200 && !closed; ++i) {  // 20 s at most
      slow.Send(i < head.size() ? head.substr(i, 1) : "a");
      closed = slow.ClosedWithin(100);
    }
    EXPECT_TRUE(closed) << (after_an_answer ? "after an answer" : "from the accept");
  }
  // Others are still served.
  EXPECT_EQ(StatusOf(port_, kRequest), 200);
}

// More bodies at once than the budget holds, most from one address: those past the limits wait
// for room instead of being turned away, and every one arrives whole.
TEST_F(HttpServerTest, BodiesPastTheBudgetWaitAndAllArrive) {
  HttpLimits limits = Limits();
  limits.body_budget = 2u << 20;
  limits.body_budget_per_address = 1u << 20;
  limits.small_body = 4u << 10;
  limits.small_body_room = 256u << 10;
  Start(limits, [](const HttpRequest& request) {
    return ServiceResponse{200, "text/plain", std::to_string(request.body.size())};
  });
  constexpr int kLarge = 16;  // 4 MiB from 127.0.0.1 in all
  constexpr int kSmall = 12;
  constexpr int kOthers = 4;  // from 127.0.0.2
  constexpr int kAll = kLarge + kSmall + kOthers;
  std::vector<std::string> answers(kAll);
  std::latch announced(kAll);
  std::vector<std::thread> writers;
  for (int i = 0; i < kAll; ++i) {
    writers.emplace_back([&, i] {
      const size_t size = i < kLarge ? 256u << 10 : i < kLarge + kSmall ? 1000 : 200u << 10;
      RawConnection writer(port_, i < kLarge + kSmall ? nullptr : "127.0.0.2");
      writer.Send("POST /x HTTP/1.1\r\nHost: t\r\nConnection: close\r\nContent-Length: " +
                  std::to_string(size) + "\r\n\r\n");
      announced.arrive_and_wait();  // every body announced before any is sent
      writer.Send(std::string(size, 'b'));
      const std::string answer = writer.ReadToEnd();
      answers[i] = answer.substr(0, 12) + " " + answer.substr(answer.rfind('\n') + 1);
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < kAll; ++i) {
    const size_t size = i < kLarge ? 256u << 10 : i < kLarge + kSmall ? 1000 : 200u << 10;
    EXPECT_EQ(answers[i], "HTTP/1.1 200 " + std::to_string(size)) << "body " << i;
  }
}

// Answers that clients are slow to read hold the one text they share, never a copy, and let it
// go once they are done.
TEST_F(HttpServerTest, AnswersInFlightShareOneText) {
  // Larger than what the sockets' buffers take in, so the answers stay under way.
  const auto text = std::make_shared<const std::string>(32u << 20, 'd');
  Start(Limits(), [&text](const HttpRequest&) {
    ServiceResponse answer{200, "text/plain", {}};
    answer.shared_body = text;
    return answer;
  });
  constexpr int kReaders = 8;
  std::vector<std::unique_ptr<RawConnection>> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<RawConnection>(port_));
    readers.back()->Send(kRequest);
  }
  for (int wait = 0; wait < 1000 && text.use_count() < 1 + kReaders; ++wait) usleep(10000);
  EXPECT_EQ(text.use_count(), 1 + kReaders);
  readers.clear();
  for (int wait = 0; wait < 1000 && text.use_count() > 1; ++wait) usleep(10000);
  EXPECT_EQ(text.use_count(), 1);
}

// A file answer is read from the file as it goes out, over HTTP (sent by the kernel) and over
// TLS (read by the server).
class FileAnswerTest : public HttpServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileAnswerTest, IsSentWhole) {
  const bool tls = GetParam();
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string content(3u << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  std::ofstream(folder.path() + "/big.bin", std::ios::binary) << content;
  std::ofstream(folder.path() + "/empty.bin", std::ios::binary);
  test_util::TestCertificates certificates;
  HttpTls pem;
  if (tls) {
    certificates = test_util::MakeTestCertificates(folder.path());
    for (const auto& [path, text] : {std::pair{&certificates.cert_file, &pem.cert_pem},
                                     std::pair{&certificates.key_file, &pem.key_pem}}) {
      std::ifstream in(*path);
      std::stringstream read;
      read << in.rdbuf();
      *text = read.str();
    }
  }
  Start(
      Limits(),
      [&folder](const HttpRequest& request) {
        const std::string path = folder.path() + request.target;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ServiceResponse answer{200, "application/octet-stream", {}};
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0)
          answer.file = std::make_unique<FileBody>(fd, static_cast<uint64_t>(info.st_size));
        return answer;
      },
      tls ? &pem : nullptr);
  httplib::Client client((tls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                         std::to_string(port_));
  if (tls) client.set_ca_cert_path(certificates.ca_file.c_str());
  client.set_read_timeout(30);
  for (const auto& [name, expected] : {std::pair<std::string, std::string>{"/big.bin", content},
                                       std::pair<std::string, std::string>{"/empty.bin", ""}}) {
    const httplib::Result result = client.Get(name);
    ASSERT_TRUE(result) << name << ": " << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200) << name;
    EXPECT_TRUE(result->body == expected) << name << ": " << result->body.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(HttpAndTls, FileAnswerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Http"; });

}  // namespace
}  // namespace service
