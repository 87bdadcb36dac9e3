/*
 * Turns the command-line arguments into ServiceOptions. ParseServiceOptions reads the arguments as
 * name/value pairs. It sends --listen through ParseListen and every other known option through a
 * table of pointers into the options being built. After the loop it checks the required options
 * and which ones must go together. The first problem ends parsing, with its reason in `error`.
 */
#include "service/service_options.h"

#include <charconv>
#include <map>

#include "base/url.h"

namespace service {
namespace {

bool ParseListen(std::string_view text, ServiceOptions& options) {
  std::string_view host;
  std::string_view port;
  // A bracketed host ends at the first ']', which must be followed directly by ':'. "[::1]:8080"
  // gives host "::1" and port "8080", while "[::1]" and "[::1]8080" are refused.
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // The split is at the last colon, so "example:80" gives host "example". "a:b:80" leaves a
    // colon in the host and is refused just below.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // An unbracketed IPv6 address would be ambiguous.
    if (host.find(':') != std::string_view::npos) return false;
  }
  if (host.empty() || port.empty()) return false;
  int value = -1;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars must consume the whole port, so "80x" and "+80" fail. Port 0 is accepted.
  if (ec != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535)
    return false;
  options.host = std::string(host);
  options.port = value;
  return true;
}

}  // namespace

std::string_view ServiceUsage() {
  return "usage: vantrel-service --listen HOST:PORT --data FILE --reports FILE [--static DIR]\n"
         "                       [--cert FILE --key FILE] [--requests FILE]\n";
}

std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& args,
                                                  std::string* error) {
  ServiceOptions options;
  const std::map<std::string_view, std::string*> values = {
      {"--data", &options.data_file},     {"--reports", &options.reports_file},
      {"--static", &options.static_dir},  {"--cert", &options.cert_file},
      {"--key", &options.key_file},       {"--requests", &options.requests_file},
  };
  auto fail = [&](std::string reason) -> std::optional<ServiceOptions> {
    *error = std::move(reason);
    return std::nullopt;
  };
  bool listen_seen = false;
  std::map<std::string_view, bool> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name != "--listen" && !values.count(name)) return fail("unknown option " + name);
    // An empty value counts as missing. The next argument is taken as the value even when it
    // starts with "--".
    if (i + 1 >= args.size() || args[i + 1].empty()) return fail(name + " needs a value");
    // The keys are views into `args`, which outlives the loop.
    if (seen[name]) return fail(name + " is given twice");
    seen[name] = true;
    const std::string& value = args[++i];
    if (name == "--listen") {
      if (!ParseListen(value, options)) return fail("--listen wants HOST:PORT, not " + value);
      listen_seen = true;
    } else {
      *values.at(name) = value;
    }
  }
  if (!listen_seen) return fail("--listen is missing");
  if (options.data_file.empty()) return fail("--data is missing");
  if (options.reports_file.empty()) return fail("--reports is missing");
  if (options.cert_file.empty() != options.key_file.empty())
    return fail("--cert and --key go together");
  // `options.host` is set here, because reaching this line needs --listen to have been parsed.
  if (options.cert_file.empty() && !base::IsLoopbackHost(options.host))
    return fail("plain HTTP is only served on a loopback address; give --cert and --key");
  return options;
}

}  // namespace service
