// The per-user configuration folder: $XDG_CONFIG_HOME when it is set to an absolute path, else
// $HOME/.config (the password database's home folder when HOME is unset or empty), then the
// vendor folder "Vantrel" and the application folder "Viewer". It holds Config.json, .uc and
// Log.json.
#pragma once

#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view kVendorName = "Vantrel";
inline constexpr std::string_view kApplicationName = "Viewer";

// The folder's path, always ending in '/'. Reads the environment; any thread.
std::string ConfigurationFolder();
// The same vendor and application folders under $XDG_DATA_HOME (else $HOME/.local/share), for
// what must not travel with the configuration (the key of ".uc").
std::string DataFolder();
// ... and under $XDG_CACHE_HOME (else $HOME/.cache), for files the program can make again
// (downloaded documents).
std::string CacheFolder();

// Creates `folder` and every missing parent, each new one with mode 0700 (less what the umask
// takes); folders that exist already are left as they are. Returns true when `folder` is a
// directory afterwards.
bool CreateConfigurationFolder(const std::string& folder);

}  // namespace app
