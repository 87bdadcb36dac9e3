// What a text taken from the clipboard stands for when the user opens the clipboard: a list of
// files and folders to open together, an http or https address to download, or a document.
//
// A text that begins with "file://" or "/" (letters compared without case) is a list when, after
// every "file://" (exact case) is removed and the text is split into lines (LF, CR or CR LF),
// each non-empty line names an existing file or folder; empty lines are skipped and names are
// used as they stand (no percent-decoding, no trimming). A text of more than 10,000 lines is
// never a list: it is a document, as is any text whose names do not all exist (so JSON that
// begins with a comment opens as JSON). Any other text is an address when, without the blanks,
// control bytes and invisible marks at both ends that a copied line brings (base::TrimUrl: a
// no-break space, a byte-order mark...), it is one http or https address; the caller opens the
// trimmed address.
//
// Pure apart from the existence test the caller passes; any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class ClipboardTextKind {
  kNothing,   // an empty text: nothing to open
  kFileList,  // FileNames holds the names to open together
  kURL,       // the text, trimmed, is an http or https address
  kDocument,  // the text itself is the document
};

struct ClipboardText {
  ClipboardTextKind Kind = ClipboardTextKind::kNothing;
  std::vector<std::string> FileNames;
};

// Lines beyond which a text is a document, whatever it begins with.
inline constexpr size_t kMaxClipboardPathLines = 10000;

// True when a file or folder exists at `path` (symbolic links followed).
using PathExistsTest = std::function<bool(const std::string& path)>;

ClipboardText ClassifyClipboardText(std::string_view text, const PathExistsTest& exists);
// The same with the file system's own test.
ClipboardText ClassifyClipboardText(std::string_view text);

// True when `text` is one http or https address: the scheme (any case), "://", a non-empty host,
// and no blank or control byte anywhere.
bool IsHttpUrl(std::string_view text);

}  // namespace app
