// The reports file: a line reported as stored is in the file that the path names.
#include "service/line_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
  EXPECT_FALSE(file->Append("lost"));
  ASSERT_EQ(rmdir(path_.c_str()), 0);
  EXPECT_TRUE(file->Append("kept"));
  EXPECT_EQ(test_util::FileLines(path_), std::vector<std::string>{"kept"});
  EXPECT_FALSE(LineFile::Open(folder_ + "/no/such/folder", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace service
