// The reports file: a line reported as stored is in the file that the path names.
#include "service/line_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "file_listing_test_util.h"

namespace service {
namespace {

class LineFileTest : public ::testing::Test {
 protected:
  LineFileTest() {
    char folder[] = "/tmp/vantrel-lines-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/reports.jsonl";
  }
  ~LineFileTest() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string folder_;
  std::string path_;
};

TEST_F(LineFileTest, FollowsThePathWhenTheFileIsRemovedOrRotated) {
  std::string error;
  auto file = LineFile::Open(path_, &error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->Append("one"));
  // Removed: the next line starts a new file instead of going to the removed one.
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  ASSERT_TRUE(file->Append("two"));
  EXPECT_EQ(test_util::FileLines(path_), std::vector<std::string>{"two"});
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Rotated: the old file keeps its lines, the new one gets the next.
  ASSERT_EQ(std::rename(path_.c_str(), (path_ + ".1").c_str()), 0);
  ASSERT_TRUE(file->Append("three"));
  EXPECT_EQ(test_util::FileLines(path_ + ".1"), std::vector<std::string>{"two"});
  EXPECT_EQ(test_util::FileLines(path_), std::vector<std::string>{"three"});
}

TEST_F(LineFileTest, ALineThatCannotReachThePathIsReportedLost) {
  std::string error;
  auto file = LineFile::Open(path_, &error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);  // root can write anywhere, but not a file here
  std::string why;
  EXPECT_FALSE(file->Append("lost", &why));
  EXPECT_EQ(why.rfind("cannot open " + path_ + ": ", 0), 0u) << why;
  ASSERT_EQ(rmdir(path_.c_str()), 0);
  EXPECT_TRUE(file->Append("kept"));
  EXPECT_EQ(test_util::FileLines(path_), std::vector<std::string>{"kept"});
  EXPECT_FALSE(LineFile::Open(folder_ + "/no/such/folder", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// An operator may hand the service a reports file it may append to but not read: it is still
// taken, as before the service looked at its last byte. Root reads any file, so only another
// user sees the difference.
TEST_F(LineFileTest, AFileTheServiceMayOnlyWriteIsAppendedTo) {
  if (geteuid() == 0) GTEST_SKIP() << "root may read a file of mode 0200";
  std::ofstream(path_) << "earlier\n";
  ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
  std::string error;
  auto file = LineFile::Open(path_, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_TRUE(file->Append("next"));
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  EXPECT_EQ(test_util::FileLines(path_), (std::vector<std::string>{"earlier", "next"}));
}

// A process that dies in the middle of a write leaves a cut last line; a line appended after it
// must still stand on its own, whether the file is the one found at open or one found later at
// the path (put back after a rotation).
TEST_F(LineFileTest, ALineCutShortDoesNotSwallowTheNext) {
  struct Case {
    const char* what;
    std::string before;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"whole lines", "{\"a\":1}\n", {"{\"a\":1}", "next"}},
      {"cut line", "{\"a\":1}\n{\"b\":", {"{\"a\":1}", "{\"b\":", "next"}},
      {"cut inside a UTF-8 sequence", "{\"c\":\"\xc3", {"{\"c\":\"\xc3", "next"}},
      {"a cut line alone", "x", {"x", "next"}},
      {"empty", "", {"next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.before;
    std::string error;
    auto file = LineFile::Open(path_, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Append("next"));
    EXPECT_EQ(test_util::FileLines(path_), c.after);

    // Another file put at the path, cut the same way: the rule holds for it too.
    ASSERT_EQ(std::remove(path_.c_str()), 0);
    std::ofstream(path_, std::ios::binary) << c.before;
    ASSERT_TRUE(file->Append("next"));
    EXPECT_EQ(test_util::FileLines(path_), c.after);
    // Lines of its own need no second line feed.
    ASSERT_TRUE(file->Append("last"));
    std::vector<std::string> with_last = c.after;
    with_last.push_back("last");
    EXPECT_EQ(test_util::FileLines(path_), with_last);
  }
}

}  // namespace
}  // namespace service
