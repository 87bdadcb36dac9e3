#include "base/url.h"

#include <arpa/inet.h>

#include <cctype>

namespace base {
namespace {

// The UTF-8 of the blanks, separators and invisible marks that editors, web pages and chat
// programs put around a copied address. Complete sequences only: a byte of one never starts
// another, so matching one at either end never cuts a character of the address.
constexpr std::string_view kUnicodeBlanks[] = {
    "\xC2\x85",      // next line
    "\xC2\xA0",      // no-break space
    "\xE1\x9A\x80",  // Ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A",  // en quad to hair space
    "\xE2\x80\x8B",  // zero-width space
    "\xE2\x80\xA8",  // line separator
    "\xE2\x80\xA9",  // paragraph separator
    "\xE2\x80\xAF",  // narrow no-break space
    "\xE2\x81\x9F",  // medium mathematical space
    "\xE3\x80\x80",  // ideographic space
    "\xEF\xBB\xBF",  // byte-order mark (zero-width no-break space)
};

// The length of the blank that `text` starts with (or, with `at_end`, ends with); 0 for none.
size_t BlankAt(std::string_view text, bool at_end) {
  if (text.empty()) return 0;
  if (static_cast<unsigned char>(at_end ? text.back() : text.front()) <= 32) return 1;
  for (std::string_view blank : kUnicodeBlanks) {
    if (at_end ? text.ends_with(blank) : text.starts_with(blank)) return blank.size();
  }
  return 0;
}

}  // namespace

std::string TrimUrl(std::string_view url) {
  while (size_t n = BlankAt(url, false)) url.remove_prefix(n);
  while (size_t n = BlankAt(url, true)) url.remove_suffix(n);
  return std::string(url);
}

std::optional<UrlParts> ParseUrl(std::string_view url) {
  const std::string text = TrimUrl(url);
  std::string_view rest(text);
  UrlParts parts;
  size_t run = 0;
  while (run < rest.size() &&
         (std::isalnum(static_cast<unsigned char>(rest[run])) || rest[run] == '+' ||
          rest[run] == '-' || rest[run] == '.'))
    ++run;
  if (run > 0 && rest.substr(run, 3) == "://") {
    parts.scheme = std::string(rest.substr(0, run));
    rest.remove_prefix(run + 3);
  }
  const size_t slash = rest.find('/');
  const size_t at = rest.find('@');
  if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash))
    rest.remove_prefix(at + 1);
  // An IPv6 literal keeps its brackets, which hold colons of its own.
  size_t host_end = rest.find_first_of("/:");
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close != std::string_view::npos && close < rest.find('/'))
      host_end = rest.find_first_of("/:", close);
  }
  parts.host = std::string(rest.substr(0, host_end));
  if (host_end != std::string_view::npos) {
    rest.remove_prefix(host_end);
    if (rest.front() == ':') {
      const size_t port_end = rest.find('/');
      parts.port = std::string(rest.substr(1, port_end == std::string_view::npos ? rest.npos : port_end - 1));
      rest.remove_prefix(port_end == std::string_view::npos ? rest.size() : port_end);
    }
    if (!rest.empty()) {
      parts.has_path = true;
      parts.path = std::string(rest.substr(1));
    }
  }
  if (parts.host.empty()) return std::nullopt;
  return parts;
}

std::string HostOfURL(std::string_view url) {
  auto parts = ParseUrl(url);
  return parts ? parts->host : std::string();
}

bool IsValidURL(std::string_view url) {
  auto parts = ParseUrl(url);
  return parts && (parts->scheme == "http" || parts->scheme == "https");
}

bool IsLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace base
