#include "app/model/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/file_util.h"

namespace app {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return "/";
}

void AppendComponent(std::string& path, std::string_view component) {
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
}

// The program's folder under the XDG base folder named by `variable`, else under `fallback`
// in the home folder.
std::string ProgramFolder(const char* variable, std::string_view fallback) {
  std::string folder;
  // A relative XDG variable would name a different folder for every working directory;
  // the XDG rules say to ignore it.
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    folder = HomeFolder();
    AppendComponent(folder, fallback);
  }
  AppendComponent(folder, kVendorName);
  AppendComponent(folder, kApplicationName);
  folder += '/';
  return folder;
}

}  // namespace

std::string ConfigurationFolder() { return ProgramFolder("XDG_CONFIG_HOME", ".config"); }
std::string DataFolder() { return ProgramFolder("XDG_DATA_HOME", ".local/share"); }
std::string CacheFolder() { return ProgramFolder("XDG_CACHE_HOME", ".cache"); }

bool CreateConfigurationFolder(const std::string& folder) {
  return base::CreateDirectories(folder, 0700).ok() && base::IsDirectory(folder);
}

}  // namespace app
