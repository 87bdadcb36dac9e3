// The parameters of the program's command line that name documents, and the form in which a
// later launch sends them to the running instance. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

namespace app {

// The parameters that name documents: `args` (the program's own path and the toolkit's options
// already taken out) without the language options the program consumes itself: "-l CODE",
// "--lang CODE", "--lang=CODE", and a trailing "-l" or "--lang" without its code.
std::vector<std::string> ProgramParameters(const std::vector<std::string>& args);

// `params` with every relative name made absolute against `folder`, as a later launch sends them:
// the running instance would otherwise resolve them against its own folder. Empty items stay as
// they are, and so do URLs ("scheme://..."), less the blanks, control bytes and
// invisible marks around them (base::TrimUrl).
std::vector<std::string> AbsoluteParameters(const std::vector<std::string>& params,
                                            const std::string& folder);

}  // namespace app
