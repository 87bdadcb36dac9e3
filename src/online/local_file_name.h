// The local file a URL downloads into: the same URL always maps to the same file, so a later
// download of it replaces the earlier one.
#pragma once

#include <string>
#include <string_view>

namespace online {

// `folder` (ending in '/') followed by the name taken from the URL's path: the query cut off, the
// last path component percent-decoded, reduced to letters, digits, "-", "." and "_" when it is
// not a plain file name, and given the extension ".json". Whatever the URL holds, the result is
// one file directly inside `folder`.
std::string LocalFileName(std::string_view url, const std::string& folder);

}  // namespace online
