#include "online/url_credentials.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "base/file_util.h"

namespace online {
namespace {

std::string Domains(const TVantrelURLCredentialManager& m) {
  std::string out;
  for (const auto& c : m.Credentials) out += (out.empty() ? "" : ",") + c.Domain + ":" + std::to_string(c.AuthType);
  return out;
}

TEST(URLCredentialManagerTest, KeysByHostAndMovesChangedEntriesToTheEnd) {
  TVantrelURLCredentialManager m;
  m.AddOrUpdate("https://a.example/x", vuaBasic, "", "u", "p");
  m.AddOrUpdate("http://b.example:81/y", vuaBearer, "t", "", "");
  m.AddOrUpdate("http://c.example", vuaNone, "", "", "");
  EXPECT_EQ(Domains(m), "a.example:1,b.example:2,c.example:0");

  struct Step {
    const char* url;
    TVantrelURLAuthType type;
    const char *bearer, *user, *password;
    const char* expected;
  } steps[] = {
      // Same stored values, or values the type does not use: unchanged, keeps its place.
      {"http://a.example:8080/other", vuaBasic, "ignored", "u", "p", "a.example:1,b.example:2,c.example:0"},
      {"https://b.example/", vuaBearer, "t", "x", "y", "a.example:1,b.example:2,c.example:0"},
      {"https://c.example/", vuaNone, "", "changed", "", "a.example:1,b.example:2,c.example:0"},
      // A new password moves the host's entry to the end.
      {"https://a.example/", vuaBasic, "", "u", "new", "b.example:2,c.example:0,a.example:1"},
      // Another type too.
      {"https://b.example/", vuaNone, "", "", "", "c.example:0,a.example:1,b.example:0"},
      // Host names differing in case are separate entries.
      {"https://A.example/", vuaBearer, "T", "", "", "c.example:0,a.example:1,b.example:0,A.example:2"},
      // An empty URL has the empty domain.
      {"", vuaNone, "", "", "", "c.example:0,a.example:1,b.example:0,A.example:2,:0"},
      {"", vuaNone, "", "", "", "c.example:0,a.example:1,b.example:0,A.example:2,:0"},
  };
  for (const Step& s : steps) {
    m.AddOrUpdate(s.url, s.type, s.bearer, s.user, s.password);
    EXPECT_EQ(Domains(m), s.expected) << s.url;
  }
  ASSERT_NE(m.Find("http://a.example/z?q"), nullptr);
  EXPECT_EQ(m.Find("http://a.example/z?q")->Password, "new");
  EXPECT_EQ(m.Find("http://A.example")->Bearer, "T");
  EXPECT_EQ(m.Find("http://d.example"), nullptr);
  m.Remove("https://a.example:1/");
  m.Remove("https://nothing.example/");
  EXPECT_EQ(Domains(m), "c.example:0,b.example:0,A.example:2,:0");
}

class URLCredentialFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::MakeTempDirectory("uc-test-", &root_).ok());
    files_ = {root_ + "/config/Vantrel/Viewer/.uc", root_ + "/data/Vantrel/Viewer/url-credentials.key"};
    saved_.AddOrUpdate("https://api.example/", vuaBasic, "", "user", "pa\"ss\\word");
    saved_.AddOrUpdate("https://tok.example/", vuaBearer, "secret-token", "", "");
    saved_.AddOrUpdate("http://none.example/", vuaNone, "", "", "");
  }
  void TearDown() override { base::RemoveRecursively(root_); }

  static mode_t Mode(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  static std::string Flipped(std::string text, size_t at) {
    text[at] = static_cast<char>(text[at] ^ 0x41);
    return text;
  }

  // Whether `step` returns within ten seconds. Run on a thread of its own: one caught opening a
  // FIFO at the secret's place is let go afterwards (a writer comes), so the test goes on.
  bool ReturnsInTime(const std::function<void()>& step) const {
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread thread([&] {
      step();
      done.set_value();
    });
    const bool in_time = returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    for (const std::string& fifo : {files_.secret, root_ + "/elsewhere.fifo"}) {
      if (in_time) break;
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
    }
    thread.join();
    return in_time;
  }

  // A manager holding one entry, to see that a failed load leaves it alone.
  static TVantrelURLCredentialManager Untouched() {
    TVantrelURLCredentialManager m;
    m.AddOrUpdate("http://keep.example/", vuaBearer, "k", "", "");
    return m;
  }

  std::string root_;
  CredentialFiles files_;
  TVantrelURLCredentialManager saved_;
};

TEST_F(URLCredentialFileTest, RoundTripsSealedWithPrivateModes) {
  ASSERT_TRUE(SaveURLCredentials(saved_, files_));
  EXPECT_EQ(Mode(files_.store), 0600u);
  EXPECT_EQ(Mode(files_.secret), 0600u);
  EXPECT_EQ(Mode(root_ + "/data/Vantrel/Viewer"), 0700u);
  EXPECT_EQ(Mode(root_ + "/config/Vantrel/Viewer"), 0700u);
  std::string sealed;
  ASSERT_TRUE(base::ReadFileToString(files_.store, &sealed).ok());
  for (const char* secret : {"secret-token", "user", "api.example", "Credentials"})
    EXPECT_EQ(sealed.find(secret), std::string::npos) << secret;

  TVantrelURLCredentialManager loaded = Untouched();
  ASSERT_TRUE(LoadURLCredentials(loaded, files_));
  ASSERT_EQ(loaded.Credentials.size(), 3u);
  EXPECT_EQ(Domains(loaded), Domains(saved_));
  EXPECT_EQ(loaded.Credentials[0].Password, "pa\"ss\\word");
  EXPECT_EQ(loaded.Credentials[1].Bearer, "secret-token");

  // A fresh IV per save: the same list seals differently.
  ASSERT_TRUE(SaveURLCredentials(saved_, files_));
  std::string again;
  ASSERT_TRUE(base::ReadFileToString(files_.store, &again).ok());
  EXPECT_NE(again, sealed);
}

TEST_F(URLCredentialFileTest, DamagedForeignOrMissingFilesLeaveTheListAsItWas) {
  TVantrelURLCredentialManager m = Untouched();
  EXPECT_FALSE(LoadURLCredentials(m, files_));  // no file yet
  EXPECT_EQ(Domains(m), "keep.example:2");

  ASSERT_TRUE(SaveURLCredentials(saved_, files_));
  std::string sealed;
  ASSERT_TRUE(base::ReadFileToString(files_.store, &sealed).ok());
  const std::string variants[] = {
      "",
      sealed.substr(0, sealed.size() - 1),                   // truncated
      sealed.substr(0, 20),                                  // truncated into the header
      Flipped(sealed, 10),                                   // IV byte changed
      Flipped(sealed, sealed.size() / 2),                    // cipher byte changed
      Flipped(sealed, 0),                                    // format mark changed
  };
  for (const std::string& variant : variants) {
    ASSERT_TRUE(base::WriteFileAtomically(files_.store, variant).ok());
    EXPECT_FALSE(LoadURLCredentials(m, files_));
    EXPECT_EQ(Domains(m), "keep.example:2");
  }

  // Another user's file: sealed under another secret.
  CredentialFiles other = {root_ + "/other.uc", root_ + "/other.key"};
  ASSERT_TRUE(SaveURLCredentials(saved_, other));
  EXPECT_FALSE(LoadURLCredentials(m, {other.store, files_.secret}));
  EXPECT_EQ(Domains(m), "keep.example:2");

  ASSERT_TRUE(base::WriteFileAtomically(files_.store, sealed).ok());
  EXPECT_TRUE(LoadURLCredentials(m, files_));
  EXPECT_EQ(Domains(m), Domains(saved_));

  // A damaged store is overwritten by the next save, which keeps the list in memory.
  ASSERT_TRUE(base::WriteFileAtomically(files_.store, "garbage").ok());
  m.AddOrUpdate("http://new.example/", vuaBasic, "", "n", "p");
  ASSERT_TRUE(SaveURLCredentials(m, files_));
  TVantrelURLCredentialManager reloaded;
  ASSERT_TRUE(LoadURLCredentials(reloaded, files_));
  EXPECT_EQ(Domains(reloaded), Domains(m));
}

// A secret that is damaged or within others' reach protects nothing: it is replaced, the store
// sealed under it and the credentials held in memory go with it and the manager says so, whether
// a load, a save or a check finds it, and whatever kind of file stands there: none holds the
// program up. After that, remembering works again.
TEST_F(URLCredentialFileTest, AnExposedSecretIsReplacedAndItsStoreDropped) {
  const std::string elsewhere = root_ + "/elsewhere.key";
  const std::string fifo = root_ + "/elsewhere.fifo";
  enum Who { kAnyone, kRoot, kNotRoot };
  auto replace_by = [](const std::function<int(const char*)>& make) {
    return [make](const std::string& path) {
      ASSERT_EQ(unlink(path.c_str()), 0);
      ASSERT_EQ(make(path.c_str()), 0) << std::strerror(errno);
    };
  };
  const struct {
    const char* name;
    std::function<void(const std::string& secret)> damage;
    Who who;
  } cases[] = {
      {"truncated", [](const std::string& path) { truncate(path.c_str(), 31); }, kAnyone},
      {"too long",
       [](const std::string& path) {
         std::string bytes;
         ASSERT_TRUE(base::ReadFileToString(path, &bytes).ok());
         ASSERT_TRUE(base::WriteFileAtomically(path, bytes + "x", 0600).ok());
       },
       kAnyone},
      {"readable by all", [](const std::string& path) { chmod(path.c_str(), 0644); }, kAnyone},
      {"readable by the group", [](const std::string& path) { chmod(path.c_str(), 0640); },
       kAnyone},
      {"unreadable", [](const std::string& path) { chmod(path.c_str(), 0); }, kNotRoot},
      {"a link to a sound secret",
       [&](const std::string& path) {
         ASSERT_EQ(rename(path.c_str(), elsewhere.c_str()), 0);
         ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
       },
       kAnyone},
      {"an empty folder", replace_by([](const char* path) { return mkdir(path, 0700); }), kAnyone},
      {"a FIFO", replace_by([](const char* path) { return mkfifo(path, 0600); }), kAnyone},
      {"a socket", replace_by([](const char* path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
         const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
         close(fd);
         return bound;
       }),
       kAnyone},
      {"a link to a FIFO", replace_by([&](const char* path) {
         unlink(fifo.c_str());
         return mkfifo(fifo.c_str(), 0600) == 0 ? symlink(fifo.c_str(), path) : -1;
       }),
       kAnyone},
      {"a link to /dev/zero",
       replace_by([](const char* path) { return symlink("/dev/zero", path); }), kAnyone},
      {"a device",
       replace_by([](const char* path) { return mknod(path, S_IFCHR | 0600, makedev(1, 5)); }),
       kRoot},
      {"another owner",
       [](const std::string& path) { ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0); }, kRoot},
  };
  for (const auto& c : cases) {
    for (const int by : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.name) + (by == 0   ? ", found by a load"
                                          : by == 1 ? ", found by a save"
                                                    : ", found by a check"));
      if ((c.who == kRoot && geteuid() != 0) || (c.who == kNotRoot && geteuid() == 0)) continue;
      base::RemoveRecursively(root_ + "/config");
      base::RemoveRecursively(root_ + "/data");
      ASSERT_TRUE(SaveURLCredentials(saved_, files_));
      std::string old_secret;
      ASSERT_TRUE(base::ReadFileToString(files_.secret, &old_secret).ok());
      c.damage(files_.secret);
      if (HasFatalFailure()) return;

      // Credentials read before the secret was exposed.
      TVantrelURLCredentialManager m = Untouched();
      ASSERT_TRUE(ReturnsInTime([&] {
        if (by == 0) {
          EXPECT_FALSE(LoadURLCredentials(m, files_));
        } else if (by == 1) {
          EXPECT_TRUE(SaveURLCredentials(m, files_));
        } else {
          CheckURLCredentialKey(m, files_);
        }
      }));
      if (by != 1) EXPECT_FALSE(base::PathExists(files_.store));
      EXPECT_EQ(Domains(m), "");
      EXPECT_EQ(m.KeyProblem, "");
      EXPECT_TRUE(m.DroppedWithExposedKey);
      struct stat info {};
      ASSERT_EQ(lstat(files_.secret.c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      std::string new_secret;
      ASSERT_TRUE(base::ReadFileToString(files_.secret, &new_secret).ok());
      EXPECT_EQ(new_secret.size(), 32u);
      EXPECT_NE(new_secret, old_secret);

      // Remembering works again, and tells nothing more.
      m.DroppedWithExposedKey = false;
      m.AddOrUpdate("http://new.example/", vuaBasic, "", "n", "p");
      ASSERT_TRUE(SaveURLCredentials(m, files_));
      TVantrelURLCredentialManager reloaded;
      ASSERT_TRUE(LoadURLCredentials(reloaded, files_));
      EXPECT_EQ(Domains(reloaded), Domains(m));
      EXPECT_FALSE(m.DroppedWithExposedKey);
      EXPECT_FALSE(reloaded.DroppedWithExposedKey);
      unlink(elsewhere.c_str());
      unlink(fifo.c_str());
    }
  }
  // Without a store there is nothing to drop and nothing to tell; the next save makes a new
  // secret.
  base::RemoveRecursively(root_ + "/config");
  chmod(files_.secret.c_str(), 0644);
  TVantrelURLCredentialManager m;
  EXPECT_FALSE(LoadURLCredentials(m, files_));
  EXPECT_TRUE(SaveURLCredentials(m, files_));
  EXPECT_FALSE(m.DroppedWithExposedKey);
}

// A secret that cannot be replaced (a folder with files in it: ours to leave alone) or made is
// named, with its cause, until it is mended; the credentials it sealed are dropped all the same.
TEST_F(URLCredentialFileTest, ASecretThatCannotBeReplacedOrMadeIsNamed) {
  ASSERT_TRUE(SaveURLCredentials(saved_, files_));
  ASSERT_EQ(unlink(files_.secret.c_str()), 0);
  ASSERT_EQ(mkdir(files_.secret.c_str(), 0700), 0);
  const std::string kept = files_.secret + "/notes.txt";
  ASSERT_TRUE(base::WriteFileAtomically(kept, "mine").ok());
  const std::string problem = "cannot replace " + files_.secret + " (Directory not empty)";

  TVantrelURLCredentialManager m = Untouched();
  EXPECT_FALSE(LoadURLCredentials(m, files_));
  EXPECT_EQ(Domains(m), "");
  EXPECT_TRUE(m.DroppedWithExposedKey);
  EXPECT_FALSE(base::PathExists(files_.store));
  EXPECT_EQ(m.KeyProblem, problem);
  // Nothing is kept under it, and there is nothing more to say was deleted.
  m.DroppedWithExposedKey = false;
  m.AddOrUpdate("http://new.example/", vuaBasic, "", "n", "p");
  EXPECT_FALSE(SaveURLCredentials(m, files_));
  EXPECT_EQ(m.KeyProblem, problem);
  EXPECT_EQ(Domains(m), "");
  CheckURLCredentialKey(m, files_);
  EXPECT_EQ(m.KeyProblem, problem);
  EXPECT_FALSE(m.DroppedWithExposedKey);
  EXPECT_TRUE(base::PathExists(kept));

  // Mended: the empty folder makes way for a secret.
  ASSERT_EQ(unlink(kept.c_str()), 0);
  EXPECT_TRUE(SaveURLCredentials(m, files_));
  EXPECT_EQ(m.KeyProblem, "");

  // No folder can be made for a first secret.
  base::RemoveRecursively(root_ + "/data");
  ASSERT_TRUE(base::WriteFileAtomically(root_ + "/data", "a file").ok());
  EXPECT_FALSE(SaveURLCredentials(m, files_));
  EXPECT_EQ(m.KeyProblem.rfind("cannot make " + files_.secret + " (", 0), 0u) << m.KeyProblem;
  EXPECT_NE(m.KeyProblem.find("Not a directory"), std::string::npos) << m.KeyProblem;
  // A load needs no secret when there is none.
  TVantrelURLCredentialManager fresh;
  EXPECT_FALSE(LoadURLCredentials(fresh, files_));
  EXPECT_EQ(fresh.KeyProblem, "");
}

}  // namespace
}  // namespace online
