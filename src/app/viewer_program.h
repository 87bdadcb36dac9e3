// The viewer's main program: the fixed order in which the process sets itself up, opens its first
// window and the documents named on its command line, runs the event loop, and takes itself down.
//
// Start-up steps (each finishes before the next begins; a terminate request, however early, is
// honoured at every step after the application object exists):
//   1  module initialisation: the toolkit's own language (from -l / --lang / --lang=CODE, else
//      the environment), the program's UI texts in English, the JSON classes in the registry
//   2  single-instance set-up: the channel object and the parameters that name documents
//   3  the per-user configuration folder (mode 0700), which also receives Log.json
//   4  application title and icon, the application object; the channel is taken, or a later
//      launch hands its parameters to the running instance and ends (see one_instance.h); from
//      here on SIGTERM asks for the end as a terminate does
//   5  the settings (defaults, not read yet), the hidden main form, activation tracking
//   6  hand-overs open in new windows; the web-service wrapper (see online_services.h)
//   7  a terminated application stops here
//   8  the window list (one registry for the whole process, see window_list.h)
//   9  the first main window: created (it reads Config.json) and shown
//  10  the start-up requests to the web service: update check, in-app messages, usage report
//  11  the documents named on the command line, opened together in the first window when the
//      first parameter names an existing file or folder (command_line.h)
//  12  the application title again, then the event loop until the application terminates
//  13  clean-up, also after an exception: the channel given up (names it took and did not open
//      go to a new run of the program), the shutting-down state (late hand-overs of worker
//      threads become no-ops), every window destroyed (its worker threads asked to stop), then
//      the process-wide objects freed; an exception is passed on afterwards
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// Runs the program; returns its exit status.
int RunViewerProgram(int argc, char** argv);

// The language the toolkit's own texts follow when the command line names one: "-l CODE",
// "--lang CODE" or "--lang=CODE"; nullopt otherwise (the environment decides).
std::optional<std::string> LanguageOption(const std::vector<std::string>& args);

// The documents that step 11 opens: all of `args` when the first one names an existing file or
// folder (relative names against the current folder, symbolic links followed), else none.
std::vector<std::string> CommandLineDocuments(const std::vector<std::string>& args);

}  // namespace app
