// viewer-startup-bench: time from launching the viewer to its first window being shown, and from
// asking that window to close to the end of the program, under Xvfb (or any X server without a
// window manager).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" viewer-startup-bench VIEWER [RUNS] [FILE]
//   VANTREL_BENCH_RECENT=N ... : each run's Config.json holds a recent list of N entries ("/r/0"
//                                and on, short so that a million fit in a readable file); the
//                                limit stays 10, as a list that grew before a limit was set
//   VANTREL_BENCH_RECENT_LIMIT=M : ... with the limit M instead (M = N: a list kept whole)
//
// Each run starts VIEWER (with FILE when given) in a fresh private XDG_CONFIG_HOME, waits for the
// X server to report the mapping of a top-level window titled "... Vantrel JSON Viewer", then
// closes that window as a window manager would (WM_DELETE_WINDOW) and waits for the program to
// end: the close of the last window saves Config.json. The baseline is the fork and exec of
// /bin/true in the same loop: what no program start can avoid. Prints one JSON line with the
// median, minimum and maximum of the start, and the median and maximum of the close.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& config_home) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!config_home.empty()) setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

bool IsViewerWindow(Display* display, Window window) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || !name) return false;
  const std::string title = name;
  XFree(name);
  const std::string base = "Vantrel JSON Viewer";
  return title.size() >= base.size() && title.compare(title.size() - base.size(), base.size(), base) == 0;
}

// Milliseconds until a viewer window maps, which goes to `window`; negative on a time-out (10 s).
double TimeToFirstWindow(Display* display, const std::vector<std::string>& argv,
                         const std::string& config_home, pid_t* pid, Window* window) {
  XSync(display, True);  // drop stale events
  const auto start = Clock::now();
  *pid = Spawn(argv, config_home);
  const int fd = ConnectionNumber(display);
  while (Ms(start, Clock::now()) < 10000) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == MapNotify && IsViewerWindow(display, e.xmap.window)) {
        *window = e.xmap.window;
        return Ms(start, Clock::now());
      }
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 2000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  return -1;
}

// Milliseconds from asking `window` to close, as a window manager does, to the end of `pid`;
// negative on a time-out (60 s), after which the program is killed.
double TimeToExit(Display* display, Window window, pid_t pid) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const auto start = Clock::now();
  XSendEvent(display, window, False, NoEventMask, &e);
  XFlush(display);
  while (Ms(start, Clock::now()) < 60000) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return Ms(start, Clock::now());
    usleep(1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// A Config.json whose recent list holds `entries` paths under the limit `limit`, in the folder
// the viewer reads.
void WriteRecentConfig(const std::string& config_home, long entries, long limit) {
  const std::string folder = config_home + "/Vantrel/Viewer";
  std::system(("mkdir -p '" + folder + "'").c_str());
  std::string text = "{\"Recent\": {\"List\": [";
  for (long i = 0; i < entries; ++i) text += (i ? ",\"/r/" : "\"/r/") + std::to_string(i) + "\"";
  text += "], \"Limit\": " + std::to_string(limit) + "}}";
  if (FILE* f = std::fopen((folder + "/Config.json").c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

struct Stats {
  double median, min, max;
};

Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s VIEWER [RUNS] [FILE]\n", argv[0]);
    return 2;
  }
  const std::string viewer = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  std::vector<std::string> command{viewer};
  if (argc > 3) command.push_back(argv[3]);

  const char* recent_text = std::getenv("VANTREL_BENCH_RECENT");
  const long recent = recent_text ? std::atol(recent_text) : 0;
  const char* limit_text = std::getenv("VANTREL_BENCH_RECENT_LIMIT");
  const long limit = limit_text ? std::atol(limit_text) : 10;

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  char tmpl[] = "/tmp/viewer-startup-XXXXXX";
  const std::string root = mkdtemp(tmpl) ? tmpl : "/tmp";
  std::vector<double> shown, closed, baseline;
  for (int i = 0; i < runs; ++i) {
    const std::string home = root + "/run" + std::to_string(i);
    if (recent > 0) WriteRecentConfig(home, recent, limit);
    pid_t pid = 0;
    Window window = 0;
    const double ms = TimeToFirstWindow(display, command, home, &pid, &window);
    if (ms < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      std::fprintf(stderr, "run %d: no window within 10 s\n", i);
      return 1;
    }
    shown.push_back(ms);
    const double close_ms = TimeToExit(display, window, pid);
    if (close_ms < 0) {
      std::fprintf(stderr, "run %d: the program did not end within 60 s of the close\n", i);
      return 1;
    }
    closed.push_back(close_ms);

    const auto start = Clock::now();
    const pid_t t = Spawn({"/bin/true"}, "");
    waitpid(t, nullptr, 0);
    baseline.push_back(Ms(start, Clock::now()));
  }
  std::system(("rm -rf '" + root + "'").c_str());
  XCloseDisplay(display);

  const Stats s = Summarise(shown);
  const Stats c = Summarise(closed);
  const Stats b = Summarise(baseline);
  std::printf(
      "{\"op\":\"startup\",\"runs\":%d,\"document\":%s,\"recent_entries\":%ld,"
      "\"recent_limit\":%ld,\"first_window_ms_median\":%.1f,"
      "\"first_window_ms_min\":%.1f,\"first_window_ms_max\":%.1f,\"close_ms_median\":%.1f,"
      "\"close_ms_max\":%.1f,\"baseline_exec_ms_median\":%.2f,\"ratio_to_baseline\":%.1f}\n",
      runs, argc > 3 ? "true" : "false", recent, limit, s.median, s.min, s.max, c.median, c.max,
      b.median, b.median > 0 ? s.median / b.median : 0.0);
  return 0;
}
