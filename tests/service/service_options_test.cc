// The service's command line.
#include "service/service_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

// Each case gives the arguments and whether parsing must succeed. On success it also gives the
// host and port expected.
TEST(ServiceOptionsTest, CommandLineTable) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string host;
    int port;
  };
  // with() appends both file options after the case's own arguments. The last three cases skip it:
  // they show that --data, --reports and --listen are each required.
  const std::vector<std::string> files = {"--data", "d.json", "--reports", "r.jsonl"};
  auto with = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), files.begin(), files.end());
    return extra;
  };
  // Traced from the table: the port range is 0 through 65535, so 65536, -1 and 80x are refused.
  // IPv6 hosts need brackets, which are stripped, so "[::1]:443" gives "::1" while "::1:80" fails.
  // An empty host, a repeated --listen and an unknown option are refused. A host off the loopback
  // needs both --cert and --key, and --cert alone fails even on the loopback.
  const std::vector<Case> cases = {
      {with({"--listen", "127.0.0.1:8080"}), true, "127.0.0.1", 8080},
      {with({"--listen", "127.0.0.1:0"}), true, "127.0.0.1", 0},
      {with({"--listen", "localhost:9"}), true, "localhost", 9},
      {with({"--listen", "[::1]:443"}), true, "::1", 443},
      {with({"--listen", "127.4.5.6:1", "--static", "img", "--requests", "q"}), true, "127.4.5.6", 1},
      // Plain HTTP leaves the loopback only with a certificate.
      {with({"--listen", "0.0.0.0:8080"}), false, "", 0},
      {with({"--listen", "192.168.1.2:8080"}), false, "", 0},
      {with({"--listen", "[::]:8080"}), false, "", 0},
      {with({"--listen", "0.0.0.0:8443", "--cert", "c.pem", "--key", "k.pem"}), true, "0.0.0.0", 8443},
      {with({"--listen", "127.0.0.1:8443", "--cert", "c.pem"}), false, "", 0},
      // Malformed.
      {with({"--listen", "127.0.0.1"}), false, "", 0},
      {with({"--listen", "127.0.0.1:65536"}), false, "", 0},
      {with({"--listen", "127.0.0.1:-1"}), false, "", 0},
      {with({"--listen", "127.0.0.1:80x"}), false, "", 0},
      {with({"--listen", ":80"}), false, "", 0},
      {with({"--listen", "::1:80"}), false, "", 0},
      {with({"--listen", "127.0.0.1:1", "--listen", "127.0.0.1:2"}), false, "", 0},
      {with({"--listen", "127.0.0.1:1", "--verbose", "x"}), false, "", 0},
      {with({"--listen"}), false, "", 0},
      {{"--listen", "127.0.0.1:1", "--data", "d.json"}, false, "", 0},
      {{"--listen", "127.0.0.1:1", "--reports", "r"}, false, "", 0},
      {files, false, "", 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = ParseServiceOptions(c.args, &error);
    std::string line;
    // The arguments are joined with spaces so a failure names the whole command line.
    for (const auto& a : c.args) line += a + " ";
    ASSERT_EQ(options.has_value(), c.ok) << line << error;
    // A refusal only has to carry some message; its wording is not checked here.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(options->host, c.host) << line;
    EXPECT_EQ(options->port, c.port) << line;
    // On success, both file paths supplied by with() must come through unchanged.
    EXPECT_EQ(options->data_file, "d.json");
    EXPECT_EQ(options->reports_file, "r.jsonl");
  }
}

}  // namespace
}  // namespace service
