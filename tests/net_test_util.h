// Local HTTP and HTTPS servers for network tests: cpp-httplib on 127.0.0.1 on a free port, and
// a CA plus a server certificate made with OpenSSL when the test runs; a raw client connection
// for requests sent byte by byte. Nothing here reaches any address but 127.0.0.x.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace test_util {

// Files of a throw-away CA and of a server certificate it signed for 127.0.0.1 and localhost.
struct TestCertificates {
  std::string ca_file;    // PEM, the CA certificate (pass as the client's CA file)
  std::string cert_file;  // PEM, the server's certificate
  std::string key_file;   // PEM, the server's private key
};

// Writes the three files into `folder` (which must exist). Throws std::runtime_error on failure.
TestCertificates MakeTestCertificates(const std::string& folder);

// A server running on its own thread from Start() until Stop() or destruction. Register the
// handlers on server() before Start().
class TestServer {
 public:
  // Plain HTTP.
  TestServer();
  // HTTPS with the given certificate and key.
  TestServer(const std::string& cert_file, const std::string& key_file);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  httplib::Server& server() { return *server_; }
  // Binds 127.0.0.1 on a free port and starts serving; returns once requests are answered.
  void Start();
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path (or https).
  std::string Url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens.
int ClosedPort();

// Answers the first connection on 127.0.0.1 with `reply` and closes it: for replies that are not
// HTTP, or HTTP cut short.
class RawServer {
 public:
  explicit RawServer(std::string reply);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A client connection to 127.0.0.1:port, from the loopback address `source` (127.0.0.1 when
// null), whose every wait ends after 30 s (a bound for a loaded machine and a sanitizer's build,
// not a measure).
class RawConnection {
 public:
  explicit RawConnection(int port, const char* source = nullptr);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // Sends what it can; a server that answers early and closes may take only a part.
  void Send(std::string_view bytes);
  // What has arrived by the time something arrives (or the wait ends).
  std::string ReadSome();
  // Everything until the server closes the connection, or the wait ends.
  std::string ReadToEnd();
  // Whether the server has closed the connection, waiting at most `wait_ms` for it; what it
  // sent before is read and dropped.
  bool ClosedWithin(int wait_ms);

 private:
  const int fd_;
  bool connected_ = false;
};

// The status of the answer to `request` sent on a new connection from `source`, 0 when none
// came.
int StatusOf(int port, std::string_view request, const char* source = nullptr);

}  // namespace test_util
