/*
 * Turns the first line of the machine id file into a hex HMAC keyed with the application
 * identifier; empty when any step fails.
 */
#include "online/device_identity.h"

#include "base/crypto.h"
#include "base/file_util.h"

namespace online {

std::string DeviceIdentifier(const std::string& machine_id_file) {
  std::string machine_id;
  if (!base::ReadFileToString(machine_id_file, &machine_id).ok()) return {};
  // Without a newline, find gives npos and the whole text is kept.
  machine_id = machine_id.substr(0, machine_id.find('\n'));
  if (machine_id.empty()) return {};
  const auto digest = base::HmacSha256(kApplicationID, machine_id);
  return digest ? base::HexEncode(*digest) : std::string();
}

}  // namespace online
