// Removing downloaded documents from the private download folder, which nothing else cleans:
// one file when no window shows it any more, and every file a previous run left behind.
//
// Only regular files directly inside the folder are removed. No symbolic link is followed, the
// folder's own included, and a folder that is not this user's is left alone, so a link planted
// in the folder or in its place never points the removal elsewhere. Any thread; failures are
// ignored (what stays is removed at the next start).
#pragma once

#include <string>

namespace online {

// Removes `path`, a file the download into `folder` (ending in '/') made, when it is a regular
// file directly inside `folder`. True when it was removed.
bool RemoveDownload(const std::string& folder, const std::string& path);

// Removes every regular file directly inside `folder`: finished downloads and partial ones.
void RemoveDownloads(const std::string& folder);

}  // namespace online
