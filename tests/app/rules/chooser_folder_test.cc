// The open choosers' start folder: the last folder used, else the document's folder, else home,
// each only while it exists.
#include "app/rules/chooser_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace app {
namespace {

// Builds a scratch tree under a fresh temporary root: "last", "docs" with a subfolder and a file,
// and "home". "gone" is only named and never created, so it stands for a folder or parent that no
// longer exists.
TEST(ChooserFolder, LastUsedThenDocumentFolderThenHome) {
  char dir_template[] = "/tmp/viewer-chooser-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string root = dir_template;
  const std::string last = root + "/last", docs = root + "/docs", home = root + "/home";
  // Each mkdir must succeed. The names are fixed but sit under a root that mkdtemp has just made,
  // so none can exist yet.
  for (const std::string& d : {last, docs, home, docs + "/sub"})
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
  const std::string file = docs + "/a.json";
  std::ofstream(file) << "{}";
  const std::string gone = root + "/gone";

  const struct {
    const char* what;
    std::string last_used, document, start;
  } cases[] = {
      {"the last folder used wins", last, file, last},
      {"no folder used yet: the document's", "", file, docs},
      {"the last folder was removed", gone, file, docs},
      {"a folder document: the folder holding it", "", docs + "/sub", docs},
      {"a folder document named with a trailing slash", "", docs + "/sub/", docs},
      {"a file that was removed, in a folder that stays", "", docs + "/removed.json", docs},
      {"the document's folder was removed", "", gone + "/x.json", home},
      {"no document (clipboard, downloads)", "", "", home},
      {"a bare name has no folder", "", "x.json", home},
      {"a document at the root", "", "/x.json", "/"},
      {"a regular file is no folder", file, "", home},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The home folder is always passed as the last fallback. The "/x.json" case shows that a
    // document at the root yields "/" rather than falling through to home.
    EXPECT_EQ(ChooserStartFolder(c.last_used, c.document, home), c.start);
  }
  // Removes the whole scratch tree through the shell. The root is single-quoted so the command
  // sees it as one word.
  std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
}  // namespace app
