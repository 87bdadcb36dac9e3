// Order of version texts such as "3.3.0.604", shared by the update decision and the in-app
// messages.
//
// Versions are dotted numbers compared component by component, numerically: 3.10.0.1 is newer
// than 3.3.0.604. A text order would make every release whose component reaches 10 look older
// than the one before it.
#pragma once

#include <string_view>

namespace online {

// Negative when `left` is older than `right`, 0 when they are the same version, positive when
// newer. Missing components count as 0 ("3.3" equals "3.3.0.0"; the empty text is the oldest
// version, equal to "0"). A component is read as its leading decimal digits, of any length
// (leading zeros ignored); text after them breaks a tie by ASCII order without regard to case,
// so "3.3beta" sorts after "3.3". Total and never throws, whatever the texts hold.
int CompareVersions(std::string_view left, std::string_view right);

}  // namespace online
