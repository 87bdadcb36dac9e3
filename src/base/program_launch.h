// Starting another run of the running program itself.
#pragma once

#include <string>
#include <vector>

namespace base {

// Starts this very program again (the executable this process runs, even when its file was
// replaced since) with `args` after its own name. The new process is not waited for and never
// becomes a zombie; it inherits the environment, the current folder and the three standard
// streams, and no other descriptor. False, with `error` set, when it could not be started.
bool StartThisProgram(const std::vector<std::string>& args, std::string* error);

}  // namespace base
