// Removing downloads: regular files directly inside the download folder, nothing through a link.
#include "online/download_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "file_listing_test_util.h"

namespace online {
namespace {

using Names = std::vector<std::string>;

// Gives each test a fresh temporary root holding a Downloads folder and a sibling outside folder
// whose precious.json must survive every removal; both folder paths end in "/".
class DownloadFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::MakeTempDirectory("download-files-", &root_).ok());
    folder_ = root_ + "/Downloads/";
    outside_ = root_ + "/outside/";
    ASSERT_TRUE(base::CreateDirectories(folder_).ok());
    ASSERT_TRUE(base::CreateDirectories(outside_).ok());
    Write(outside_ + "precious.json");
    // What a folder of downloads may hold: finished and partial downloads, and what someone
    // else planted there.
    Write(folder_ + "doc.json");
    // A partial download: the finished name plus a tag and ".part"; only RemoveDownloads takes it,
    // since the single-path test never names it.
    Write(folder_ + "doc.json.0a1b2c3d4e5f.part");
    // link.json points at the outside file and sub at the outside folder, so a removal that
    // followed links would reach outside_.
    ASSERT_EQ(symlink((outside_ + "precious.json").c_str(), (folder_ + "link.json").c_str()), 0);
    ASSERT_EQ(symlink(outside_.c_str(), (folder_ + "sub").c_str()), 0);
    // A real subfolder: it and the file inside it stay, because only regular files directly in the
    // folder go.
    ASSERT_TRUE(base::CreateDirectories(folder_ + "dir").ok());
    Write(folder_ + "dir/inner.json");
  }
  void TearDown() override { base::RemoveRecursively(root_); }

  static void Write(const std::string& path) { std::ofstream(path) << "[1]"; }
  static Names Entries(const std::string& folder) { return test_util::FolderEntries(folder); }

  std::string root_, folder_, outside_;
};

TEST_F(DownloadFilesTest, OneDownloadGoesOnlyWhenItIsARegularFileOfTheFolder) {
  const struct {
    std::string path;
    bool removed;
  } cases[] = {
      {folder_ + "link.json", false},
      {folder_ + "sub/precious.json", false},
      {folder_ + "dir", false},
      {folder_ + "dir/inner.json", false},
      {folder_ + "../outside/precious.json", false},
      {outside_ + "precious.json", false},
      {folder_ + "missing.json", false},
      {folder_, false},
      {folder_ + "doc.json", true},
  };
  // doc.json comes last, so every refusal is checked while the one removable file still exists;
  // each failure names its path.
  for (const auto& c : cases) EXPECT_EQ(RemoveDownload(folder_, c.path), c.removed) << c.path;
  // Only doc.json is gone: the links remain as links, and the .part file stays because it was
  // never named.
  EXPECT_EQ(Entries(folder_), (Names{"dir", "doc.json.0a1b2c3d4e5f.part", "link.json", "sub"}));
  EXPECT_EQ(Entries(outside_), Names{"precious.json"});
  EXPECT_EQ(Entries(folder_ + "dir"), Names{"inner.json"});
}

TEST_F(DownloadFilesTest, LeftoversGoButNothingBehindALink) {
  // Clears doc.json and its .part file, leaving the subfolder and both links in place.
  RemoveDownloads(folder_);
  EXPECT_EQ(Entries(folder_), (Names{"dir", "link.json", "sub"}));
  EXPECT_EQ(Entries(outside_), Names{"precious.json"});
  EXPECT_EQ(Entries(folder_ + "dir"), Names{"inner.json"});

  // The download folder itself replaced by a link: nothing is removed through it.
  const std::string moved = root_ + "/moved";
  // The real folder moves away and Downloads becomes a link to outside_, so folder_ now resolves
  // into the outside folder.
  ASSERT_EQ(rename(folder_.c_str(), moved.c_str()), 0);
  ASSERT_EQ(symlink(outside_.c_str(), (root_ + "/Downloads").c_str()), 0);
  RemoveDownloads(folder_);
  EXPECT_FALSE(RemoveDownload(folder_, folder_ + "precious.json"));
  EXPECT_EQ(Entries(outside_), Names{"precious.json"});
  // A missing folder is nothing to do.
  RemoveDownloads(root_ + "/none/");
}

}  // namespace
}  // namespace online
