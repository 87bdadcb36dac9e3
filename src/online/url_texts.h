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

// "Downloading: 1,500 KB (42%)": kilobytes rounded half to even, grouped by three.
std::string DownloadProgressText(int32_t percent, int64_t bytes);

}  // namespace online
