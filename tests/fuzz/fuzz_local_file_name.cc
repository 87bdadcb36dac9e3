// The local name of a download on any URL text (typed, pasted or from the recent list): always
// one file directly inside the download folder, ending in ".json", short enough for a file name
// with the ".part" suffix of the download.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/url.h"
#include "online/local_file_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const std::string folder = "/downloads/";
  const std::string path = online::LocalFileName(url, folder);
  if (path.compare(0, folder.size(), folder) != 0) __builtin_trap();
  const std::string name = path.substr(folder.size());
  if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) __builtin_trap();
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) __builtin_trap();
  if (name.size() + 20 > 255) __builtin_trap();
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) __builtin_trap();
  }
  // The parser's answers agree with each other.
  const auto parts = base::ParseUrl(url);
  if (parts.has_value() != !base::HostOfURL(url).empty()) __builtin_trap();
  if (base::IsValidURL(url) && !parts) __builtin_trap();
  return 0;
}
