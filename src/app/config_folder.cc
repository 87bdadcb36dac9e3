/*
 * Builds the per-user configuration folder path: an absolute XDG_CONFIG_HOME, else the home folder
 * plus ".config", then the vendor and application names, ending in '/'. CreateConfigurationFolder
 * makes that path with owner-only permissions.
 */
#include "app/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/file_util.h"

namespace app {

namespace {

// HOME wins when set and non-empty, then the user's password entry, then "/".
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
  // A separator is added only when missing, so "/" plus ".config" gives "/.config".
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
}

}  // namespace

std::string ConfigurationFolder() {
  std::string folder;
  // A relative XDG_CONFIG_HOME would name a different folder for every working directory;
  // the XDG rules say to ignore it.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    folder = HomeFolder();
    AppendComponent(folder, ".config");
  }
  AppendComponent(folder, kVendorName);
  AppendComponent(folder, kApplicationName);
  folder += '/';
  return folder;
}

bool CreateConfigurationFolder(const std::string& folder) {
  // True only when creation reports success and the path is a folder afterwards.
  return base::CreateDirectories(folder, 0700).ok() && base::IsDirectory(folder);
}

}  // namespace app
