// What a main window knows about the document it shows, as two small enumerations with the
// values the window's fields have always had: what kind of document it is (which decides whether
// View > Refresh Data can load it again) and where it came from (a download is opened, reloaded
// and recorded by its address).
//
// Plain values; any thread.
#pragma once

#include <cstdint>

namespace app {

// The window's RefreshKind.
enum class DocumentKind : int32_t {
  kNone = 0,       // no document yet
  kFiles = 1,      // files or folders: Refresh Data may load them again
  kClipboard = 2,  // text pasted from the clipboard: Refresh Data stays disabled
};

// The window's DocumentSource.
enum class DocumentOrigin : int32_t {
  kLocal = 0,        // a local file or folder, clipboard text, or none
  kDownloading = 1,  // a URL download is under way
  kDownloaded = 2,   // the document shown was downloaded from a URL
};

}  // namespace app
