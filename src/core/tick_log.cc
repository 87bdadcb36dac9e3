// Timers are few (one per running operation and window), so a vector searched linearly serves.
// The log is kept as finished JSON text: appending a record replaces the closing ']' by ',' and
// adds the record and a new ']', so the text is a complete array after every call and saving it
// is a plain write.
//
// Log.json is sent to a web service, so it must be valid JSON whatever ends up in a record: every
// string is escaped, and bytes that are not valid UTF-8 (a file name in a message, say) become
// U+FFFD instead of making the whole file unreadable.
#include "core/tick_log.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "base/clock.h"
#include "base/json_text.h"

namespace core {
namespace {

struct Timer {
  const void* owner;
  std::string name;
  int64_t start;
};

struct TickState {
  std::mutex mutex;
  // Guarded by mutex.
  std::vector<Timer> timers;
  std::string log;
  std::string folder;
};

TickState& State() {
  static TickState* state = new TickState;  // never destroyed: usable until the process ends
  return *state;
}

std::vector<Timer>::iterator FindTimer(TickState& state, std::string_view name, const void* owner) {
  for (auto it = state.timers.begin(); it != state.timers.end(); ++it) {
    if (it->owner == owner && it->name == name) return it;
  }
  return state.timers.end();
}

// Stops the timer under the caller's lock: elapsed ticks or -1. The clock is read before the
// search, so the time spent searching is not counted.
int64_t StopLocked(TickState& state, std::string_view name, const void* owner) {
  const int64_t now = GetTick();
  auto it = FindTimer(state, name, owner);
  if (it == state.timers.end()) return -1;
  const int64_t elapsed = now - it->start;
  state.timers.erase(it);
  return elapsed;
}

}  // namespace

int64_t GetTick() { return base::NowMs() * 100; }

int64_t StartTick(std::string_view name, const void* owner) {
  TickState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const int64_t now = GetTick();
  auto it = FindTimer(state, name, owner);
  if (it != state.timers.end()) {
    it->start = now;
  } else {
    state.timers.push_back(Timer{owner, std::string(name), now});
  }
  return now;
}

int64_t StopTick(std::string_view name, const void* owner) {
  TickState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return StopLocked(state, name, owner);
}

int64_t LogTick(std::string_view name, const std::vector<TickPair>& pairs, const void* owner) {
  TickState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const int64_t elapsed = StopLocked(state, name, owner);
  if (elapsed == -1) return -1;

  std::string record = "{\"Task\":";
  base::AppendJsonString(record, name);
  record += ",\"Time\":";
  // nearbyint rounds halves to even in the default rounding mode.
  record += std::to_string(static_cast<int64_t>(std::nearbyint(static_cast<double>(elapsed) / 100.0)));
  for (const TickPair& pair : pairs) {
    record += ',';
    base::AppendJsonString(record, pair.name);
    record += ':';
    if (const int64_t* number = std::get_if<int64_t>(&pair.value)) {
      record += std::to_string(*number);
    } else if (const bool* flag = std::get_if<bool>(&pair.value)) {
      record += *flag ? "true" : "false";
    } else {
      base::AppendJsonString(record, std::get<std::string>(pair.value));
    }
  }
  record += '}';

  if (state.log.empty()) {
    state.log = "[";
  } else {
    state.log.back() = ',';  // the closing ']'
  }
  state.log += record;
  state.log += ']';
  return elapsed;
}

void DropTicks(const void* owner) {
  TickState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::erase_if(state.timers, [owner](const Timer& timer) { return timer.owner == owner; });
}

std::string FormatTick(int64_t ticks) {
  // Ticks are hundredths of a millisecond, so two decimals are all there ever are; integer
  // arithmetic keeps 0.1 + 0.2 style artefacts out of the text.
  std::string text;
  uint64_t magnitude = ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
  if (ticks < 0) text += '-';
  text += std::to_string(magnitude / 100);
  const unsigned hundredths = static_cast<unsigned>(magnitude % 100);
  if (hundredths != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  text += "ms";
  return text;
}

void SetTickLogFolder(const std::string& folder) {
  TickState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.folder = folder;
}

std::string TickLogPath() {
  TickState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.folder.empty()) return "";
  std::string path = state.folder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + "Log.json";
}

std::string TickLogText() {
  TickState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.log;
}

base::FileStatus SaveTickLog(bool save_to_file, bool keep) {
  std::string path = save_to_file ? TickLogPath() : std::string();
  std::string text;
  {
    TickState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.log.empty()) return {};
    if (keep) {
      text = state.log;
    } else {
      text = std::move(state.log);
      state.log.clear();
    }
  }
  // The write (with its flush to disk) runs outside the lock so that timers stay cheap meanwhile.
  if (!save_to_file || path.empty()) return {};
  return base::WriteFileAtomically(path, text, 0600);
}

std::string_view EnumName(TVFormat value) {
  switch (value) {
    case TVFormat::vfNone: return "None";
    case TVFormat::vfUnknown: return "Unknown";
    case TVFormat::vfJSON: return "JSON";
    case TVFormat::vfXML: return "XML";
    case TVFormat::vfCSV: return "CSV";
  }
  return "";
}

std::string_view EnumName(TVTextFormat value) {
  switch (value) {
    case TVTextFormat::vtfSimple: return "Simple";
    case TVTextFormat::vtfMinified: return "Minified";
    case TVTextFormat::vtfFormatted: return "Formatted";
  }
  return "";
}

std::string_view EnumName(TVFileKind value) {
  switch (value) {
    case TVFileKind::vfkFile: return "File";
    case TVFileKind::vfkClipboard: return "Clipboard";
    case TVFileKind::vfkDirectory: return "Directory";
  }
  return "";
}

std::string_view EnumName(TVViewErrorType value) {
  switch (value) {
    case TVViewErrorType::vveNone: return "None";
    case TVViewErrorType::vveFileNotValid: return "FileNotValid";
    case TVViewErrorType::vvePasteFromClipboard: return "PasteFromClipboard";
    case TVViewErrorType::vveFilesReadError: return "FilesReadError";
    case TVViewErrorType::vveNoFilesError: return "NoFilesError";
    case TVViewErrorType::vveCopyToClipBoard: return "CopyToClipBoard";
    case TVViewErrorType::vveExportToFile: return "ExportToFile";
  }
  return "";
}

std::string_view EnumName(TVViewMode value) {
  switch (value) {
    case TVViewMode::vvmSimple: return "Simple";
    case TVViewMode::vvmSimpleColored: return "SimpleColored";
    case TVViewMode::vvmNameValue: return "NameValue";
  }
  return "";
}

std::string FinderOptionsName(TVStringFinderOptions options) {
  static constexpr std::pair<TVStringFinderOptions, std::string_view> kNames[] = {
      {vsfoCaseSensitive, "CaseSensitive"},
      {vsfoRegex, "Regex"},
      {vsfoWholeWord, "WholeWord"},
      {vsfoPath, "Path"},
  };
  std::string text;
  for (const auto& [bit, name] : kNames) {
    if (!(options & bit)) continue;
    if (!text.empty()) text += ',';
    text += name;
  }
  return text;
}

}  // namespace core
