/*
 * Gives out VIEWER_VERSION from the build; compiling fails without it.
 */
#include "app/model/program_version.h"

#ifndef VIEWER_VERSION
#error "VIEWER_VERSION must come from the build (the project version)"
#endif

namespace app {

std::string_view ProgramVersion() { return VIEWER_VERSION; }

}  // namespace app
