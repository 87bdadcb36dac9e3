// How a message names the cause of a failure that a lower layer reported in its own words
// ("cannot write /a/d.json: No space left on device", "headers too large"): as a sentence of the
// message, so it can open the message or follow its text. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace app {

// `cause` with its first letter (when an ASCII one) in capitals and a full stop at its end unless
// it has one; empty for an empty cause.
std::string CauseSentence(std::string_view cause);

}  // namespace app
