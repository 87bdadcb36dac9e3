// What the command line names, and the two handlers that open it: OpenCommandLine in the first
// instance at start-up, ReceiveParams in the running instance when a later launch hands its
// parameters over (one_instance.h). Both open documents only through TMainForm::OpenFiles, and
// only when the first parameter names an existing file or folder; anything else, a URL included,
// is ignored without a message.
//
// They stand alone rather than on the web-service wrapper, which lives in the online layer that
// the shell does not include. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace app {

// At start-up: opens `params` in the first main window when the first one names an existing file
// or folder.
void OpenCommandLine(const std::vector<std::string>& params);

// A hand-over: when the first parameter names an existing file or folder, saves the settings (as
// File > New Window does, so the new window's re-read of Config.json loses nothing), creates a
// main window, places it 24 pixels (scaled) right of and below the newest one and opens all of
// `params` there.
void ReceiveParams(const std::vector<std::string>& params);

}  // namespace app
