// The command line of vantrel-service:
//   vantrel-service --listen HOST:PORT --data FILE --reports FILE [--static DIR]
//                   [--cert FILE --key FILE] [--requests FILE]
// HOST may be a name, an IPv4 address or a bracketed IPv6 address ("[::1]:8080"); PORT 0 takes
// any free port (the service prints the one it got). Without a certificate the service speaks
// plain HTTP, which it allows only on a loopback address, so that usage reports never cross a
// network in clear.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

struct ServiceOptions {
  std::string host;
  int port = 0;
  std::string data_file;      // the answers to "update" and "message"
  std::string reports_file;   // every "event2" report, one JSON line each
  std::string static_dir;     // files served under /static/; empty: none
  std::string cert_file;      // TLS certificate chain (PEM); empty: plain HTTP
  std::string key_file;       // its private key (PEM)
  std::string requests_file;  // every request received, one JSON line each; empty: none
};

// Parses the arguments after the program name. Returns nullopt and a one-line reason in `error`
// when an option is unknown, repeated or lacks its value, a required one is missing, the
// address does not parse, only one of --cert and --key is given, or plain HTTP is asked for on
// an address that is not loopback.
std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& args,
                                                  std::string* error);

// The usage text printed for a bad command line.
std::string_view ServiceUsage();

}  // namespace service
