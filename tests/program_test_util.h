// Driving a real viewer process from a test: shell commands, waiting, and its windows as xdotool
// sees them on the X server. Header-only, shared by the program tests of every layer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test_util {

// Output of a shell command (stdout), trailing newline kept. The command is stopped after a
// minute: an xdotool waiting on a window that never answers (a program stopped or hung) then
// fails the test at its next check, instead of holding it until the test's own time runs out.
inline std::string Run(const std::string& command) {
  std::string quoted = "'";
  for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += '\'';
  std::string out;
  if (FILE* p = popen(("timeout -k 5 60 sh -c " + quoted).c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The non-empty lines of `text`.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline bool WaitFor(const std::function<bool()>& done, int timeout_ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The visible windows of `pid` whose title matches the regular expression `title`.
inline std::vector<std::string> Windows(pid_t pid, const std::string& title) {
  return Lines(Run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                   " --name '" + title + "' 2>/dev/null"));
}

}  // namespace test_util
