// The program's HTTP client, on libcurl: one blocking request per call, on any thread.
//
// Three users share it: downloads of documents (HEAD, GET streamed into a file, progress that
// can abort, an idle limit instead of a whole-body cap), the web-service client (small POSTs and
// GETs with a capped answer) and image fetches. The rules every request obeys:
// - TLS certificates are always verified against the system's CA store; a test may name its own
//   CA file instead, but nothing turns verification off;
// - redirects follow http and https only, at most `max_redirects`; an https URL never redirects
//   to http while credentials are set, and credentials never go to another host or port (the
//   client follows each hop itself, by the rules of base/http_redirect.h);
// - no URL, header or credential holding a control byte (below 0x20, or 0x7F) reaches the wire.
//
// Call InitHttp() once on the main thread before any thread starts.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// Initialises libcurl and ignores SIGPIPE (a peer closing a TLS socket must not kill us).
// Idempotent; the first call must come from the main thread before other threads exist.
void InitHttp();

enum class HttpError {
  kNone,
  kMalformedUrl,   // the URL does not parse, is not http/https, or holds a control byte
  kBadHeader,      // a header or credential holds a control byte
  kResolveFailed,  // the host name does not resolve
  kConnectFailed,  // refused, unreachable
  kTls,            // TLS negotiation or certificate verification failed
  kTimeout,        // connect, header, idle or total limit passed
  kTooManyRedirects,
  kRedirectRefused,  // a redirect to another scheme, or https -> http with credentials
  kConnectionLost,   // the connection broke after it was made (reset, closed early)
  kProtocol,         // a reply that is not HTTP
  kAborted,          // the cancel flag, the progress callback or the body sink said stop
  kTooLarge,         // the body passed `max_body`
  kHeadersTooLarge,  // the answer's headers passed kMaxHeaderBytes, or one line passed 100 KiB
  kOther,
};

// Header bytes of one request (its redirects each count anew) that an answer may bring; more
// ends the request with kHeadersTooLarge. Below libcurl's own limit, so that the failure is
// named, not reported as a lost connection.
inline constexpr size_t kMaxHeaderBytes = 256 * 1024;

// A short English name for logs and test messages ("timeout", "tls", ...).
const char* HttpErrorName(HttpError error);

enum class HttpAuth { kNone, kBasic, kBearer };

struct HttpRequest {
  enum class Method { kGet, kHead, kPost };
  Method method = Method::kGet;
  std::string url;
  // Extra request headers, sent as "name: value".
  std::vector<std::pair<std::string, std::string>> headers;
  // POST only; sent as the body with `content_type`.
  std::string body;
  std::string content_type = "application/x-www-form-urlencoded";

  HttpAuth auth = HttpAuth::kNone;
  std::string username, password;  // kBasic
  std::string bearer;              // kBearer

  std::chrono::milliseconds connect_timeout{30000};
  // From the start of each request until its status line and headers have arrived.
  std::chrono::milliseconds header_timeout{30000};
  // Fails the transfer when no byte arrived for this long; 0 = no limit.
  std::chrono::milliseconds idle_timeout{30000};
  // The whole request, redirects included; 0 = no limit.
  std::chrono::milliseconds total_timeout{0};
  // Body bytes kept or delivered at most; 0 = no limit.
  uint64_t max_body = 0;
  int max_redirects = 10;

  // Body chunks of the final response go here instead of HttpResponse::body. Returning false
  // stops the transfer with kAborted. Runs on the requesting thread.
  std::function<bool(std::string_view chunk)> on_body;
  // Called often on the requesting thread while the final response's body arrives: bytes so far
  // and the announced length (-1 when the server announced none). Returning false aborts.
  std::function<bool(int64_t received, int64_t announced)> on_progress;
  // Set from any thread to abort the request soon (within about a second).
  const std::atomic<bool>* cancel = nullptr;

  // For tests: a PEM file of CA certificates used instead of the system store.
  std::string ca_file;
};

struct HttpResponse {
  HttpError error = HttpError::kNone;
  // Status of the last response received (a redirect's included); 0 when none arrived.
  int status = 0;
  // Headers of the final response, names lower-cased, in the order received.
  std::vector<std::pair<std::string, std::string>> headers;
  // The final response's body, unless the request had an `on_body` sink.
  std::string body;
  // The URL that answered last (after redirects).
  std::string final_url;
  // libcurl's explanation of the failure, for logs; never holds credentials.
  std::string detail;

  bool ok() const { return error == HttpError::kNone; }
  // The first header of that (lower-case) name, or an empty text.
  std::string Header(std::string_view lower_name) const;
};

// Performs the request and waits for its end. Never throws for a network failure.
HttpResponse HttpPerform(const HttpRequest& request);

// The lower-case host a request for `url` goes to (user information skipped); empty when the
// URL would be refused.
std::string HttpUrlHost(const std::string& url);

// True when `text` holds a byte below 0x20 or 0x7F.
bool HasControlByte(std::string_view text);

}  // namespace base
