#include "base/url.h"

#include <arpa/inet.h>

#include <cctype>

namespace base {

std::string TrimUrl(std::string_view url) {
  size_t begin = 0, end = url.size();
  while (begin < end && static_cast<unsigned char>(url[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(url[end - 1]) <= 32) --end;
  return std::string(url.substr(begin, end - begin));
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
