// The texts a main window computes from its state: the window caption and the error dialog's
// text for each error kind of the view. Pure functions (the UI text table is read through
// TextOr); main thread only, like the table's users.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace app {

// The last component of `path`: the part after the last '/' or '\', ignoring separators at the
// end (so a folder named "/data/logs/" gives "logs").
std::string DisplayFileName(std::string_view path);

// The caption: `base` alone when `loaded_names` is null (no document, or an invalid one) or
// empty; with one name, that name's DisplayFileName, " - " and `base`; with more, the first
// one's DisplayFileName, ", ... - " and `base`.
std::string MainFormCaption(const std::string& base, const std::vector<std::string>* loaded_names);

// The error dialog's text for `kind` through the UI text table (with the English defaults);
// "Error" for vveNone.
std::string ViewErrorText(core::TVViewErrorType kind);
// The error dialog's whole message. When the provider knows what went wrong (`detail`: the
// system's reason, e.g. "cannot write /a/b.csv: No space left on device", or the reader's, e.g. a
// document nested deeper than the reader opens), that cause opens it as a sentence and the
// kind's text follows on a line of its own: the kind's text alone would blame the document's
// JSON for a full disk or a depth. Otherwise ViewErrorText(kind) alone.
std::string ViewErrorMessage(core::TVViewErrorType kind, const std::string& detail);

// Title of the error dialog and starting text of its message.
inline constexpr std::string_view kErrorTitle = "Error";

}  // namespace app
