// HTTP on libcurl. Redirects are followed here, one request per hop, rather than by libcurl:
// only then can a hop be refused before anything is sent (https -> http while credentials are
// set) and the Authorization header be left off for another host. The rules that decide each
// hop are in base/http_redirect.h; this file parses the URLs and runs the transfers.
#include "base/http_client.h"

#include <curl/curl.h>
#include <signal.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/crypto.h"
#include "base/http_redirect.h"

namespace base {
namespace {

using Clock = std::chrono::steady_clock;

std::once_flag g_init_once;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                         text[end - 1] == '\n'))
    --end;
  return std::string(text.substr(begin, end - begin));
}

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool AppendHeader(std::unique_ptr<curl_slist, SlistDeleter>* list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list->get(), line.c_str());
  if (grown == nullptr) return false;
  list->release();
  list->reset(grown);
  return true;
}

std::string UrlPart(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

// The target of `url` as libcurl reads it, whatever its scheme; empty when it does not parse,
// has no host or holds a control byte.
HttpTarget ParseTarget(const std::string& url) {
  if (url.empty() || HasControlByte(url)) return {};
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  HttpTarget target;
  target.scheme = Lower(UrlPart(u.get(), CURLUPART_SCHEME));
  target.host = Lower(UrlPart(u.get(), CURLUPART_HOST));
  if (target.host.empty()) return {};
  target.port = UrlPart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  // A user name or password written into the URL is never sent: only the request's own
  // credentials decide the authorisation.
  curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  target.url = UrlPart(u.get(), CURLUPART_URL);
  if (target.url.empty() || HasControlByte(target.url)) return {};
  return target;
}

// One hop's transfer: the state libcurl's callbacks share with HttpPerform on the requesting
// thread, and what the handle points to while the hop runs.
struct HopTransfer {
  HopTransfer(const HttpRequest& request, HttpResponse* response)
      : request(&request), response(response), started(Clock::now()), last_activity(started) {}
  // libcurl holds its address until the hop ends.
  HopTransfer(const HopTransfer&) = delete;
  HopTransfer& operator=(const HopTransfer&) = delete;

  const HttpRequest* request;
  HttpResponse* response;
  Clock::time_point started;
  Clock::time_point last_activity;
  bool headers_done = false;
  bool redirect = false;  // the current response is a redirect: its body is dropped
  int status = 0;
  int64_t announced = -1;
  int64_t received = 0;
  size_t header_bytes = 0;  // of every response of this hop, interim ones included
  // Why a callback stopped the transfer; kNone when libcurl stopped it itself.
  HttpError stop = HttpError::kNone;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  char error_buffer[CURL_ERROR_SIZE] = {};
};

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<HopTransfer*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  transfer->last_activity = Clock::now();
  transfer->header_bytes += bytes;
  if (transfer->header_bytes > kMaxHeaderBytes) {
    transfer->stop = HttpError::kHeadersTooLarge;
    return 0;
  }
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after an interim 1xx, or the first): its headers replace the old ones.
    transfer->response->headers.clear();
    transfer->announced = -1;
    transfer->headers_done = false;
    const size_t space = line.find(' ');
    transfer->status = space == std::string_view::npos
                           ? 0
                           : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    transfer->response->status = transfer->status;
    return bytes;
  }
  if (line == "\r\n" || line == "\n") {
    if (transfer->status >= 200) {
      transfer->headers_done = true;
      // A redirect's body is dropped; every write of a response comes after its last header.
      transfer->redirect =
          IsRedirectStatus(transfer->status) && !transfer->response->Header("location").empty();
    }
    return bytes;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string name = Lower(Trim(line.substr(0, colon)));
  std::string value = Trim(line.substr(colon + 1));
  if (name == "content-length") {
    char* end = nullptr;
    long long length = std::strtoll(value.c_str(), &end, 10);
    if (end != value.c_str() && length >= 0) transfer->announced = length;
  }
  transfer->response->headers.emplace_back(std::move(name), std::move(value));
  return bytes;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<HopTransfer*>(user);
  const size_t bytes = size * count;
  transfer->last_activity = Clock::now();
  if (transfer->redirect) return bytes;
  const HttpRequest& request = *transfer->request;
  if (request.max_body != 0 &&
      static_cast<uint64_t>(transfer->received) + bytes > request.max_body) {
    transfer->stop = HttpError::kTooLarge;
    return 0;
  }
  transfer->received += static_cast<int64_t>(bytes);
  if (request.on_body) {
    if (!request.on_body(std::string_view(data, bytes))) {
      transfer->stop = HttpError::kAborted;
      return 0;
    }
  } else {
    transfer->response->body.append(data, bytes);
  }
  return bytes;
}

int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<HopTransfer*>(user);
  const HttpRequest& request = *transfer->request;
  if (request.cancel != nullptr && request.cancel->load()) {
    transfer->stop = HttpError::kAborted;
    return 1;
  }
  const auto now = Clock::now();
  if (!transfer->headers_done && request.header_timeout.count() > 0 &&
      now - transfer->started > request.header_timeout) {
    transfer->stop = HttpError::kTimeout;
    return 1;
  }
  if (request.idle_timeout.count() > 0 && now - transfer->last_activity > request.idle_timeout) {
    transfer->stop = HttpError::kTimeout;
    return 1;
  }
  if (transfer->headers_done && !transfer->redirect && request.on_progress &&
      !request.on_progress(transfer->received, transfer->announced)) {
    transfer->stop = HttpError::kAborted;
    return 1;
  }
  return 0;
}

HttpError ErrorOfCode(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpError::kNone;
    case CURLE_URL_MALFORMAT:
      return HttpError::kMalformedUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::kResolveFailed;
    case CURLE_COULDNT_CONNECT:
      return HttpError::kConnectFailed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
      return HttpError::kTls;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::kTimeout;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpError::kTooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpError::kTooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
      return HttpError::kAborted;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return HttpError::kConnectionLost;
    // The scheme was checked before sending, so this is a reply without a status line.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpError::kProtocol;
    default:
      return HttpError::kOther;
  }
}

// True when a credential, the content type or an extra header could smuggle a line or a header
// of its own onto the wire.
bool HasBadHeader(const HttpRequest& request) {
  bool bad = HasControlByte(request.username) || HasControlByte(request.password) ||
             HasControlByte(request.bearer) || HasControlByte(request.content_type);
  for (const auto& [name, value] : request.headers) {
    bad = bad || name.empty() || HasControlByte(name) || HasControlByte(value) ||
          name.find(':') != std::string::npos;
  }
  return bad;
}

// The request's Authorization header line; empty when it has no credentials.
std::string AuthorizationHeader(const HttpRequest& request) {
  if (request.auth == HttpAuth::kBasic)
    return "Authorization: Basic " + Base64Encode(request.username + ":" + request.password);
  if (request.auth == HttpAuth::kBearer) return "Authorization: Bearer " + request.bearer;
  return {};
}

// Sets every option of `hop` on the reset handle `c`: its URL, method, body and headers (the
// Authorization line `authorization` only while the hop carries credentials), verified TLS, no
// redirect of libcurl's own, the callbacks into `transfer` and the time the request has left
// before `deadline`. Returns kOther when the header list could not be made, kTimeout when no
// time is left, else kNone.
HttpError SetHopOptions(CURL* c, const HttpHop& hop, const std::string& authorization,
                        Clock::time_point deadline, HopTransfer* transfer) {
  const HttpRequest& request = *transfer->request;
  const bool send_body = hop.method == HttpRequest::Method::kPost;
  bool appended = true;
  for (const auto& [name, value] : request.headers)
    appended &= AppendHeader(&transfer->headers, name + ": " + value);
  if (hop.credentials) appended &= AppendHeader(&transfer->headers, authorization);
  if (send_body) {
    appended &= AppendHeader(&transfer->headers, "Content-Type: " + request.content_type);
    // Without this libcurl waits a second for "100 Continue" before a larger body.
    appended &= AppendHeader(&transfer->headers, "Expect:");
  }
  if (!appended) return HttpError::kOther;

  curl_easy_setopt(c, CURLOPT_URL, hop.target.url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, transfer->error_buffer);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, transfer->headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HeaderCallback);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteCallback);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, transfer);
  if (request.connect_timeout.count() > 0)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout.count()));
  if (request.total_timeout.count() > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return HttpError::kTimeout;
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  }
  if (hop.method == HttpRequest::Method::kHead) {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (send_body) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  return HttpError::kNone;
}

// Why the hop's transfer failed with `code`: a callback's own reason first.
HttpError ErrorOfTransfer(CURLcode code, const HopTransfer& transfer) {
  if (transfer.stop != HttpError::kNone) return transfer.stop;
  // libcurl refuses a header line over 100 KiB itself, before this client sees the line, and
  // says so with its out-of-memory code.
  if (code == CURLE_OUT_OF_MEMORY && !transfer.headers_done) return HttpError::kHeadersTooLarge;
  return ErrorOfCode(code);
}

// The Location of the hop's answer as libcurl resolved it against the hop's URL; nullopt when
// the answer names none.
std::optional<HttpTarget> RedirectLocation(CURL* c) {
  char* location = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr ||
      *location == '\0')
    return std::nullopt;
  return ParseTarget(location);
}

}  // namespace

void InitHttp() {
  std::call_once(g_init_once, [] {
    signal(SIGPIPE, SIG_IGN);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

const char* HttpErrorName(HttpError error) {
  switch (error) {
    case HttpError::kNone: return "none";
    case HttpError::kMalformedUrl: return "malformed URL";
    case HttpError::kBadHeader: return "bad header";
    case HttpError::kResolveFailed: return "resolve failed";
    case HttpError::kConnectFailed: return "connect failed";
    case HttpError::kTls: return "tls";
    case HttpError::kTimeout: return "timeout";
    case HttpError::kTooManyRedirects: return "too many redirects";
    case HttpError::kRedirectRefused: return "redirect refused";
    case HttpError::kConnectionLost: return "connection lost";
    case HttpError::kProtocol: return "protocol";
    case HttpError::kAborted: return "aborted";
    case HttpError::kTooLarge: return "too large";
    case HttpError::kHeadersTooLarge: return "headers too large";
    case HttpError::kOther: return "other";
  }
  return "other";
}

bool HasControlByte(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::string HttpResponse::Header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return value;
  }
  return {};
}

std::string HttpUrlHost(const std::string& url) {
  const HttpTarget target = ParseTarget(url);
  return IsHttpTarget(target) ? target.host : std::string();
}

HttpResponse HttpPerform(const HttpRequest& request) {
  InitHttp();
  HttpResponse response;
  const HttpTarget origin = ParseTarget(request.url);
  if (!IsHttpTarget(origin)) {
    response.error = HttpError::kMalformedUrl;
    return response;
  }
  if (HasBadHeader(request)) {
    response.error = HttpError::kBadHeader;
    return response;
  }
  const std::string authorization = AuthorizationHeader(request);
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.error = HttpError::kOther;
    return response;
  }
  const auto deadline = Clock::now() + request.total_timeout;
  HttpHop hop{origin, request.method, !authorization.empty()};
  for (int followed = 0;; ++followed) {
    curl_easy_reset(curl.get());
    HopTransfer transfer(request, &response);
    response.headers.clear();
    response.body.clear();
    response.final_url = hop.target.url;
    response.error = SetHopOptions(curl.get(), hop, authorization, deadline, &transfer);
    if (!response.ok()) return response;

    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
      response.error = ErrorOfTransfer(code, transfer);
      response.detail =
          transfer.error_buffer[0] != '\0' ? transfer.error_buffer : curl_easy_strerror(code);
      return response;
    }
    RedirectDecision decision =
        DecideRedirect(origin, hop, response.status, RedirectLocation(curl.get()), followed,
                       request.max_redirects);
    if (decision.action != RedirectDecision::Action::kFollow) {
      response.error = decision.error;
      response.detail = std::move(decision.detail);
      return response;
    }
    hop = std::move(decision.next);
  }
}

}  // namespace base
