// vantrel-service-bench: vantrel-service under load, on 127.0.0.1 only.
//
//   vantrel-service-bench [SERVICE]     SERVICE: the program to measure (default: the one built
//                                       beside this bench), so that two builds can be compared
//
// Each part starts SERVICE afresh on a free loopback port with its files in a temporary folder,
// and prints one JSON line:
//   reports       8 writers each POST 32 usage reports of 1 MiB: answers and stored reports per
//                 second; baseline: the same bytes appended to a file of the same folder
//   slow_clients  1,000 connections that send one byte a second are held while 200 requests
//                 ask for the update answer one after the other: median and 99th percentile of
//                 their latency (requests without an answer within 5 s are counted apart);
//                 baseline: the same requests with no slow connection
//   header_flood  4 connections each send 1,000,000 header lines: the service's peak resident
//                 memory (VmHWM); baseline: its resident memory at rest before the flood
// Every loop is bounded in count and time; nothing but 127.0.0.1 is reached.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The service, started with its files in a fresh folder and ended by SIGTERM.
class Service {
 public:
  explicit Service(const std::string& program) {
    char folder[] = "/tmp/vantrel-service-bench-XXXXXX";
    if (!mkdtemp(folder)) Fail("no temporary folder");
    folder_ = folder;
    std::ofstream(folder_ + "/data.json") << R"({"update":{"version":"3.1"},"messages":[]})";
    int out[2];
    if (pipe(out) != 0) Fail("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);  // a log line per request would be measured too
      close(out[0]);
      execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--data",
            (folder_ + "/data.json").c_str(), "--reports", reports().c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (line.find("serving") == std::string::npos || colon == std::string::npos)
      Fail("the service did not start: " + line);
    port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~Service() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string folder() const { return folder_; }
  std::string reports() const { return folder_ + "/reports.jsonl"; }
  // A figure of /proc/PID/status in MiB ("VmRSS", "VmHWM").
  double MemoryMb(const std::string& key) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024;
    return 0;
  }

  [[noreturn]] static void Fail(const std::string& why) {
    std::fprintf(stderr, "vantrel-service-bench: %s\n", why.c_str());
    std::exit(1);
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A connection to 127.0.0.1:port, or -1. Every send and receive waits at most `wait_ms`.
int Connect(int port, int wait_ms) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const timeval wait{wait_ms / 1000, (wait_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The status of the answer on `fd` (read until the server closes), 0 when none came.
int ReadStatus(int fd) {
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  return answer.size() >= 12 && answer.rfind("HTTP/1.", 0) == 0 ? std::atoi(answer.c_str() + 9)
                                                                 : 0;
}

// One request on a new connection; its status, 0 when no answer came within `wait_ms`.
int Exchange(int port, const std::string& request, int wait_ms) {
  const int fd = Connect(port, wait_ms);
  if (fd < 0) return 0;
  const int status = SendAll(fd, request) ? ReadStatus(fd) : 0;
  close(fd);
  return status;
}

const std::string kUpdate =
    "GET /api/update?device=Linux HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";

size_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  size_t lines = 0;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    lines += std::count(buffer, buffer + in.gcount(), '\n');
  return lines;
}

void Reports(const std::string& program) {
  constexpr int kWriters = 8;
  constexpr int kEach = 32;
  constexpr size_t kBody = 1u << 20;
  const std::string head = "uid=bench&view=Main&event=Open&data=%7B%22Log%22%3A%22";
  const std::string tail = "%22%7D";
  const std::string body = head + std::string(kBody - head.size() - tail.size(), 'x') + tail;
  const std::string request =
      "POST /api/event2 HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  Service service(program);
  std::atomic<int> answered{0};
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  const auto start = Clock::now();
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kEach && Clock::now() < deadline; ++i)
        if (Exchange(service.port(), request, 10000) == 200) ++answered;
    });
  }
  for (std::thread& t : writers) t.join();
  const double seconds = Ms(Clock::now() - start) / 1000;
  const size_t stored = CountLines(service.reports());

  // Baseline: the same bytes appended to a file beside the reports, one write per report.
  const std::string copy_path = service.folder() + "/baseline";
  const int copy = open(copy_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const auto copy_start = Clock::now();
  for (int i = 0; i < kWriters * kEach; ++i)
    if (write(copy, body.data(), body.size()) != static_cast<ssize_t>(body.size())) break;
  const double copy_seconds = Ms(Clock::now() - copy_start) / 1000;
  close(copy);
  std::printf(
      "{\"op\":\"reports\",\"writers\":%d,\"body_bytes\":%zu,\"sent\":%d,\"answered_200\":%d,"
      "\"stored\":%zu,\"seconds\":%.3f,\"answered_per_s\":%.1f,\"stored_per_s\":%.1f,"
      "\"baseline_file_appends_per_s\":%.1f}\n",
      kWriters, body.size(), kWriters * kEach, answered.load(), stored, seconds,
      answered / seconds, stored / seconds, kWriters * kEach / copy_seconds);
}

struct Latencies {
  int answered = 0;
  int unanswered = 0;
  double median_ms = 0;
  double p99_ms = 0;
};

Latencies TimeUpdates(int port, int count, Clock::time_point deadline) {
  std::vector<double> times;
  Latencies result;
  for (int i = 0; i < count && Clock::now() < deadline; ++i) {
    const auto start = Clock::now();
    if (Exchange(port, kUpdate, 5000) == 200) {
      times.push_back(Ms(Clock::now() - start));
    } else {
      ++result.unanswered;
    }
  }
  result.answered = static_cast<int>(times.size());
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    result.median_ms = times[times.size() / 2];
    result.p99_ms = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  }
  return result;
}

void SlowClients(const std::string& program) {
  constexpr int kSlow = 1000;
  constexpr int kRequests = 200;
  Service service(program);
  const Latencies baseline =
      TimeUpdates(service.port(), kRequests, Clock::now() + std::chrono::seconds(30));

  // Each slow connection sends the next byte of a request whose header never ends, once a second.
  const std::string trickle = "POST /api/event2 HTTP/1.1\r\nHost: bench\r\nX-Slow: " +
                              std::string(4096, 'a');
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    const int fd = Connect(service.port(), 2000);
    if (fd < 0) break;
    slow.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread ticker([&] {
    for (size_t at = 0; !stop && at < trickle.size(); ++at) {
      for (const int fd : slow) send(fd, &trickle[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int i = 0; i < 10 && !stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a few bytes on every connection
  const Latencies loaded =
      TimeUpdates(service.port(), kRequests, Clock::now() + std::chrono::seconds(60));
  // Still open: the service has not closed them.
  int held = 0;
  for (const int fd : slow) {
    pollfd p{fd, POLLIN, 0};
    char c;
    if (poll(&p, 1, 0) == 0 || recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) > 0) ++held;
  }
  stop = true;
  ticker.join();
  for (const int fd : slow) close(fd);
  std::printf(
      "{\"op\":\"slow_clients\",\"slow_opened\":%zu,\"slow_held\":%d,\"requests\":%d,"
      "\"answered\":%d,\"unanswered\":%d,\"median_ms\":%.2f,\"p99_ms\":%.2f,"
      "\"baseline_median_ms\":%.2f,\"baseline_p99_ms\":%.2f,\"median_ratio\":%.1f}\n",
      slow.size(), held, loaded.answered + loaded.unanswered, loaded.answered, loaded.unanswered,
      loaded.median_ms, loaded.p99_ms, baseline.median_ms, baseline.p99_ms,
      baseline.median_ms > 0 ? loaded.median_ms / baseline.median_ms : 0);
}

void HeaderFlood(const std::string& program) {
  constexpr int kConnections = 4;
  constexpr int kLines = 1000000;
  Service service(program);
  if (Exchange(service.port(), kUpdate, 5000) != 200) Service::Fail("no answer before the flood");
  const double rest_mb = service.MemoryMb("VmRSS");
  std::string block;
  for (int i = 0; i < 10000; ++i) block += "a:b\r\n";
  std::atomic<long> sent_lines{0};
  std::vector<int> statuses(kConnections, 0);
  const auto start = Clock::now();
  std::vector<std::thread> flooders;
  for (int c = 0; c < kConnections; ++c) {
    flooders.emplace_back([&, c] {
      const int fd = Connect(service.port(), 60000);
      if (fd < 0) return;
      bool open = SendAll(fd, "GET /api/update?device=Linux HTTP/1.1\r\nHost: bench\r\n"
                              "Connection: close\r\n");
      for (int lines = 0; open && lines < kLines; lines += 10000) {
        open = SendAll(fd, block);
        if (open) sent_lines += 10000;
      }
      if (open) SendAll(fd, "\r\n");
      statuses[c] = ReadStatus(fd);
      close(fd);
    });
  }
  for (std::thread& t : flooders) t.join();
  const double seconds = Ms(Clock::now() - start) / 1000;
  const double peak_mb = service.MemoryMb("VmHWM");
  const double after_mb = service.MemoryMb("VmRSS");
  const bool answers_after = Exchange(service.port(), kUpdate, 5000) == 200;
  std::printf(
      "{\"op\":\"header_flood\",\"connections\":%d,\"lines_each\":%d,\"lines_sent\":%ld,"
      "\"status\":%d,\"seconds\":%.3f,\"peak_rss_mb\":%.1f,\"rss_after_mb\":%.1f,"
      "\"baseline_rest_rss_mb\":%.1f,\"peak_ratio\":%.1f,\"answers_after\":%s}\n",
      kConnections, kLines, sent_lines.load(), statuses[0], seconds, peak_mb, after_mb, rest_mb,
      rest_mb > 0 ? peak_mb / rest_mb : 0, answers_after ? "true" : "false");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : VANTREL_SERVICE_PROGRAM;
  signal(SIGPIPE, SIG_IGN);
  // The slow clients take a descriptor each.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  Reports(program);
  std::fflush(stdout);
  SlowClients(program);
  std::fflush(stdout);
  HeaderFlood(program);
  return 0;
}
