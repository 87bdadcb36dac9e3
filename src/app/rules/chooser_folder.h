// Where the Open and Open Folder choosers start, so that the user never lands in GTK's empty
// "Recently Used" view: the folder the user chose from last, else the folder of the window's
// document, else the home folder. Any thread (it only asks the file system).
#pragma once

#include <string>

namespace app {

// The first of `last_used`, the folder that holds `document` (a file or a folder; "" for none)
// and `home` that names an existing folder; `home` also when none does.
std::string ChooserStartFolder(const std::string& last_used, const std::string& document,
                               const std::string& home);

}  // namespace app
