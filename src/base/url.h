// Reading http and https addresses the way the program has always read them: a small, lenient
// parser (scheme, user information, host, port, path) used to validate addresses typed or pasted
// by the user, to key stored credentials by host and to name downloaded files. The HTTP client
// parses the address again with libcurl before sending anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

struct UrlParts {
  std::string scheme;  // as written (letter case kept); empty when the text has no "://"
  std::string host;    // never empty
  std::string port;    // as written; empty when none
  std::string path;    // path and query after the "/" that ends host and port, without that "/"
  bool has_path = false;  // a "/" followed host and port
};

// `url` without what a copied line brings around an address: bytes of value 32 or less, and the
// UTF-8 of the Unicode blanks (U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000), the zero-width space U+200B and the byte-order mark U+FEFF, in any mix at
// both ends. Every caller that tells whether a text is an address trims it with this first.
std::string TrimUrl(std::string_view url);

// Parses the trimmed `url`: the scheme is the leading run of letters, digits, "+", "-" and "."
// followed by "://"; an "@" before the first "/" ends a user-information part, which is skipped;
// the host runs up to "/", ":" or the end (an IPv6 literal in brackets, brackets included, up
// to its "]"), the port from ":" up to "/". Fails when the host is empty.
std::optional<UrlParts> ParseUrl(std::string_view url);

// The host of `url` as ParseUrl gives it; empty when it does not parse.
std::string HostOfURL(std::string_view url);

// True when the trimmed `url` parses with a host and its scheme is exactly "http" or "https".
bool IsValidURL(std::string_view url);

// True for a host that names this machine's loopback interface: "localhost", any 127.x.y.z and
// ::1 (with or without brackets). Only these may be reached over plain HTTP by the web-service
// client, and served over plain HTTP by vantrel-service.
bool IsLoopbackHost(std::string_view host);

}  // namespace base
