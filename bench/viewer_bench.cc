// viewer-bench SUBCOMMAND ARGS...: runs one operation over a file and prints one JSON line.
#include <cstdio>
#include <map>
#include <string>

#include "bench_common.h"

namespace bench {

std::map<std::string, std::pair<std::string, Command>>& Commands() {
  static std::map<std::string, std::pair<std::string, Command>> commands;
  return commands;
}

}  // namespace bench

int main(int argc, char** argv) {
  auto& commands = bench::Commands();
  if (argc >= 2) {
    auto it = commands.find(argv[1]);
    bench::Args args(argv + 2, argv + argc);
    if (it != commands.end()) return bench::TakeSwitches(args) ? it->second.second(args) : 2;
  }
  std::fprintf(stderr, "usage: viewer-bench COMMAND ARGS [--cold] [--huge-pages=auto|on|off]\n");
  for (const auto& [name, entry] : commands) std::fprintf(stderr, "  %s\n", entry.first.c_str());
  return 2;
}
