// The usage report's data: a compact JSON object describing this installation, and the timing
// log it carries.
#pragma once

#include <string>

namespace online {

struct UsageData {
  std::string ID;         // the installation's identifier (settings)
  std::string DeviceID;   // the device identifier (device_identity.h)
  std::string OS;         // the operating-system name, "Linux"
  std::string OSVersion;  // distribution and kernel
  std::string Version;    // the running program's version
  std::string CPU;        // count and model of the processors
  std::string Log;        // the text of Log.json, or empty
};

// {"ID":"...","DeviceID":"...","OS":"...","OSVersion":"...","Version":"...","CPU":"...",
// "Log":"..."}: every member a JSON string, in this order, no blanks. Bytes that are not UTF-8
// become U+FFFD, so the text is valid JSON whatever the members hold.
std::string UsageDataJson(const UsageData& data);

// Reads the timing log for the report and deletes the file, as one step: the text of the file
// at `log_path` when `logging` is 1 and it could be read, else empty; the file is removed in
// every case (a failure to remove it is not reported). Files over 16 MiB are not read.
std::string TakeTimingLog(const std::string& log_path, int logging);

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64": the distribution's PRETTY_NAME from
// /etc/os-release (or the system name alone when there is none) and the kernel release.
std::string OperatingSystemDescription();
// "8 x Intel(R) Xeon(R) CPU @ 2.20GHz": the processors online and the model of the first.
std::string ProcessorDescription();

}  // namespace online
