// The HTTP and HTTPS server under vantrel-service, on libmicrohttpd.
//
// A few threads (one per core, 2 to 8) each run an epoll loop over their share of the
// connections, so a client that sends slowly, or not at all, holds one connection and never a
// thread; the request handler runs on those threads once a request is complete. Everything a
// client can make the server hold is bounded by HttpLimits: connections in all and per address,
// with places kept for clients that send a request at once (connection_slots.h), and the time a
// request head may take; the request line and headers of each (libmicrohttpd answers 431
// beyond its connection memory), the number of header fields (431), the body (413 from its
// Content-Length, before any of it is read, then the connection closes), and the bodies held
// at once, counted as they arrive, by all connections and by those of one address
// (body_budget.h: a body past them waits, unread, rather than being turned away). Answers are
// sent without a copy per connection from the text or the file they share. Header lines folded
// onto the next line, a NUL byte in the request line and heads that can be read two ways
// (request_head.h: Host missing or repeated, repeated or conflicting body lengths, ...) get 400.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/service_router.h"

namespace service {

struct HttpLimits {
  size_t max_body = ServiceRouter::kMaxBody;
  size_t max_header_fields = 64;
  // Memory of one connection, which holds its request line and headers while they are read.
  size_t connection_memory = 32u << 10;
  // Lowered to what the open-file limit leaves room for; one address may take half of them.
  unsigned max_connections = 4096;
  unsigned max_connections_per_address = 2048;
  // Places under max_connections kept for new clients (at most an eighth of them): past them,
  // each new connection closes the one that has waited longest for its request head.
  unsigned kept_free_connections = 256;
  // A connection on which nothing arrives for this long is closed.
  unsigned idle_seconds = 10;
  // A request head must have arrived this long after the connection opened (or after the
  // answer before it), or the connection is closed.
  unsigned head_seconds = 10;
  // A body must have arrived this long after its headers, or the connection is closed.
  unsigned body_seconds = 60;
  // Request bodies held at once, counted as they arrive: by all connections together, by those
  // of one client address, and the room of either kept for bodies announced at most
  // `small_body` long.
  size_t body_budget = 64u << 20;
  size_t body_budget_per_address = 16u << 20;
  size_t small_body = 64u << 10;
  size_t small_body_room = 4u << 20;
  // 0: one per core, at least 2 and at most 8.
  unsigned threads = 0;
};

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: the path and the query, %-escapes kept
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;
};

// A certificate chain and its private key, both PEM text.
struct HttpTls {
  std::string cert_pem;
  std::string key_pem;
};

class HttpServer {
 public:
  // Answers a complete request. Called on the server's threads, several at once; an exception
  // is answered 500.
  using Handler = std::function<ServiceResponse(HttpRequest request)>;
  // Told of each request the server refuses by its limits or for a head it does not take, with
  // the status it is about to answer (its body not read) and the reason; status 0 when the
  // connection is closed in the middle of the body without an answer. Called on the server's
  // threads.
  using RefusalObserver =
      std::function<void(const HttpRequest& request, int status, std::string_view reason)>;

  // Serves on `listen_fd` (a listening socket, taken over and closed by the server) from now on,
  // with TLS when `tls` is given. nullptr with a one-line reason in `error` when the server
  // cannot start (a certificate or key that does not load, no threads, ...).
  static std::unique_ptr<HttpServer> Start(int listen_fd, const HttpLimits& limits,
                                           const HttpTls* tls, Handler handle,
                                           RefusalObserver refused, std::string* error);
  // Closes the socket and every connection and waits for the threads: no callback runs after.
  // Not from the server's own threads.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

 private:
  struct Impl;
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace service
