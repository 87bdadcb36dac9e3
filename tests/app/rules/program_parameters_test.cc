// The command line's document parameters: the language options left out, and relative names
// made absolute as a later launch sends them.
#include "app/rules/program_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

TEST(ProgramParameters, ParametersLeaveOutTheLanguageOptions) {
  using V = std::vector<std::string>;
  const struct {
    V args, params;
  } cases[] = {
      {{}, {}},
      {{"a.json", "b.json"}, {"a.json", "b.json"}},
      {{"-l", "de", "a.json"}, {"a.json"}},
      {{"a.json", "--lang", "fr", "b.json"}, {"a.json", "b.json"}},
      {{"--lang=it", "a.json"}, {"a.json"}},
      {{"a.json", "-l"}, {"a.json"}},
      {{"a.json", "--lang"}, {"a.json"}},
      // Only the options themselves: other names starting with a dash are documents.
      {{"-x.json", "--language"}, {"-x.json", "--language"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramParameters(c.args), c.params);
}

TEST(ProgramParameters, ALaterLaunchSendsAbsoluteNames) {
  using V = std::vector<std::string>;
  const struct {
    V params, sent;
  } cases[] = {
      {{}, {}},
      {{"a.json"}, {"/home/u/a.json"}},
      {{"sub/b c.json", "/abs/x.json"}, {"/home/u/sub/b c.json", "/abs/x.json"}},
      {{"../up.json", "./here.json"}, {"/home/u/../up.json", "/home/u/./here.json"}},
      {{"https://example.com/a.json", "file:///tmp/x"},
       {"https://example.com/a.json", "file:///tmp/x"}},
      {{"", "a"}, {"", "/home/u/a"}},
      // An address keeps no blank around it.
      {{" https://example.com/a.json\n", "\tfile:///tmp/x "},
       {"https://example.com/a.json", "file:///tmp/x"}},
      // Nor a Unicode blank or a byte-order mark, which a copied address often brings.
      {{"\uFEFFhttps://example.com/a.json\u00A0", "\u2003file:///tmp/x\u200B"},
       {"https://example.com/a.json", "file:///tmp/x"}},
      // Not a scheme: a relative name that happens to hold "://".
      {{"dir://x", "1a://b", "://c"}, {"dir://x", "/home/u/1a://b", "/home/u/://c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsoluteParameters(c.params, "/home/u"), c.sent);
  EXPECT_EQ(AbsoluteParameters(V{"a"}, "/"), V{"/a"});
}

}  // namespace
}  // namespace app
