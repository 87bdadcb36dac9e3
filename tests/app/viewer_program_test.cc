// The real viewer program under Xvfb, driven from outside with xdotool as a user would: the
// welcome window with no arguments, a second window from File > New Window, the program going on
// after one of two windows closes and ending with Config.json written when the last one closes,
// a document named on the command line shown in the first window, and later launches handing
// their parameters to the running instance, also while it ends. Each test has its own runtime
// folder, so its instances never meet another test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/file_util.h"
#include "base/local_channel.h"
#include "channel_test_util.h"
#include "program_test_util.h"

namespace {

using test_util::Lines;
using test_util::Run;
using test_util::WaitFor;
using test_util::Windows;

// Keys go to the focused window through the X server, as typed.
void Type(const std::string& window, const std::string& keys) {
  Run("xdotool windowfocus --sync " + window + " key " + keys);
}

class ViewerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(base::MakeTempDirectory("viewer-program-", &home_).ok());
  }
  void TearDown() override {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const pid_t pid : launched_) {
      if (pid == pid_) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::system(("rm -rf '" + home_ + "'").c_str());
  }

  void Start(const std::vector<std::string>& args) { pid_ = Launch(args, home_); }

  // Starts the viewer with `args` in the folder `cwd`; returns its process id. With `user_home`,
  // that is the user's home folder and the data folder follows it (XDG_DATA_HOME unset), and the
  // program's standard error goes to `errors`.
  pid_t Launch(const std::vector<std::string>& args, const std::string& cwd,
               const std::string& user_home = "", const std::string& errors = "") {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
      // The web service's requests go nowhere: a loopback port on which nothing listens.
      setenv("VANTREL_API_URL", "http://127.0.0.1:1/api/", 1);
      if (!user_home.empty()) {
        setenv("HOME", user_home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
      }
      if (!errors.empty() && !freopen(errors.c_str(), "w", stderr)) _exit(125);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char*> argv{const_cast<char*>(VIEWER_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(VIEWER_BINARY, argv.data());
      _exit(127);
    }
    if (pid > 0) launched_.push_back(pid);
    return pid;
  }

  // True once the program ended; its exit status goes to `status`.
  bool Exited(int* status = nullptr) {
    if (exited_) return true;
    int s = 0;
    if (waitpid(pid_, &s, WNOHANG) == pid_) {
      exited_ = true;
      exit_status_ = s;
    }
    if (status) *status = exit_status_;
    return exited_;
  }

  std::string ConfigFolder() const { return home_ + "/Vantrel/Viewer"; }

  // Whether a window titled `title` comes up in any process (a run the viewer started itself
  // included), which is then ended with the test.
  bool OpensSomewhere(const std::string& title) {
    std::vector<std::string> found;
    if (!WaitFor([&] {
          found =
              Lines(::Run("xdotool search --all --onlyvisible --name '" + title + "' 2>/dev/null"));
          return !found.empty();
        }))
      return false;
    const pid_t owner = std::atoi(::Run("xdotool getwindowpid " + found.front()).c_str());
    if (owner > 0 && std::find(launched_.begin(), launched_.end(), owner) == launched_.end())
      launched_.push_back(owner);
    return true;
  }

  std::string home_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_status_ = 0;
  std::vector<pid_t> launched_;
};

// Exit status of `pid` once it ended within `timeout_ms`; -1 when it still runs.
int ExitStatusWithin(pid_t pid, int timeout_ms) {
  int status = 0;
  pid_t done = 0;
  WaitFor([&] { return (done = waitpid(pid, &status, WNOHANG)) == pid; }, timeout_ms);
  if (done != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 24 pixels at the screen's density, as the program cascades a new window: pixels per inch from
// the screen's size in pixels and millimetres, then 24 x ppi / 96 rounded half to even.
int CascadeStep() {
  int px = 0, mm = 0;
  std::sscanf(Run("xdpyinfo | grep dimensions").c_str(), " dimensions: %*dx%*d pixels (%dx%*d",
              &mm);
  std::sscanf(Run("xdpyinfo | grep dimensions").c_str(), " dimensions: %d", &px);
  const int ppi = px > 0 && mm > 0 ? static_cast<int>(std::lround(25.4 * px / mm)) : 96;
  return static_cast<int>(std::nearbyint(24.0 * ppi / 96));
}

// The window's top-left corner on the screen.
std::pair<int, int> Position(const std::string& window) {
  int x = -1, y = -1;
  std::sscanf(Run("xdotool getwindowgeometry " + window + " | grep Position").c_str(),
              " Position: %d,%d", &x, &y);
  return {x, y};
}

TEST_F(ViewerProgram, WindowsComeAndGoAndTheLastOneEndsTheProgram) {
  Start({});
  const std::string title = "^Vantrel JSON Viewer$";
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, title).size() == 1; }));
  // The configuration folder exists, private to its user.
  struct stat st;
  ASSERT_EQ(stat(ConfigFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string first = Windows(pid_, title).front();

  Type(first, "ctrl+shift+n");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, title).size() == 2; }));
  // New Window saved the placement of the window it was chosen in.
  EXPECT_EQ(stat((ConfigFolder() + "/Config.json").c_str(), &st), 0);

  Type(first, "alt+F4");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, title).size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Exited());

  std::remove((ConfigFolder() + "/Config.json").c_str());
  Type(Windows(pid_, title).front(), "alt+F4");
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(&status); }));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(stat((ConfigFolder() + "/Config.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ViewerProgram, CommandLineDocumentOpensInTheFirstWindow) {
  const std::string file = home_ + "/numbers.json";
  ASSERT_TRUE(base::WriteFileAtomically(file, "{\"one\": 1, \"two\": [2, 2]}").ok());
  Start({file});
  ASSERT_TRUE(WaitFor([&] {
    return Windows(pid_, "^numbers.json - Vantrel JSON Viewer$").size() == 1;
  }));
  Type(Windows(pid_, "numbers.json").front(), "alt+F4");
  ASSERT_TRUE(WaitFor([&] { return Exited(); }));
}

TEST_F(ViewerProgram, MissingFirstArgumentOpensNothing) {
  Start({home_ + "/missing.json"});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  Type(Windows(pid_, "^Vantrel JSON Viewer$").front(), "alt+F4");
  ASSERT_TRUE(WaitFor([&] { return Exited(); }));
}

// A user without ~/.local/share (a fresh account) opens a file through the chooser: GTK's list of
// recent files has its folder, so GTK says nothing.
TEST_F(ViewerProgram, OpenChooserWithoutADataFolderWarnsNothing) {
  const std::string user = home_ + "/user";
  ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
  const std::string a = user + "/a.json";
  ASSERT_TRUE(base::WriteFileAtomically(a, "{\"a\": 1}").ok());
  const std::string errors = home_ + "/stderr.txt";
  pid_ = Launch({}, home_, user, errors);
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  const std::string main_window = Windows(pid_, "^Vantrel JSON Viewer$").front();
  Type(main_window, "ctrl+o");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Open$").size() == 1; }));
  const std::string chooser = Windows(pid_, "^Open$").front();
  // The chooser starts at home (no document, no folder used yet): the name alone finds the file.
  ::Run("xdotool windowfocus --sync " + chooser + " type --delay 20 a.json");
  Type(chooser, "Return");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^a.json - ").size() == 1; }));
  Type(main_window, "alt+F4");
  ASSERT_TRUE(WaitFor([&] { return Exited(); }));
  struct stat st;
  EXPECT_EQ(stat((user + "/.local/share").c_str(), &st), 0);
  const std::string text = ::Run("cat '" + errors + "'");
  EXPECT_EQ(text.find("Gtk-"), std::string::npos) << text;
  EXPECT_EQ(text.find("GLib-"), std::string::npos) << text;
}

TEST_F(ViewerProgram, PreferencesOpenFromTheKeyboardAndGoWithTheLastWindow) {
  Start({});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  const std::string main_window = Windows(pid_, "^Vantrel JSON Viewer$").front();
  Type(main_window, "ctrl+comma");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Preferences$").size() == 1; }));
  Type(main_window, "ctrl+comma");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Windows(pid_, "^Preferences$").size(), 1u);
  // Closing the last main window ends the program, Preferences still open.
  Type(main_window, "alt+F4");
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(&status); }));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ViewerProgram, ASecondLaunchHandsItsFilesToTheRunningInstance) {
  const std::string a = home_ + "/A.json";
  ASSERT_TRUE(base::WriteFileAtomically(a, "{\"a\": 1}").ok());
  // The later launch runs in another folder and names its files relatively.
  const std::string other = home_ + "/other folder";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  ASSERT_TRUE(base::WriteFileAtomically(other + "/B.json", "{\"b\": 2}").ok());
  ASSERT_TRUE(base::WriteFileAtomically(other + "/C, \"c\".json", "[3]").ok());
  Start({a});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^A.json - Vantrel JSON Viewer$").size() == 1; }));
  const std::string first = Windows(pid_, "^A.json").front();

  const pid_t second = Launch({"B.json", "C, \"c\".json"}, other);
  EXPECT_EQ(ExitStatusWithin(second, 30000), 0);
  // One new window in the running instance, with both files as one document, 24 pixels right
  // of and below the first.
  const std::string both = "^B.json, ... - Vantrel JSON Viewer$";
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, both).size() == 1; }));
  const auto p = Position(first);
  const auto q = Position(Windows(pid_, both).front());
  EXPECT_EQ(q.first - p.first, CascadeStep());
  EXPECT_EQ(q.second - p.second, CascadeStep());

  // A launch whose first parameter is no existing file opens nothing, nor does one without
  // parameters; both still end at once.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"https://example.com/x.json", a}, std::vector<std::string>{}}) {
    EXPECT_EQ(ExitStatusWithin(Launch(args, other), 30000), 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Windows(pid_, "Vantrel JSON Viewer$").size(), 2u);
}

// The language options and the toolkit's own options are the program's, not document names: the
// first instance opens only its file, and a later launch sends only its files.
TEST_F(ViewerProgram, OptionsTheProgramConsumesAreNeitherOpenedNorSent) {
  const std::string a = home_ + "/A.json";
  const std::string b = home_ + "/B.json";
  const std::string c = home_ + "/C.json";
  ASSERT_TRUE(base::WriteFileAtomically(a, "{\"a\": 1}").ok());
  ASSERT_TRUE(base::WriteFileAtomically(b, "[1]").ok());
  ASSERT_TRUE(base::WriteFileAtomically(c, "[2]").ok());
  Start({"-l", "en", "--name=viewer-test", a});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^A.json - Vantrel JSON Viewer$").size() == 1; }));

  const auto started = std::chrono::steady_clock::now();
  const pid_t second = Launch(
      {"--class", "Other", "--lang", "en", "-l", "en", "--lang=en", "B.json", "C.json"}, home_);
  EXPECT_EQ(ExitStatusWithin(second, 30000), 0);
  std::printf("hand-over: the later launch ended after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
  // Both files as one document: an option sent as a name would have come first, and a first
  // item that names no file opens nothing.
  ASSERT_TRUE(
      WaitFor([&] { return Windows(pid_, "^B.json, ... - Vantrel JSON Viewer$").size() == 1; }));
  EXPECT_EQ(Windows(pid_, "Vantrel JSON Viewer$").size(), 2u);
}

// A hand-over that arrives while the running instance shows a modal error message waits for the
// message to close, and only then opens its window: never inside the dialog's loop, never lost.
TEST_F(ViewerProgram, AHandOverWaitsForTheRunningInstancesDialog) {
  const std::string broken = home_ + "/broken.json";
  const std::string b = home_ + "/B.json";
  ASSERT_TRUE(base::WriteFileAtomically(broken, "{\"a\": ").ok());
  ASSERT_TRUE(base::WriteFileAtomically(b, "[1]").ok());
  Start({broken});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Error$").size() == 1; }));

  EXPECT_EQ(ExitStatusWithin(Launch({b}, home_), 30000), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(Windows(pid_, "^B.json - ").empty());

  Type(Windows(pid_, "^Error$").front(), "Return");
  EXPECT_TRUE(WaitFor([&] { return Windows(pid_, "^B.json - ").size() == 1; }));
}

TEST_F(ViewerProgram, AfterAKilledInstanceTheNextStartsNormally) {
  Start({});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  exited_ = true;
  // Its socket is left behind; the next launch takes the channel over and listens.
  Start({});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  const std::string b = home_ + "/B.json";
  ASSERT_TRUE(base::WriteFileAtomically(b, "[1]").ok());
  EXPECT_EQ(ExitStatusWithin(Launch({b}, home_), 30000), 0);
  EXPECT_TRUE(WaitFor([&] { return Windows(pid_, "^B.json - ").size() == 1; }));
}

// Settings that cannot be saved are not lost without a word: the program says so on standard
// error, naming the file and the reason, and ends normally.
TEST_F(ViewerProgram, AFailedSaveOfTheSettingsIsSaidOnStandardError) {
  const std::string errors = home_ + "/stderr.txt";
  pid_ = Launch({}, home_, "", errors);
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  // The configuration folder goes: the last window's close cannot save its placement.
  ASSERT_TRUE(base::RemoveRecursively(home_ + "/Vantrel").ok());
  Type(Windows(pid_, "^Vantrel JSON Viewer$").front(), "alt+F4");
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(&status); }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string text = ::Run("cat '" + errors + "'");
  EXPECT_NE(text.find("viewer: cannot save " + ConfigFolder() +
                      "/Config.json: No such file or directory\n"),
            std::string::npos)
      << text;
}

// The hung instance wakes up afterwards with the launch's whole text waiting on its socket: the
// launch opened its names itself, so the running instance must not open them too.
TEST_F(ViewerProgram, ALaunchThatCannotHandOverOpensItsOwnWindow) {
  Start({});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  // A hung instance: it holds the channel but answers nothing.
  kill(pid_, SIGSTOP);
  const std::string b = home_ + "/B.json";
  const std::string c = home_ + "/C.json";
  ASSERT_TRUE(base::WriteFileAtomically(b, "[1]").ok());
  ASSERT_TRUE(base::WriteFileAtomically(c, "[2]").ok());
  const pid_t second = Launch({b}, home_);
  const bool own_window = WaitFor([&] { return Windows(second, "^B.json - ").size() == 1; });
  kill(pid_, SIGCONT);
  EXPECT_TRUE(own_window);
  // A later launch is served after the stale one: once its window is there, the stale text has
  // had its turn.
  EXPECT_EQ(ExitStatusWithin(Launch({c}, home_), 30000), 0);
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^C.json - ").size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Windows(pid_, "^B.json - ").empty());
}

// Connections that open the channel and say nothing do not hold up a launch: it hands its file
// over within its time, and the file opens once, in the running instance.
TEST_F(ViewerProgram, IdleConnectionsDoNotHoldUpAHandOver) {
  Start({});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = home_ + "/VantrelSingleInstance";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  std::vector<int> idle;
  for (int i = 0; i < 5; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  const std::string b = home_ + "/B.json";
  ASSERT_TRUE(base::WriteFileAtomically(b, "[1]").ok());
  const pid_t second = Launch({b}, home_);
  EXPECT_EQ(ExitStatusWithin(second, 30000), 0);
  EXPECT_TRUE(WaitFor([&] { return Windows(pid_, "^B.json - ").size() == 1; }));
  for (const int fd : idle) close(fd);
}

// SIGTERM ends the instance in order (as a forced update does, exit status 0), also inside a
// dialog; a launch it took while the dialog held it up still sees its file open, in a run of its
// own.
TEST_F(ViewerProgram, NamesTakenBeforeASigtermStillOpen) {
  const std::string broken = home_ + "/broken.json";
  const std::string b = home_ + "/B.json";
  ASSERT_TRUE(base::WriteFileAtomically(broken, "{\"a\": ").ok());
  ASSERT_TRUE(base::WriteFileAtomically(b, "[1]").ok());
  Start({broken});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^Error$").size() == 1; }));
  EXPECT_EQ(ExitStatusWithin(Launch({b}, home_), 30000), 0);

  kill(pid_, SIGTERM);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(&status); }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(OpensSomewhere("^B.json - Vantrel JSON Viewer$"));
}

// A launch confirms its hand-over just as the last window closes. From the close on, the
// instance takes nothing more: a sender is told that it is ending and opens its own window; what
// it took a moment before opens in a run of its own. No name is lost.
TEST_F(ViewerProgram, AHandOverAsTheLastWindowClosesIsNotLost) {
  const std::string a = home_ + "/A.json";
  const std::string b = home_ + "/B.json";
  const std::string c = home_ + "/C.json";
  for (const std::string& file : {a, b, c})
    ASSERT_TRUE(base::WriteFileAtomically(file, "[1]").ok());
  Start({a});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^A.json - ").size() == 1; }));
  const std::string socket_path = home_ + "/VantrelSingleInstance";

  // A launch's side, step by step: its text acknowledged, its confirmation held back.
  const int held = test_util::ConnectTo(socket_path);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(test_util::SendAll(held, test_util::Frame(b)));
  ASSERT_EQ(test_util::ReadByte(held), base::kLocalChannelAcknowledge);
  Type(Windows(pid_, "^A.json - ").front(), "alt+F4");
  // Senders that give up after the acknowledgement, until one finds the instance ending: it
  // answers so (or, ended, is gone).
  ASSERT_TRUE(WaitFor(
      [&] {
        const int probe = test_util::ConnectTo(socket_path);
        if (probe < 0) return true;
        test_util::SendAll(probe, test_util::Frame(home_ + "/none.json"));
        const bool taken = test_util::ReadByte(probe) == base::kLocalChannelAcknowledge;
        close(probe);
        return !taken;
      },
      10000));
  test_util::SendAll(held, std::string(1, base::kLocalChannelAcknowledge));
  close(held);
  // A real launch meanwhile.
  Launch({c}, home_);

  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(&status); }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(OpensSomewhere("^B.json - Vantrel JSON Viewer$"));
  EXPECT_TRUE(OpensSomewhere("^C.json - Vantrel JSON Viewer$"));
}

// A FIFO where the credentials' key belongs does not hold the start up (opening one waits for a
// writer): the window comes, the FIFO makes way for a key of its own, and a later launch's file
// opens in the running instance as usual.
TEST_F(ViewerProgram, AFifoAtTheKeysPlaceDoesNotHoldUpTheStart) {
  const std::string user = home_ + "/user";
  const std::string key = user + "/.local/share/Vantrel/Viewer/url-credentials.key";
  ASSERT_TRUE(base::CreateDirectories(user + "/.local/share/Vantrel/Viewer", 0700).ok());
  ASSERT_EQ(mkfifo(key.c_str(), 0600), 0);
  // The start looks at the key only when there is a store to open.
  ASSERT_TRUE(base::CreateDirectories(ConfigFolder(), 0700).ok());
  ASSERT_TRUE(base::WriteFileAtomically(ConfigFolder() + "/.uc", "sealed before").ok());
  pid_ = Launch({}, home_, user);
  const bool shown =
      WaitFor([&] { return Windows(pid_, "^Vantrel JSON Viewer$").size() == 1; }, 15000);
  if (!shown) {
    // Let a start caught on the FIFO go, so the test ends.
    const int writer = open(key.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  }
  ASSERT_TRUE(shown);
  struct stat info {};
  ASSERT_EQ(lstat(key.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string b = home_ + "/B.json";
  ASSERT_TRUE(base::WriteFileAtomically(b, "[1]").ok());
  EXPECT_EQ(ExitStatusWithin(Launch({b}, home_, user), 30000), 0);
  EXPECT_TRUE(WaitFor([&] { return Windows(pid_, "^B.json - ").size() == 1; }));
}

// Keys typed while a step to a match expands the tree run inside that expansion's nested loop:
// Enter steps to the next match and a letter at once starts another search, which replaces the
// results the step is walking with. The program goes on and ends normally.
TEST_F(ViewerProgram, KeysTypedWhileAStepExpandsTheTree) {
  const std::string file = home_ + "/lines.jsonl";
  std::string lines;
  for (int i = 0; i < 2000; ++i)
    lines += R"({"id":)" + std::to_string(i) + R"(,"k":"abc","z":{"q":"abc"}})" + "\n";
  ASSERT_TRUE(base::WriteFileAtomically(file, lines).ok());
  Start({file});
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^lines.jsonl - ").size() == 1; }));
  const std::string window = Windows(pid_, "^lines.jsonl - ").front();
  Type(window, "ctrl+f a b c");
  for (const char* keys : {"Return d", "BackSpace Return Return d", "BackSpace F3 F3 F3 d",
                           "BackSpace Return d BackSpace Return d"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::Run("xdotool windowfocus --sync " + window + " key --delay 0 " + keys);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(Exited()) << "status " << exit_status_;
  Type(window, "alt+F4");
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(&status); }, 30000));
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A window closed while the first batch of its search expands the way to the first match: the
// expansion's nested loop runs the close, and the window goes only once the step has returned.
// The other window stays usable; the program ends normally with it.
TEST_F(ViewerProgram, WindowClosedWhileTheFirstSearchBatchIsShown) {
  const std::string file = home_ + "/big.json";
  std::string text = "{\"head\":1,\"big\":{";
  for (int i = 0; i < 1000000; ++i) text += "\"m" + std::to_string(i) + "\":0,";
  text += "\"zz\":\"QQQ\"}}";
  ASSERT_TRUE(base::WriteFileAtomically(file, text).ok());
  text = std::string();
  auto shown = [&](const std::string& window) {
    const std::vector<std::string> all = Windows(pid_, ".*");
    return std::find(all.begin(), all.end(), window) != all.end();
  };
  for (int delay_ms : {20, 100, 250}) {
    SCOPED_TRACE(delay_ms);
    Start({file});
    ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "^big.json - ").size() == 1; }, 30000));
    const std::string first = Windows(pid_, "^big.json - ").front();
    // New Window is refused while the document is still loading: ask until it comes.
    bool two = false;
    for (int attempt = 0; attempt < 20 && !two; ++attempt) {
      Type(first, "ctrl+shift+n");
      two = WaitFor([&] { return Windows(pid_, "Vantrel JSON Viewer$").size() >= 2; }, 1000);
    }
    ASSERT_TRUE(two);
    // The new window takes the focus as it settles; the keys below are for the first one.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Type(first, "ctrl+f");
    ::Run("xdotool windowfocus --sync " + first + " key Q sleep " +
          std::to_string(delay_ms / 1000.0) + " key alt+F4");
    ASSERT_TRUE(WaitFor([&] { return Exited() || !shown(first); }, 30000));
    ASSERT_FALSE(Exited()) << "status " << exit_status_;
    // A search of the windows may come back empty while the closed one is being torn down.
    std::vector<std::string> others;
    ASSERT_TRUE(WaitFor([&] {
      others = Windows(pid_, "Vantrel JSON Viewer$");
      return !others.empty();
    }, 5000));
    for (const std::string& other : others) Type(other, "alt+F4");
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return Exited(&status); }, 30000));
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    exited_ = false;
  }
}

}  // namespace
