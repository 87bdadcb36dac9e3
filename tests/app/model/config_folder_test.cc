// Where the configuration folder is, and how it is created.
#include "app/model/config_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "base/file_util.h"

namespace app {
namespace {

// Sets an environment variable for one scope (nullopt unsets it) and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ConfigFolder, FollowsXdgConfigHomeElseHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  const Case cases[] = {
      {"/xdg/conf", "/xdg/conf/Vantrel/Viewer/"},
      {"/xdg/conf/", "/xdg/conf/Vantrel/Viewer/"},
      {std::nullopt, "/home/tester/.config/Vantrel/Viewer/"},
      {"", "/home/tester/.config/Vantrel/Viewer/"},
      // A relative value is ignored, as the XDG rules ask.
      {"relative/conf", "/home/tester/.config/Vantrel/Viewer/"},
  };
  ScopedEnv home("HOME", "/home/tester");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(ConfigurationFolder(), c.expected);
  }
}

TEST(ConfigFolder, DataAndCacheFoldersFollowTheirOwnVariables) {
  ScopedEnv home("HOME", "/home/tester");
  ScopedEnv config("XDG_CONFIG_HOME", "/xdg/conf");
  {
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(DataFolder(), "/home/tester/.local/share/Vantrel/Viewer/");
    EXPECT_EQ(CacheFolder(), "/home/tester/.cache/Vantrel/Viewer/");
  }
  ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
  ScopedEnv cache("XDG_CACHE_HOME", "/xdg/cache");
  EXPECT_EQ(DataFolder(), "/xdg/data/Vantrel/Viewer/");
  EXPECT_EQ(CacheFolder(), "/xdg/cache/Vantrel/Viewer/");
}

TEST(ConfigFolder, CreatedWithMode0700AndParents) {
  std::string root;
  ASSERT_TRUE(base::MakeTempDirectory("config-folder-test-", &root).ok());
  const mode_t old_mask = umask(022);
  ScopedEnv xdg("XDG_CONFIG_HOME", root + "/conf");
  const std::string folder = ConfigurationFolder();
  EXPECT_EQ(folder, root + "/conf/Vantrel/Viewer/");
  EXPECT_TRUE(CreateConfigurationFolder(folder));
  for (const std::string& path : {root + "/conf", root + "/conf/Vantrel", folder}) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
  }
  // An existing folder is left as it is.
  ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
  EXPECT_TRUE(CreateConfigurationFolder(folder));
  struct stat info;
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);
  // A file in the way is a failure, not a crash.
  ASSERT_TRUE(base::WriteFileAtomically(folder + "file", "x").ok());
  EXPECT_FALSE(CreateConfigurationFolder(folder + "file/sub/"));
  umask(old_mask);
  base::RemoveRecursively(root);
}

}  // namespace
}  // namespace app
