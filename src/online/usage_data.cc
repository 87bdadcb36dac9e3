/*
 * Gathers the usage report's data on Linux and turns it into one JSON object. FileValue scans a
 * text file for the first line matching a key, and OperatingSystemDescription and
 * ProcessorDescription combine what it finds with uname and sysconf. TakeTimingLog reads the
 * timing log and then deletes it. UsageDataJson writes the filled struct.
 */
#include "online/usage_data.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "base/file_util.h"
#include "base/json_text.h"

namespace online {
namespace {

// 16 << 20 is 16,777,216 bytes; a longer log is reported as empty.
constexpr size_t kMaxLogSize = 16u << 20;

// The value of `key` in the first line of `path` that reads "key=value" or "key : value" (after
// `separator`), with surrounding blanks and one pair of double quotes taken off.
std::string FileValue(const char* path, std::string_view key, char separator) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    // Searching starts after the key, so in "model name\t: X" the ':' is found at index 11.
    const size_t at = line.find(separator, key.size());
    if (at == std::string::npos) continue;
    // The text between the key and the separator must be blank ("model name\t: ...").
    if (line.find_first_not_of(" \t", key.size()) != at) continue;
    std::string value = line.substr(at + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\r") + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

}  // namespace

std::string UsageDataJson(const UsageData& data) {
  const std::pair<const char*, const std::string*> members[] = {
      {"ID", &data.ID},       {"DeviceID", &data.DeviceID}, {"OS", &data.OS},
      {"OSVersion", &data.OSVersion}, {"Version", &data.Version}, {"CPU", &data.CPU},
      {"Log", &data.Log},
  };
  std::string json = "{";
  for (const auto& [name, value] : members) {
    // Only the opening brace is present before the first member, so every later member gets a
    // leading comma.
    if (json.size() > 1) json += ',';
    base::AppendJsonString(json, name);
    json += ':';
    base::AppendJsonString(json, *value);
  }
  json += '}';
  return json;
}

std::string TakeTimingLog(const std::string& log_path, int logging) {
  std::string log;
  if (logging == 1) {
    const auto size = base::FileSize(log_path);
    // Clearing makes a missing, oversized or unreadable file give an empty log.
    if (!size || *size > kMaxLogSize || !base::ReadFileToString(log_path, &log).ok()) log.clear();
  }
  // Removal happens even when logging is not 1 or reading failed; its result is ignored.
  std::remove(log_path.c_str());
  return log;
}

std::string OperatingSystemDescription() {
  std::string name = FileValue("/etc/os-release", "PRETTY_NAME", '=');
  utsname system{};
  if (uname(&system) != 0) return name;
  // Without PRETTY_NAME the result repeats the system name, e.g. "Linux, Linux 6.1.0".
  if (name.empty()) name = system.sysname;
  return name + ", " + system.sysname + " " + system.release;
}

std::string ProcessorDescription() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  std::string model = FileValue("/proc/cpuinfo", "model name", ':');
  if (model.empty()) model = FileValue("/proc/cpuinfo", "Processor", ':');  // some ARM kernels
  // A failed or zero count becomes 1, so nothing known gives "1 x unknown".
  return std::to_string(count > 0 ? count : 1) + " x " + (model.empty() ? "unknown" : model);
}

}  // namespace online
