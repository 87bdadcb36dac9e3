// The redirect rules of the HTTP client, as one pure decision per answer: whether a redirect is
// followed, and where, how and with which credentials the next hop goes. The client follows
// redirects itself, one request per hop, so that a hop can be refused before anything is sent;
// it parses URLs with libcurl and hands the parts to these rules, which need no network.
#pragma once

#include <optional>
#include <string>

#include "base/http_client.h"

namespace base {

// The parts of a URL that decide where a request goes and whether credentials may follow it.
// Every part is empty for a URL that does not parse.
struct HttpTarget {
  std::string url;     // as sent: without user information and fragment
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::string port;    // never empty once parsed: the scheme's default when the URL names none
};

// True when the client may send a request to `target`: it parsed, and its scheme is http or https.
bool IsHttpTarget(const HttpTarget& target);

// 301, 302, 303, 307 and 308: the statuses that redirect when the answer names a Location.
bool IsRedirectStatus(int status);

// One hop of a request: where it goes, with which method, and whether the request's credentials
// (its Authorization header) go with it. The request's body goes only with kPost.
struct HttpHop {
  HttpTarget target;
  HttpRequest::Method method = HttpRequest::Method::kGet;
  bool credentials = false;
};

struct RedirectDecision {
  enum class Action {
    kStop,    // the answer is the request's response, as it is
    kFollow,  // send `next`
    kFail,    // the request fails with `error` and `detail`
  };
  Action action = Action::kStop;
  HttpHop next;
  HttpError error = HttpError::kNone;
  std::string detail;  // for HttpResponse::detail; empty when `error` says it all
};

// What follows the answer `status` to `hop`, the hop after `followed` redirects of a request that
// started at `origin` and may follow `max_redirects`. `location` is the answer's Location as
// libcurl resolved it against the hop's URL (so a relative one arrives absolute), parsed; nullopt
// when the answer names none. The rules, in order:
// - a status that does not redirect, or no Location: stop;
// - `followed` already at `max_redirects`: fail with kTooManyRedirects;
// - a Location that is not http or https: fail with kRedirectRefused;
// - https to http while the hop carries credentials: fail with kRedirectRefused;
// - else follow. Credentials stay on only while the Location's host and port are the origin's,
//   and once off they stay off. 303, and 301 or 302 after a POST, go on as a GET without the
//   body (a HEAD stays a HEAD); 307 and 308 keep the method and the body.
RedirectDecision DecideRedirect(const HttpTarget& origin, const HttpHop& hop, int status,
                                const std::optional<HttpTarget>& location, int followed,
                                int max_redirects);

}  // namespace base
