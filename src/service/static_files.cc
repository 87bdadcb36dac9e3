#include "service/static_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "base/file_util.h"

namespace service {

bool StaticFiles::IsPlainName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

std::string_view StaticFiles::ContentTypeOf(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".png", "image/png"},   {".jpg", "image/jpeg"},         {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},   {".svg", "image/svg+xml"},      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"}, {".html", "text/html; charset=utf-8"},
  };
  for (const auto& [extension, type] : kTypes)
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  return "application/octet-stream";
}

std::optional<StaticFiles> StaticFiles::Load(const std::string& dir, std::string* error) {
  DIR* listing = opendir(dir.c_str());
  if (!listing) {
    *error = "cannot list the static folder " + dir;
    return std::nullopt;
  }
  StaticFiles files;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsPlainName(name)) continue;
    const std::string path = dir + "/" + name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (static_cast<size_t>(info.st_size) > kMaxFileSize) {
      std::fprintf(stderr, "vantrel-service: %s is too large to serve\n", path.c_str());
      continue;
    }
    std::string content;
    if (!base::ReadFileToString(path, &content).ok()) continue;
    files.files_.emplace(name, StaticFile{std::string(ContentTypeOf(name)), std::move(content)});
  }
  closedir(listing);
  return files;
}

const StaticFile* StaticFiles::Find(std::string_view name) const {
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace service
