// The running program's version text: four dotted numbers fixed by the build (for example
// "0.1.0.1"). It is what the settings report as Version, what the update decision compares and
// what the About window shows.
#pragma once

#include <string_view>

namespace app {

std::string_view ProgramVersion();

}  // namespace app
