// The request heads vantrel-service refuses with 400 because they can be read two ways: what the
// service (and the library under it) takes from them is not what a proxy in front of it, or the
// client, may have meant. Checked once the headers are in, before the body is read.
#pragma once

#include <string_view>

#include "service/http_server.h"

namespace service {

// Why the head of `request` (its target and headers as sent, in order) with the protocol
// `version` ("HTTP/1.1") is refused, or an empty text when it is taken:
//   - a control byte, DEL or a blank in the target;
//   - a header name that is not an HTTP token (a blank before the colon: "Host : x");
//   - Host missing (every version but HTTP/1.0 needs it) or given more than once;
//   - Content-Length given more than once, or together with Transfer-Encoding;
//   - a Transfer-Encoding other than one "chunked" (no other coding is taken, and a body
//     whose end cannot be told from its head must not be read until the connection closes).
// Header names are compared without regard to case.
std::string_view HeadFault(const HttpRequest& request, std::string_view version);

}  // namespace service
