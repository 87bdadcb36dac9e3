// The settings object with its file: first run, load, save-only-when-changed, broken files and
// the creation rules for ID and Logging.
#include "app/model/viewer_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <fstream>
#include <sstream>

#include "app/model/program_version.h"
#include "base/file_util.h"

namespace app {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool IsLowerHex64(const std::string& id) {
  return id.size() == 64 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

ino_t Inode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class ViewerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::MakeTempDirectory("settings-test-", &root_).ok());
    folder_ = root_ + "/Vantrel/Viewer/";
    ASSERT_TRUE(base::CreateDirectories(folder_).ok());
    config_ = folder_ + "Config.json";
  }
  void TearDown() override { base::RemoveRecursively(root_); }

  std::string root_;
  std::string folder_;
  std::string config_;
};

TEST_F(ViewerSettingsTest, FirstRunWritesTheGoldenFile) {
  TVantrelViewerSettings settings(folder_);
  EXPECT_FALSE(settings.Load());
  EXPECT_EQ(settings.FileName(), config_);
  EXPECT_FALSE(base::PathExists(config_));
  settings.ApplyWindowCreationRules();
  ASSERT_TRUE(IsLowerHex64(settings.ID)) << settings.ID;
  ASSERT_TRUE(settings.Save());

  std::string golden = ReadText(std::string(std::getenv("VIEWER_TEST_DATA")) +
                                "/app/config_first_run.json");
  ASSERT_FALSE(golden.empty());
  ReplaceAll(golden, "@VERSION@", std::string(ProgramVersion()));
  ReplaceAll(golden, "@ID@", settings.ID);
  EXPECT_EQ(ReadText(config_), golden);

  struct stat info;
  ASSERT_EQ(stat(config_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The next window reads back exactly what was written, ID included.
  TVantrelViewerSettings next(folder_);
  EXPECT_TRUE(next.Load());
  EXPECT_EQ(next.ID, settings.ID);
  EXPECT_EQ(next.ToJson(), golden);
}

TEST_F(ViewerSettingsTest, ProgramVersionIsFourDottedNumbers) {
  const std::string version(ProgramVersion());
  int parts[4];
  char end;
  EXPECT_EQ(std::sscanf(version.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2],
                        &parts[3], &end),
            4)
      << version;
}

TEST_F(ViewerSettingsTest, LoadReplacesAStoredVersion) {
  WriteText(config_, R"({"Version": "0.0.0.1", "LastSkipVersion": "0.0.0.2"})");
  TVantrelViewerSettings settings(folder_);
  EXPECT_TRUE(settings.Load());
  EXPECT_EQ(settings.Version, ProgramVersion());
  EXPECT_EQ(settings.LastSkipVersion, "0.0.0.2");
}

TEST_F(ViewerSettingsTest, LoadStartsFromTheDefaultsEveryTime) {
  TVantrelViewerSettings settings(folder_);
  WriteText(config_, R"({"Window": {"Left": 5}, "Logging": 0, "LastSeenID": "m1"})");
  ASSERT_TRUE(settings.Load());
  settings.Window.Top = 9;         // changed in memory, not saved
  settings.UpdateInformation.URL = "u";  // has no default
  WriteText(config_, R"({"View": {"StatusBar": false}})");
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(settings.Window.Left, 150);
  EXPECT_EQ(settings.Window.Top, 150);
  EXPECT_EQ(settings.Logging, 1);
  EXPECT_FALSE(settings.View.StatusBar);
  // Members without defaults keep what the object held.
  EXPECT_EQ(settings.LastSeenID, "m1");
  EXPECT_EQ(settings.UpdateInformation.URL, "u");
}

TEST_F(ViewerSettingsTest, SaveWritesOnlyWhenTheTextChanged) {
  TVantrelViewerSettings settings(folder_);
  EXPECT_FALSE(settings.Save()) << "nothing is written before the first Load";
  EXPECT_FALSE(base::PathExists(config_));

  settings.Load();
  ASSERT_TRUE(settings.Save());
  const ino_t first = Inode(config_);
  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(Inode(config_), first) << "an unchanged text must not be written again";

  // A file that reads back to the same text is not rewritten either.
  TVantrelViewerSettings other(folder_);
  ASSERT_TRUE(other.Load());
  ASSERT_TRUE(other.Save());
  EXPECT_EQ(Inode(config_), first);

  settings.View.StatusBar = false;
  ASSERT_TRUE(settings.Save());
  EXPECT_NE(Inode(config_), first);
  EXPECT_NE(ReadText(config_).find("\"StatusBar\": false"), std::string::npos);
}

TEST_F(ViewerSettingsTest, AHandEditedFileLoadsAndIsRewrittenClean) {
  WriteText(config_,
            "// edited by hand\n{\n  \"Window\": {\"Left\": 300 /* moved */},\n"
            "  \"Plugins\": {\"a\": [1, 2]},\n  \"Recent\": {\"List\": [\"/x.json\"]}\n}\n");
  TVantrelViewerSettings settings(folder_);
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(settings.Window.Left, 300);
  ASSERT_TRUE(settings.Save());
  const std::string text = ReadText(config_);
  EXPECT_EQ(text, settings.ToJson());
  EXPECT_EQ(text.find("Plugins"), std::string::npos);
  EXPECT_EQ(text.find("//"), std::string::npos);
  EXPECT_NE(text.find("\"Left\": 300,"), std::string::npos);
  EXPECT_FALSE(base::PathExists(config_ + ".broken"));
}

TEST_F(ViewerSettingsTest, ABrokenFileIsKeptAsideNotOverwritten) {
  const std::string broken = "{\"Window\": {\"Left\": 77}, \"Logging\": 2, oops";
  WriteText(config_, broken);
  TVantrelViewerSettings settings(folder_);
  EXPECT_FALSE(settings.Load());
  EXPECT_EQ(settings.Window.Left, 77);
  EXPECT_EQ(settings.Logging, 2);
  EXPECT_EQ(ReadText(config_), broken) << "Load never writes";

  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(ReadText(config_ + ".broken"), broken);
  EXPECT_EQ(ReadText(config_), settings.ToJson());

  TVantrelViewerSettings next(folder_);
  EXPECT_TRUE(next.Load());
  EXPECT_EQ(next.Window.Left, 77);

  // The next broken file gets a backup of its own: the first one is kept.
  WriteText(config_, "second broken");
  EXPECT_FALSE(next.Load());
  next.Window.Left = 78;
  ASSERT_TRUE(next.Save());
  EXPECT_EQ(ReadText(config_ + ".broken"), broken);
  EXPECT_EQ(ReadText(config_ + ".broken.2"), "second broken");
  WriteText(config_, "third");
  EXPECT_FALSE(next.Load());
  ASSERT_TRUE(next.Save());
  EXPECT_EQ(ReadText(config_ + ".broken.3"), "third");
  EXPECT_EQ(ReadText(config_ + ".broken"), broken);
}

// Dotfile managers link Config.json to a file they keep elsewhere: saving writes that file,
// atomically, and the link stays; a broken linked file's backup sits beside the file itself.
TEST_F(ViewerSettingsTest, ALinkedFileIsWrittenThroughAndStaysALink) {
  const std::string dotfiles = root_ + "/dotfiles/";
  ASSERT_TRUE(base::CreateDirectories(dotfiles).ok());
  const std::string target = dotfiles + "Config.json";
  WriteText(target, "{\"Window\": {\"Left\": 11}}");
  ASSERT_EQ(symlink("../../dotfiles/Config.json", config_.c_str()), 0);
  TVantrelViewerSettings settings(folder_);
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(settings.Window.Left, 11);
  settings.Window.Left = 12;
  ASSERT_TRUE(settings.Save());
  struct stat info;
  ASSERT_EQ(lstat(config_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadText(target), settings.ToJson());

  WriteText(target, "broken");
  EXPECT_FALSE(settings.Load());
  ASSERT_TRUE(settings.Save());
  ASSERT_EQ(lstat(config_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadText(dotfiles + "Config.json.broken"), "broken");
  EXPECT_EQ(ReadText(target), settings.ToJson());
}

TEST_F(ViewerSettingsTest, AnUnreadableFileGetsDefaultsAndIsKeptAside) {
  // Root can read any file, so make the name a folder instead of denying access.
  ASSERT_TRUE(base::CreateDirectories(config_).ok());
  WriteText(config_ + "/inside", "kept");
  TVantrelViewerSettings settings(folder_);
  EXPECT_FALSE(settings.Load());
  EXPECT_EQ(settings.Window.Width, 600);
  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(ReadText(config_ + ".broken/inside"), "kept");
  EXPECT_TRUE(base::IsRegularFile(config_));
}

TEST_F(ViewerSettingsTest, AnOversizedFileIsNotReadWhole) {
  WriteText(config_, "{");
  ASSERT_EQ(truncate(config_.c_str(), 17 << 20), 0);
  TVantrelViewerSettings settings(folder_);
  EXPECT_FALSE(settings.Load());
  EXPECT_EQ(settings.Logging, 1);
}

TEST_F(ViewerSettingsTest, AFailedWriteIsRetriedByTheNextSave) {
  TVantrelViewerSettings settings(root_ + "/missing/");
  settings.Load();
  EXPECT_FALSE(settings.Save()) << "Save does not create the folder";
  ASSERT_TRUE(base::CreateDirectories(root_ + "/missing").ok());
  EXPECT_TRUE(settings.Save());
  EXPECT_EQ(ReadText(root_ + "/missing/Config.json"), settings.ToJson());
}

// Whatever the writer makes of a file it read, the next Load reads it: a list whose entries grow
// when written (each control byte escaped in six) loses its oldest entries until the text fits,
// and every other setting stays. (On a small maximum size, the same rule as the 16 MiB one.)
TEST_F(ViewerSettingsTest, WhatSaveWritesAlwaysLoadsAgain) {
  constexpr std::uint64_t kMaxSize = 64 << 10;
  constexpr int kEntries = 1000;
  const std::string noise(40, '\x01');
  std::string list;
  for (int i = 0; i < kEntries; ++i) list += (i ? ",\"" : "\"") + noise + std::to_string(i) + "\"";
  WriteText(config_, R"({"CheckForUpdate": false, "Logging": 0, "Recent": {"List": [)" + list +
                         R"(], "Limit": 1000000}})");
  ASSERT_LT(ReadText(config_).size(), kMaxSize);
  TVantrelViewerSettings settings(folder_, kMaxSize);
  ASSERT_TRUE(settings.Load());
  ASSERT_EQ(settings.Recent.List().size(), static_cast<size_t>(kEntries));
  settings.Recent.Add("/newest.json");
  std::vector<std::string> failures;
  settings.OnSaveFailed = [&](const std::string& message) { failures.push_back(message); };
  ASSERT_TRUE(settings.Save());
  EXPECT_TRUE(failures.empty());
  EXPECT_LE(ReadText(config_).size(), kMaxSize);

  TVantrelViewerSettings reread(folder_, kMaxSize);
  ASSERT_TRUE(reread.Load());
  EXPECT_FALSE(reread.CheckForUpdate);
  EXPECT_EQ(reread.Logging, 0);
  // The newest entries are kept, the oldest are gone, in memory as on disk.
  const std::vector<std::string>& kept = reread.Recent.List();
  EXPECT_EQ(kept, settings.Recent.List());
  ASSERT_LT(kept.size(), static_cast<size_t>(kEntries));
  EXPECT_GT(kept.size(), static_cast<size_t>(kEntries / 5));
  EXPECT_EQ(kept.back(), "/newest.json");
  EXPECT_EQ(kept[kept.size() - 2], noise + std::to_string(kEntries - 1));
  EXPECT_EQ(kept.front(), noise + std::to_string(kEntries - static_cast<int>(kept.size()) + 1));

  // A text that cannot fit without any entries either is not written: the file that loads stays.
  const std::string before = ReadText(config_);
  reread.Recent.SetLimit(0);
  reread.LastSeenID = std::string(kMaxSize / 6 + 1, '\x02');
  reread.OnSaveFailed = [&](const std::string& message) { failures.push_back(message); };
  EXPECT_FALSE(reread.Save());
  EXPECT_EQ(failures, std::vector<std::string>{"cannot save " + config_ +
                                               ": the settings would be larger than 65536 bytes"});
  EXPECT_EQ(ReadText(config_), before);
}

// Each failed write is told, with the file's name and the system's reason; a save that writes,
// or has nothing to write, tells nothing.
TEST_F(ViewerSettingsTest, AFailedSaveSaysWhy) {
  struct Case {
    const char* name;
    std::function<bool()> spoil;  // false when this machine cannot spoil it so
    const char* reason;
    std::function<void()> mend;
  };
  const std::string folder = root_ + "/other/";
  const std::string file = folder + "Config.json";
  const Case cases[] = {
      {"no folder", [&] { return base::RemoveRecursively(root_ + "/other").ok(); },
       "No such file or directory", [&] { base::CreateDirectories(folder); }},
      {"an immutable file",
       [&] {
         WriteText(file, "{}");
         return std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) == 0;
       },
       "Operation not permitted", [&] { std::system(("chattr -i '" + file + "'").c_str()); }},
      {"a folder nobody may write to",
       [&] { return geteuid() != 0 && chmod(folder.c_str(), 0500) == 0; }, "Permission denied",
       [&] { chmod(folder.c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(base::CreateDirectories(folder).ok());
    TVantrelViewerSettings settings(folder);
    settings.Load();
    std::vector<std::string> failures;
    settings.OnSaveFailed = [&](const std::string& message) { failures.push_back(message); };
    if (!c.spoil()) {
      c.mend();
      continue;
    }
    settings.Window.Left = 7;
    EXPECT_FALSE(settings.Save());
    EXPECT_FALSE(settings.Save());
    c.mend();
    EXPECT_EQ(failures, std::vector<std::string>(2, "cannot save " + file + ": " + c.reason));
    failures.clear();
    EXPECT_TRUE(settings.Save());
    EXPECT_TRUE(settings.Save());
    EXPECT_TRUE(failures.empty());
    base::RemoveRecursively(root_ + "/other");
  }
}

TEST_F(ViewerSettingsTest, SaveGivesAnExistingFileMode0600) {
  WriteText(config_, "{}");
  ASSERT_EQ(chmod(config_.c_str(), 0644), 0);
  TVantrelViewerSettings settings(folder_);
  ASSERT_TRUE(settings.Load());
  ASSERT_TRUE(settings.Save());
  struct stat info;
  ASSERT_EQ(stat(config_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ViewerSettingsTest, RecentListWithCredentialsIsWrittenWithout) {
  TVantrelViewerSettings settings(folder_);
  settings.Load();
  settings.Recent.Add("https://alice:s3cret@example.org/doc.json");
  ASSERT_TRUE(settings.Save());
  const std::string text = ReadText(config_);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("alice"), std::string::npos);
  EXPECT_NE(text.find("\"https://example.org/doc.json\""), std::string::npos);
}

TEST_F(ViewerSettingsTest, CreationRulesForIDAndLogging) {
  struct Case {
    std::string id;
    std::int32_t logging;
    std::int32_t expected_logging;
  };
  const Case cases[] = {{"", 0, 0}, {"", 1, 1}, {"kept", 2, 2}, {"kept", -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + " " + std::to_string(c.logging));
    TVantrelViewerSettings settings(folder_);
    settings.ID = c.id;
    settings.Logging = c.logging;
    settings.ApplyWindowCreationRules();
    EXPECT_EQ(settings.Logging, c.expected_logging);
    if (c.id.empty()) {
      EXPECT_TRUE(IsLowerHex64(settings.ID)) << settings.ID;
    } else {
      EXPECT_EQ(settings.ID, c.id);
    }
  }
  EXPECT_NE(NewInstallationID(), NewInstallationID());
}

// The user's opt-out holds: a stored 0 or 2 is never written back as 1, even when the settings
// are saved between a window's creation and its show.
TEST_F(ViewerSettingsTest, StoredLoggingOptOutIsNeverWrittenBackAsOne) {
  for (const int logging : {0, 2}) {
    SCOPED_TRACE(logging);
    WriteText(config_, R"({"ID": "x", "Logging": )" + std::to_string(logging) + "}");
    TVantrelViewerSettings settings(folder_);
    ASSERT_TRUE(settings.Load());  // window created
    settings.ApplyWindowCreationRules();
    EXPECT_EQ(settings.Logging, logging);
    settings.Recent.Add("/tmp/a.json");
    ASSERT_TRUE(settings.Save());  // a file opened before the window was shown
    TVantrelViewerSettings reread(folder_);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Logging, logging);
  }
}

}  // namespace
}  // namespace app
