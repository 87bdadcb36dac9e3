#include "base/http_redirect.h"

#include <utility>

namespace base {
namespace {

RedirectDecision Fail(HttpError error, std::string detail = {}) {
  RedirectDecision decision;
  decision.action = RedirectDecision::Action::kFail;
  decision.error = error;
  decision.detail = std::move(detail);
  return decision;
}

}  // namespace

bool IsHttpTarget(const HttpTarget& target) {
  return target.scheme == "http" || target.scheme == "https";
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectDecision DecideRedirect(const HttpTarget& origin, const HttpHop& hop, int status,
                                const std::optional<HttpTarget>& location, int followed,
                                int max_redirects) {
  if (!IsRedirectStatus(status) || !location) return {};
  if (followed >= max_redirects) return Fail(HttpError::kTooManyRedirects);
  if (!IsHttpTarget(*location))
    return Fail(HttpError::kRedirectRefused, "redirect to an address that is not http or https");
  if (hop.credentials && hop.target.scheme == "https" && location->scheme == "http")
    return Fail(HttpError::kRedirectRefused,
                "redirect from https to http refused while credentials are set");

  RedirectDecision decision;
  decision.action = RedirectDecision::Action::kFollow;
  decision.next.target = *location;
  // Credentials belong to the host they were given for; once the chain leaves it they stay off.
  decision.next.credentials =
      hop.credentials && location->host == origin.host && location->port == origin.port;
  // 303 asks for a GET, and 301 and 302 after a POST are taken the same way, as browsers do;
  // the body goes only with a POST. Any other method goes on as it is.
  const bool post = hop.method == HttpRequest::Method::kPost;
  const bool to_get = post && (status == 301 || status == 302 || status == 303);
  decision.next.method = to_get ? HttpRequest::Method::kGet : hop.method;
  return decision;
}

}  // namespace base
