// The identifiers the program gives the web service.
#pragma once

#include <string>

namespace online {

// The application identifier: one fixed identifier of our own, the same in every installation.
inline constexpr char kApplicationID[] = "87ed2334-33ed-463b-8296-6ad9fb3615fb";

// The device identifier: HMAC-SHA256 of the machine id (the first line of `machine_id_file`),
// keyed with kApplicationID, as 64 lower-case hexadecimal digits. The machine id itself never
// leaves the machine, and the identifier means nothing to any other application. Empty when
// the file is missing or empty (some containers), so that no shared value stands for every
// such machine.
std::string DeviceIdentifier(const std::string& machine_id_file = "/etc/machine-id");

}  // namespace online
