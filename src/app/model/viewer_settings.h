// The viewer's settings object and its file Config.json.
//
// One TVantrelViewerSettings lives for the whole process (created with its defaults at start-up,
// before any file is read). Every main window re-reads it with Load when it is created and when
// it is shown, and the shell writes it back with Save at fixed moments; Save writes only when
// the text differs from the text last read or written, so repeated saves cost one comparison.
// The core and the watcher never see this object: the shell hands them the values they need.
//
// Main thread only. Not copyable: the process has one settings object, and a copy would keep
// its own idea of what the file last held.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/model/settings_sections.h"

namespace app {

// The largest Config.json read or written: a settings file is a few kilobytes, and anything past
// this size is not one of ours.
inline constexpr std::uint64_t kMaxConfigSize = 16 << 20;

class TVantrelViewerSettings final : public SettingsObject {
 public:
  // `config_folder` is the per-user configuration folder (see config_folder.h), ending in '/';
  // Config.json lives in it. The object starts with its defaults and reads nothing yet. Load
  // reads no file larger than `max_file_size`, and Save writes none.
  explicit TVantrelViewerSettings(std::string config_folder,
                                  std::uint64_t max_file_size = kMaxConfigSize);
  TVantrelViewerSettings(const TVantrelViewerSettings&) = delete;
  TVantrelViewerSettings& operator=(const TVantrelViewerSettings&) = delete;

  // Members, in written order. The four root texts have no defaults: they keep what they hold
  // until the file or the program sets them.
  std::string Version;          // the running program's version, set by every Load
  std::string ID;               // this installation's identifier, see ApplyWindowCreationRules
  std::string LastSkipVersion;  // version of the last update message the user skipped
  std::string LastSeenID;       // identifier of the last in-app message the user skipped
  TVantrelViewerWindowSettings Window;
  TVantrelViewerViewSettings View;
  TVantrelViewerStyleSettings Style;
  TVantrelViewerAutoRefreshSettings AutoRefresh;
  TVantrelViewerRecentSettings Recent;
  // 1: the timing log is written and sent; any other value, a value of another JSON type kept as
  // written included: neither.
  KeptIntValue Logging;
  TVantrelUpdateInformation UpdateInformation;
  bool CheckForUpdate = false;  // check for an update at start-up

  // Defaults of Window, View, Style, AutoRefresh and Recent, Logging 1, CheckForUpdate true.
  // UpdateInformation, the four root texts and Window.WindowState are left alone.
  void SetDefaults();

  // Starts from the defaults and reads Config.json over them. Returns true when the file
  // existed and was read whole; false when it is missing (defaults only), unreadable or broken
  // (defaults plus the members read before the fault). Version becomes ProgramVersion() in
  // every case. A broken or unreadable file is kept: the next Save that writes first moves it
  // aside to "Config.json.broken" instead of overwriting it.
  bool Load();

  // Writes Config.json (atomically, mode 0600) unless its text equals the text last read or
  // written. Returns true when the file holds the current text afterwards (written now or
  // already); false before the first Load (no file name yet) or when the write failed, in
  // which case the next Save tries again. The configuration folder must exist.
  //
  // The text is never larger than Load reads (the maximum file size): a list that writing makes
  // larger (one entry per line, escapes) loses its oldest recent entries, in memory too, until
  // the text fits; when it does not fit even without them, nothing is written and the save
  // fails. So a file this object wrote always loads again, and never resets every setting.
  bool Save();

  // Told the file name and the system's reason each time a Save fails to write (not before the
  // first Load). The shell reports it; this object never prints.
  std::function<void(const std::string& message)> OnSaveFailed;

  // The rule each main window applies right after its Load at creation: an empty ID becomes
  // 64 lower-case hexadecimal digits from 32 bytes of the system's cryptographic random source
  // (left empty, to be tried again by the next window, if that source fails). Logging is left
  // as stored: a 0 or 2 (no timing log kept or sent) is never turned into 1.
  void ApplyWindowCreationRules();

  // The full name of Config.json; empty before the first Load.
  const std::string& FileName() const { return file_name_; }
  // The text Save would write now.
  std::string ToJson();

  void VisitMembers(SettingsVisitor& visitor) override;

 private:
  // Drops the oldest recent entries until `text`, rewritten, fits the maximum file size; false
  // when it does not fit without any.
  bool FitReadableSize(std::string& text);

  const std::string config_folder_;
  const std::uint64_t max_file_size_;
  std::string file_name_;
  std::string last_text_;     // text last read or written; empty when the last read failed
  bool move_aside_ = false;   // the file on disk is broken and has not been replaced yet
};

// 64 lower-case hexadecimal digits from 32 random bytes; empty when no random bytes could be had.
std::string NewInstallationID();

}  // namespace app
