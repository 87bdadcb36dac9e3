// The start folder of the open choosers.
#include "app/rules/chooser_folder.h"

#include <glib.h>

namespace app {
namespace {

bool IsFolder(const std::string& path) {
  return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

// The folder holding `path`; "" when it names none (a bare name or the root itself).
std::string HoldingFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos || p.size() <= 1) return {};
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

}  // namespace

std::string ChooserStartFolder(const std::string& last_used, const std::string& document,
                               const std::string& home) {
  if (IsFolder(last_used)) return last_used;
  const std::string holding = HoldingFolder(document);
  if (IsFolder(holding)) return holding;
  return home;
}

}  // namespace app
