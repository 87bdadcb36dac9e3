// The files vantrel-service serves under /static/ (the images that message items point at).
//
// The folder is listed once at start-up and its files are read into memory; a request names one
// of those files and never reaches the file system, so no request can choose a path.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace service {

struct StaticFile {
  std::string content_type;
  std::string content;
};

class StaticFiles {
 public:
  // Largest file taken; bigger ones are skipped with a line on stderr.
  static constexpr size_t kMaxFileSize = 16u << 20;

  StaticFiles() = default;
  // Reads the regular files directly in `dir` whose names are plain ([A-Za-z0-9._-], not
  // starting with '.'); symbolic links are skipped, whatever they lead to. Returns nullopt with
  // a reason in `error` when the folder cannot be listed.
  static std::optional<StaticFiles> Load(const std::string& dir, std::string* error);

  // The file named `name`, or null.
  const StaticFile* Find(std::string_view name) const;

  // The content type sent for a file name: by its extension, application/octet-stream else.
  static std::string_view ContentTypeOf(std::string_view name);
  static bool IsPlainName(std::string_view name);

 private:
  std::map<std::string, StaticFile, std::less<>> files_;
};

}  // namespace service
