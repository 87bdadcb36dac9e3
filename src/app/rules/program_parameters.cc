/*
 * Turns command-line arguments into document names, and into the form that a later launch sends to
 * the running instance. ProgramParameters drops the language options; AbsoluteParameters then
 * keeps URLs trimmed, keeps empty and absolute names as they are, and joins relative names onto
 * the folder.
 */
#include "app/rules/program_parameters.h"

#include "base/url.h"

namespace app {
namespace {

bool IsUrl(const std::string& text) {
  const size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ProgramParameters(const std::vector<std::string>& args) {
  std::vector<std::string> params;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--lang=", 0) == 0) continue;
    if (a == "-l" || a == "--lang") {
      // Skips the code. A trailing option moves i past the end, which ends the loop.
      ++i;  // its code
      continue;
    }
    params.push_back(a);
  }
  return params;
}

std::vector<std::string> AbsoluteParameters(const std::vector<std::string>& params,
                                            const std::string& folder) {
  std::vector<std::string> result;
  result.reserve(params.size());
  for (const std::string& p : params) {
    // An address arrives as the running instance would read it: without the blanks around it.
    if (std::string url = base::TrimUrl(p); IsUrl(url)) {
      result.push_back(std::move(url));
      continue;
    }
    if (p.empty() || p.front() == '/' || folder.empty()) {
      result.push_back(p);
      continue;
    }
    // Folder "/home/a" and "x.json" give "/home/a/x.json"; folder "/" gives "/x.json".
    result.push_back(folder.back() == '/' ? folder + p : folder + "/" + p);
  }
  return result;
}

}  // namespace app
