// The URL-encoded form bodies of the web-service requests.
#pragma once

#include <string>
#include <vector>

namespace online {

// "name=value&name=value" for the pairs at the same positions of the two lists, in their order.
// A pair whose value is empty is left out (its name too). Names are copied unchanged; values are
// taken as bytes up to the first NUL: A-Z a-z 0-9 - . _ are copied, a blank becomes '+', every
// other byte %XX with upper-case digits. Lists of different lengths give the empty body.
std::string EncodeFormBody(const std::vector<std::string>& names,
                           const std::vector<std::string>& values);

}  // namespace online
