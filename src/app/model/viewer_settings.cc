// Loading and saving the settings object; the creation rules for ID and Logging.
#include "app/model/viewer_settings.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <optional>

#include "app/model/program_version.h"
#include "app/model/settings_json.h"
#include "base/file_util.h"
#include "base/replacement_file.h"

namespace app {

namespace {

constexpr const char* kConfigFileName = "Config.json";
constexpr const char* kBrokenSuffix = ".broken";

enum class ReadResult { kRead, kMissing, kFailed };

// Moves `path` to the first free name of "path.broken", "path.broken.2", "path.broken.3", ...
// Never replaces an existing file, so every earlier backup is kept. False when it could not be
// moved (nothing there to move counts as done).
bool MoveAsideNumbered(const std::string& path) {
  for (int number = 1; number < 1000; ++number) {
    const std::string aside =
        path + kBrokenSuffix + (number == 1 ? std::string() : "." + std::to_string(number));
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == ENOENT) return true;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return false;
    // A file system without the no-replace rename: a hard link does not replace either.
    if (link(path.c_str(), aside.c_str()) == 0) return unlink(path.c_str()) == 0;
    if (errno == EEXIST) continue;
    return false;
  }
  return false;
}

ReadResult ReadConfigFile(const std::string& path, std::uint64_t max_size, std::string& text) {
  const std::optional<uint64_t> size = base::FileSize(path);
  if (!size) return base::PathExists(path) ? ReadResult::kFailed : ReadResult::kMissing;
  if (*size > max_size) return ReadResult::kFailed;
  const base::FileStatus status = base::ReadFileToString(path, &text);
  if (status.ok()) return ReadResult::kRead;
  return status.error == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
}

}  // namespace

TVantrelViewerSettings::TVantrelViewerSettings(std::string config_folder,
                                               std::uint64_t max_file_size)
    : config_folder_(std::move(config_folder)), max_file_size_(max_file_size) {
  SetDefaults();
}

void TVantrelViewerSettings::SetDefaults() { SetDefaultsOf(*this); }

void TVantrelViewerSettings::VisitMembers(SettingsVisitor& visitor) {
  visitor.Text("Version", Version);
  visitor.Text("ID", ID);
  visitor.Text("LastSkipVersion", LastSkipVersion);
  visitor.Text("LastSeenID", LastSeenID);
  visitor.Section("Window", Window);
  visitor.Section("View", View);
  visitor.Section("Style", Style);
  visitor.Section("AutoRefresh", AutoRefresh);
  visitor.Section("Recent", Recent);
  visitor.KeptInt("Logging", Logging, 1);
  visitor.Section("UpdateInformation", UpdateInformation);
  visitor.Bool("CheckForUpdate", CheckForUpdate, true);
}

bool TVantrelViewerSettings::Load() {
  SetDefaults();
  file_name_ = config_folder_ + kConfigFileName;
  std::string text;
  bool parsed = false;
  switch (ReadConfigFile(file_name_, max_file_size_, text)) {
    case ReadResult::kRead:
      parsed = ReadSettingsJson(text, *this);
      last_text_ = parsed ? std::move(text) : std::string();
      move_aside_ = !parsed;
      break;
    case ReadResult::kFailed:
      last_text_.clear();
      move_aside_ = true;
      break;
    case ReadResult::kMissing:
      // The text last read stays: a file deleted behind our back is written again only when
      // something changes.
      move_aside_ = false;
      break;
  }
  Version = ProgramVersion();
  return parsed;
}

// The text last read or written is the size to expect: a million recent entries are written
// without growing the text.
std::string TVantrelViewerSettings::ToJson() { return WriteSettingsJson(*this, last_text_.size()); }

bool TVantrelViewerSettings::FitReadableSize(std::string& text) {
  while (text.size() > max_file_size_) {
    const std::vector<std::string>& list = Recent.List();
    if (list.empty()) return false;
    // Each entry takes at least its escaped text, a comma and a line end; the text is made
    // again after each round, so what this leaves out only costs another round.
    const size_t excess = text.size() - max_file_size_;
    size_t drop = 0;
    for (size_t freed = 0; drop < list.size() && freed < excess; ++drop)
      freed += WrittenTextSize(list[drop]) + 2;
    Recent.DropOldest(drop);
    text = ToJson();
  }
  return true;
}

bool TVantrelViewerSettings::Save() {
  if (file_name_.empty()) return false;
  std::string text = ToJson();
  if (text == last_text_) return true;
  auto fail = [this](const std::string& reason) {
    if (OnSaveFailed) OnSaveFailed("cannot save " + file_name_ + ": " + reason);
    return false;
  };
  if (!FitReadableSize(text))
    return fail("the settings would be larger than " + std::to_string(max_file_size_) + " bytes");
  if (move_aside_) {
    // Whatever the user had in a file we could not read is kept for them, beside the earlier
    // backups, never over one of them.
    // A linked Config.json's backup sits beside the file that holds the bytes.
    std::string target;
    const base::FileStatus followed = base::FollowLinks(file_name_, &target);
    if (!followed.ok()) return fail(std::strerror(followed.error));
    if (!MoveAsideNumbered(target)) return fail(std::strerror(errno));
    move_aside_ = false;
  }
  // A linked Config.json (dotfile managers) stays a link: its target gets the new text.
  const base::FileStatus written =
      base::WriteFileAtomically(file_name_, text, 0600, base::LinkPolicy::kWriteThrough);
  if (!written.ok()) return fail(std::strerror(written.error));
  last_text_ = std::move(text);
  return true;
}

std::string NewInstallationID() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(64);
  for (const unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

void TVantrelViewerSettings::ApplyWindowCreationRules() {
  // A Logging of 0 stays 0: turning it into 1 here would write the user's opt-out back as 1
  // with the next save.
  if (ID.empty()) ID = NewInstallationID();
}

}  // namespace app
