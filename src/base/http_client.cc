// HTTP on libcurl. Redirects are followed here, one request per hop, rather than by libcurl:
// only then can a hop be refused before anything is sent (https -> http while credentials are
// set) and the Authorization header be left off for another host.
#include "base/http_client.h"

#include <curl/curl.h>
#include <signal.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/crypto.h"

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

// The parts of a URL that decide where a request goes and whether credentials may follow it.
struct Target {
  std::string url;  // without user information and fragment
  std::string scheme, host, port;
};

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string UrlPart(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

bool ParseTarget(const std::string& url, Target* out) {
  if (url.empty() || HasControlByte(url)) return false;
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  out->scheme = Lower(UrlPart(u.get(), CURLUPART_SCHEME));
  if (out->scheme != "http" && out->scheme != "https") return false;
  out->host = Lower(UrlPart(u.get(), CURLUPART_HOST));
  if (out->host.empty()) return false;
  out->port = UrlPart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  // A user name or password written into the URL is never sent: only the request's own
  // credentials decide the authorisation.
  curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  out->url = UrlPart(u.get(), CURLUPART_URL);
  return !out->url.empty() && !HasControlByte(out->url);
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// State of one hop, shared with libcurl's callbacks on the requesting thread.
struct Hop {
  const HttpRequest* request = nullptr;
  HttpResponse* response = nullptr;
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
};

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  hop->last_activity = Clock::now();
  hop->header_bytes += bytes;
  if (hop->header_bytes > kMaxHeaderBytes) {
    hop->stop = HttpError::kHeadersTooLarge;
    return 0;
  }
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after an interim 1xx, or the first): its headers replace the old ones.
    hop->response->headers.clear();
    hop->announced = -1;
    hop->headers_done = false;
    const size_t space = line.find(' ');
    hop->status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    hop->response->status = hop->status;
    return bytes;
  }
  if (line == "\r\n" || line == "\n") {
    if (hop->status >= 200) {
      hop->headers_done = true;
      // A redirect's body is dropped; every write of a response comes after its last header.
      hop->redirect = IsRedirectStatus(hop->status) && !hop->response->Header("location").empty();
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
    if (end != value.c_str() && length >= 0) hop->announced = length;
  }
  hop->response->headers.emplace_back(std::move(name), std::move(value));
  return bytes;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const size_t bytes = size * count;
  hop->last_activity = Clock::now();
  if (hop->redirect) return bytes;
  const HttpRequest& request = *hop->request;
  if (request.max_body != 0 && static_cast<uint64_t>(hop->received) + bytes > request.max_body) {
    hop->stop = HttpError::kTooLarge;
    return 0;
  }
  hop->received += static_cast<int64_t>(bytes);
  if (request.on_body) {
    if (!request.on_body(std::string_view(data, bytes))) {
      hop->stop = HttpError::kAborted;
      return 0;
    }
  } else {
    hop->response->body.append(data, bytes);
  }
  return bytes;
}

int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* hop = static_cast<Hop*>(user);
  const HttpRequest& request = *hop->request;
  if (request.cancel != nullptr && request.cancel->load()) {
    hop->stop = HttpError::kAborted;
    return 1;
  }
  const auto now = Clock::now();
  if (!hop->headers_done && request.header_timeout.count() > 0 &&
      now - hop->started > request.header_timeout) {
    hop->stop = HttpError::kTimeout;
    return 1;
  }
  if (request.idle_timeout.count() > 0 && now - hop->last_activity > request.idle_timeout) {
    hop->stop = HttpError::kTimeout;
    return 1;
  }
  if (hop->headers_done && !hop->redirect && request.on_progress &&
      !request.on_progress(hop->received, hop->announced)) {
    hop->stop = HttpError::kAborted;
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
  Target target;
  return ParseTarget(url, &target) ? target.host : std::string();
}

HttpResponse HttpPerform(const HttpRequest& request) {
  InitHttp();
  HttpResponse response;
  Target origin;
  if (!ParseTarget(request.url, &origin)) {
    response.error = HttpError::kMalformedUrl;
    return response;
  }
  bool bad_header = HasControlByte(request.username) || HasControlByte(request.password) ||
                    HasControlByte(request.bearer) || HasControlByte(request.content_type);
  for (const auto& [name, value] : request.headers) {
    bad_header = bad_header || name.empty() || HasControlByte(name) || HasControlByte(value) ||
                 name.find(':') != std::string::npos;
  }
  if (bad_header) {
    response.error = HttpError::kBadHeader;
    return response;
  }
  std::string authorization;
  if (request.auth == HttpAuth::kBasic) {
    authorization = "Authorization: Basic " + Base64Encode(request.username + ":" + request.password);
  } else if (request.auth == HttpAuth::kBearer) {
    authorization = "Authorization: Bearer " + request.bearer;
  }

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.error = HttpError::kOther;
    return response;
  }
  const auto deadline = Clock::now() + request.total_timeout;
  Target target = origin;
  HttpRequest::Method method = request.method;
  bool send_body = method == HttpRequest::Method::kPost;
  for (int hop_index = 0;; ++hop_index) {
    curl_easy_reset(curl.get());
    CURL* c = curl.get();
    char error_buffer[CURL_ERROR_SIZE] = {};
    Hop hop;
    hop.request = &request;
    hop.response = &response;
    hop.started = hop.last_activity = Clock::now();
    response.headers.clear();
    response.body.clear();
    response.final_url = target.url;

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    bool appended = true;
    for (const auto& [name, value] : request.headers) appended &= AppendHeader(&headers, name + ": " + value);
    if (!authorization.empty()) appended &= AppendHeader(&headers, authorization);
    if (send_body) {
      appended &= AppendHeader(&headers, "Content-Type: " + request.content_type);
      // Without this libcurl waits a second for "100 Continue" before a larger body.
      appended &= AppendHeader(&headers, "Expect:");
    }
    if (!appended) {
      response.error = HttpError::kOther;
      return response;
    }

    curl_easy_setopt(c, CURLOPT_URL, target.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &hop);
    if (request.connect_timeout.count() > 0)
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    if (request.total_timeout.count() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        response.error = HttpError::kTimeout;
        return response;
      }
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    if (method == HttpRequest::Method::kHead) {
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (send_body) {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    } else {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(c);

    char* location = nullptr;
    std::string redirect_url;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
      redirect_url = location;

    if (code != CURLE_OK) {
      response.error = hop.stop != HttpError::kNone ? hop.stop : ErrorOfCode(code);
      // libcurl refuses a header line over 100 KiB itself, before this client sees the line,
      // and says so with its out-of-memory code.
      if (hop.stop == HttpError::kNone && code == CURLE_OUT_OF_MEMORY && !hop.headers_done)
        response.error = HttpError::kHeadersTooLarge;
      response.detail = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
      return response;
    }
    if (!IsRedirectStatus(response.status) || redirect_url.empty()) return response;

    if (hop_index >= request.max_redirects) {
      response.error = HttpError::kTooManyRedirects;
      return response;
    }
    Target next;
    if (!ParseTarget(redirect_url, &next)) {
      response.error = HttpError::kRedirectRefused;
      response.detail = "redirect to an address that is not http or https";
      return response;
    }
    if (!authorization.empty() && target.scheme == "https" && next.scheme == "http") {
      response.error = HttpError::kRedirectRefused;
      response.detail = "redirect from https to http refused while credentials are set";
      return response;
    }
    // Credentials belong to the host they were given for; once the chain leaves it they stay off.
    if (next.host != origin.host || next.port != origin.port) authorization.clear();
    if (response.status == 303 || (send_body && (response.status == 301 || response.status == 302))) {
      if (method == HttpRequest::Method::kPost) method = HttpRequest::Method::kGet;
      send_body = false;
    }
    target = next;
  }
}

}  // namespace base
