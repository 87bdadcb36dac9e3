// The web addresses of the Help menu and the one way the program opens an address in the user's
// web browser.
//
// Each address is a UI text (a translation may point to a page in its own language); the
// embedded English texts and the built-in defaults lie under the reserved domain vantrel.example
// until the program has a site of its own.
//
// Main thread (spawning a process is safe from any thread, but the callers are menu commands).
#pragma once

#include <string>
#include <string_view>

namespace app {

enum class HelpLink { kReleaseNotes, kContactSupport, kX, kLegal };

// The address of a Help menu link: its UI text (MainMenuHelp...MiURLStr) through TextOr, with
// the built-in address as the default.
std::string HelpLinkURL(HelpLink link);

// A "mailto:" address (scheme in any case) with something after the colon and no blank or
// control byte.
bool IsMailtoUrl(std::string_view text);

// Opens `url` in the user's web browser (or mail program) by starting `launcher` (searched in
// PATH) with the address as its one argument, without a shell and without waiting for it. Only
// http and https addresses (see IsHttpUrl) and mailto addresses (IsMailtoUrl) are opened; returns
// false for any other text or when the launcher could not be started. The launcher is xdg-open;
// tests pass a program of their own.
bool OpenURLInBrowser(std::string_view url, const std::string& launcher = "xdg-open");

// The one way an address that came from the web service (the update answer's or an update
// message's URL behind Help > Update Available and the update dialogs, a message button's
// OpenURL action) is opened: as OpenURLInBrowser, but only when it is an http or https address
// (IsHttpUrl). A mailto address, or anything else, is refused with false: the service's answers
// are not trusted to start the mail program.
bool OpenServiceURLInBrowser(std::string_view url, const std::string& launcher = "xdg-open");

}  // namespace app
