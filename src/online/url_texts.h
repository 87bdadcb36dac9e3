// The error kinds of a URL transfer and the fixed English texts the window shows for them and for
// the download's progress.
#pragma once

#include <cstdint>
#include <string>

namespace online {

// Error kinds as a transfer reports them with its HTTP status.
enum URLErrorKind : int32_t {
  kURLNoError = 0,        // "Connecting..." (also the text shown while a pass runs)
  kURLHttpStatus = 1,     // the HEAD answered outside 200-299, or the network failed after a status
  kURLInvalid = 2,        // not an http or https URL
  kURLTimedOut = 3,       // has a text, but no transfer reports it
  kURLNetworkError = 4,   // the host name does not resolve
  kURLCannotConnect = 5,  // any other failure before a status arrived
  kURLInvalidJSON = 6,    // the download does not begin with an object or an array
};

// The text of `error_kind`; for kind 1 the status picks the text.
std::string URLErrorText(int32_t error_kind, int32_t status);

// The cause a transfer names when the answer's headers were larger than the client takes.
inline constexpr const char* kHeadersTooLargeCause = "headers too large";

// `text` (a kind's text, or the failed download's) followed by the failure's `cause`, when one
// is known, as a sentence of its own: "Server error. (Error 200) Headers too large." `text`
// alone for an empty cause.
std::string WithCause(const std::string& text, const std::string& cause);

// The status bar's text for a failed download pass. A failure of the network or the server keeps
// kDownloadFailed first, with its `cause` after it (WithCause). A failure on this machine
// (`local`: the download's file or folder, its cause as base::FileStatus writes it: "cannot
// write /a/d.json: No space left on device") is no matter of the network: its cause opens the
// text, the system's reason first, where a bar that cuts a text at its end still shows it after
// a long path: "No space left on device: cannot write /a/d.json. Download failed."
std::string DownloadFailedText(const std::string& cause, bool local);

// What the status bar says of a failed download when the network or the server failed.
inline constexpr const char* kDownloadFailed = "Download failed. Check network and retry.";
// What follows a local cause.
inline constexpr const char* kDownloadFailedLocally = "Download failed.";

// "Downloading: 1,500 KB (42%)": kilobytes rounded half to even, grouped by three.
std::string DownloadProgressText(int32_t percent, int64_t bytes);

}  // namespace online
