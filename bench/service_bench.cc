// vantrel-service-bench: vantrel-service under load, on 127.0.0.1 only.
//
//   vantrel-service-bench [SERVICE] [PART...]   SERVICE: the program to measure (default: the one
//                                               built beside this bench), so that two builds can
//                                               be compared; PART: the parts to run (default: all)
//
// Each part starts SERVICE afresh on a free loopback port with its files in a temporary folder,
// and prints one JSON line:
//   reports        8 writers each POST 32 usage reports of 1 MiB: answers and stored reports per
//                  second; baseline: the same bytes appended to a file of the same folder
//   slow_clients   1,000 connections that send one byte a second are held while 200 requests
//                  ask for the update answer one after the other: median and 99th percentile of
//                  their latency (requests without an answer within 5 s are counted apart);
//                  baseline: the same requests with no slow connection
//   header_flood   4 connections each send 1,000,000 header lines: the service's peak resident
//                  memory (VmHWM); baseline: its resident memory at rest before the flood
//   mixed_load     32 writers POST reports of 10 B to 4 MiB (sizes spread evenly on a log scale)
//                  for 60 s, one address: answers other than 200 (all of which are lost
//                  reports), those of reports up to 1 KiB apart, and reports stored
//   budget_attack  16 uploads from 127.0.0.2 announce 4 MiB each and send a byte every 5 s
//                  (reopened when closed) while 127.0.0.1 and 127.0.0.3 send 30 reports of 1 KiB
//                  and 1 MiB: how many of those are answered 200 and stored; the same again with
//                  uploads that send all but their last byte at once ("filled")
//   slow_readers   128 clients ask for a static file of 16 MiB and never read: the service's
//                  peak resident memory over 8 s; baseline: at rest before
//   shared_answers 10 clients POST message with a data file of 100 MB and never read: the same
//   trickle_cap    5,000 connections from 127.0.0.2-4 each send a byte of a request head that
//                  never ends once a second (reopened when closed) for 45 s, while requests for
//                  the update answer go one after the other, 40 ms apart: their latency and how
//                  many got no answer within 5 s, and the longest any trickling connection was
//                  held; baseline: the same requests before the trickle
// Every loop is bounded in count and time; nothing but 127.0.0.x is reached.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr char kData[] = R"({"update":{"version":"3.1"},"messages":[]})";

// What the service is started with besides its reports file.
struct ServiceFiles {
  std::string data = kData;
  // A file of this many bytes, served as /static/big.bin; 0: no static folder.
  size_t static_bytes = 0;
};

// The service, started with its files in a fresh folder and ended by SIGTERM.
class Service {
 public:
  explicit Service(const std::string& program, const ServiceFiles& files = {}) {
    char folder[] = "/tmp/vantrel-service-bench-XXXXXX";
    if (!mkdtemp(folder)) Fail("no temporary folder");
    folder_ = folder;
    std::ofstream(folder_ + "/data.json") << files.data;
    std::vector<std::string> args = {
        program,     "--listen", "127.0.0.1:0", "--data", folder_ + "/data.json",
        "--reports", reports()};
    if (files.static_bytes > 0) {
      mkdir((folder_ + "/static").c_str(), 0700);
      std::ofstream(folder_ + "/static/big.bin") << std::string(files.static_bytes, 'b');
      args.insert(args.end(), {"--static", folder_ + "/static"});
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) Fail("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);  // a log line per request would be measured too
      close(out[0]);
      execv(argv[0], argv.data());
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

// A connection to 127.0.0.1:port from the loopback address `source` (127.0.0.1 when null), or
// -1. Every send and receive waits at most `wait_ms`; `receive_buffer` > 0 shrinks the socket's
// receive buffer, for a client that reads nothing.
int Connect(int port, int wait_ms, const char* source = nullptr, int receive_buffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const timeval wait{wait_ms / 1000, (wait_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (receive_buffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  if (source) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      close(fd);
      return -1;
    }
  }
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
int Exchange(int port, const std::string& request, int wait_ms, const char* source = nullptr) {
  const int fd = Connect(port, wait_ms, source);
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

// Up to `count` requests one after the other, `pause` apart, until `deadline`.
Latencies TimeUpdates(int port, int count, Clock::time_point deadline, Clock::duration pause = {}) {
  std::vector<double> times;
  Latencies result;
  for (int i = 0; i < count && Clock::now() < deadline; ++i) {
    const auto start = Clock::now();
    if (Exchange(port, kUpdate, 5000) == 200) {
      times.push_back(Ms(Clock::now() - start));
    } else {
      ++result.unanswered;
    }
    std::this_thread::sleep_for(pause);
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

// The largest body the service takes.
constexpr size_t kMaxBody = 4u << 20;

std::string ReportHeaders(size_t body_size) {
  return "POST /api/event2 HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body_size) + "\r\n\r\n";
}

// One report whose body is `size` bytes (at least 6): "data=xxx...".
int PostReport(int port, size_t size, int wait_ms, const char* source = nullptr) {
  static const std::string filler(kMaxBody, 'x');
  const int fd = Connect(port, wait_ms, source);
  if (fd < 0) return 0;
  // A service that answers before it has read the body stops the sending: its answer is read
  // all the same.
  if (SendAll(fd, ReportHeaders(size) + "data=")) SendAll(fd, filler.substr(0, size - 5));
  const int status = ReadStatus(fd);
  close(fd);
  return status;
}

// {"200":n,...}: how many answers had each status (0: none came).
std::string StatusCounts(const std::map<int, int>& statuses) {
  std::string text = "{";
  for (const auto& [status, count] : statuses)
    text +=
        (text.size() > 1 ? ",\"" : "\"") + std::to_string(status) + "\":" + std::to_string(count);
  return text + "}";
}

int CountOtherThan200(const std::map<int, int>& statuses) {
  int others = 0;
  for (const auto& [status, count] : statuses)
    if (status != 200) others += count;
  return others;
}

void MixedLoad(const std::string& program) {
  constexpr int kWriters = 32;
  constexpr auto kRun = std::chrono::seconds(60);
  Service service(program);
  std::mutex mutex;
  std::map<int, int> statuses;
  int small_not_200 = 0;
  double megabytes = 0;
  const auto start = Clock::now();
  const auto deadline = start + kRun;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      std::mt19937_64 random(static_cast<uint64_t>(w) + 1);
      std::uniform_real_distribution<double> exponent(std::log(10.0),
                                                      std::log(static_cast<double>(kMaxBody)));
      while (Clock::now() < deadline) {
        const size_t size =
            std::clamp<size_t>(static_cast<size_t>(std::exp(exponent(random))), 10, kMaxBody);
        const int status = PostReport(service.port(), size, 30000);
        const std::lock_guard<std::mutex> lock(mutex);
        ++statuses[status];
        if (status != 200 && size <= 1024) ++small_not_200;
        megabytes += size / 1048576.0;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  const double seconds = Ms(Clock::now() - start) / 1000;
  int sent = 0;
  for (const auto& [status, count] : statuses) sent += count;
  std::printf(
      "{\"op\":\"mixed_load\",\"writers\":%d,\"seconds\":%.1f,\"sent\":%d,\"mb_sent\":%.0f,"
      "\"not_200\":%d,\"not_200_up_to_1kib\":%d,\"statuses\":%s,\"stored\":%zu}\n",
      kWriters, seconds, sent, megabytes, CountOtherThan200(statuses), small_not_200,
      StatusCounts(statuses).c_str(), CountLines(service.reports()));
}

// `filled`: each upload sends all of its body but the last byte at once; else a byte every 5 s.
void BudgetAttack(const std::string& program, bool filled) {
  constexpr int kUploads = 16;
  constexpr int kReports = 30;
  Service service(program);
  std::atomic<bool> stop{false};
  std::atomic<int> opened{0};
  std::thread attacker([&] {
    struct Upload {
      int fd = -1;
      size_t sent = 0;  // of the body
      Clock::time_point next_byte;
    };
    std::vector<Upload> uploads(kUploads);
    const std::string head = ReportHeaders(kMaxBody);
    const std::string body(kMaxBody - 1, 'x');
    while (!stop) {
      const auto now = Clock::now();
      for (Upload& upload : uploads) {
        pollfd p{upload.fd, POLLIN, 0};
        if (upload.fd >= 0 && poll(&p, 1, 0) > 0) {  // answered or closed by the service
          close(upload.fd);
          upload.fd = -1;
        }
        if (upload.fd < 0) {
          upload = Upload{Connect(service.port(), 10000, "127.0.0.2"), 0, now};
          if (upload.fd < 0 || !SendAll(upload.fd, head)) continue;
          ++opened;
        }
        if (filled) {
          const ssize_t n = send(upload.fd, body.data() + upload.sent, body.size() - upload.sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) upload.sent += static_cast<size_t>(n);
        } else if (now >= upload.next_byte) {
          send(upload.fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          upload.next_byte = now + std::chrono::seconds(5);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const Upload& upload : uploads)
      if (upload.fd >= 0) close(upload.fd);
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the uploads in place
  std::map<int, int> statuses;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(60);
  for (int i = 0; i < kReports && Clock::now() < deadline; ++i) {
    const size_t size = i % 2 ? (1u << 20) : 1024;
    ++statuses[PostReport(service.port(), size, 10000, i % 4 < 2 ? "127.0.0.1" : "127.0.0.3")];
  }
  const double seconds = Ms(Clock::now() - start) / 1000;
  stop = true;
  attacker.join();
  std::printf(
      "{\"op\":\"budget_attack\",\"mode\":\"%s\",\"uploads\":%d,\"uploads_opened\":%d,"
      "\"reports\":%d,\"answered_200\":%d,\"statuses\":%s,\"stored\":%zu,\"seconds\":%.1f}\n",
      filled ? "filled" : "trickle", kUploads, opened.load(), kReports,
      statuses.count(200) ? statuses[200] : 0, StatusCounts(statuses).c_str(),
      CountLines(service.reports()), seconds);
}

// The service's resident memory while `clients` connections that never read have each sent
// `request`: the highest of samples taken over 8 s, and at rest before.
struct HeldAnswers {
  double rest_mb = 0;
  double peak_mb = 0;
  int connected = 0;
  bool answers_after = false;
};

HeldAnswers HoldAnswers(const Service& service, const std::string& request, int clients) {
  HeldAnswers result;
  result.rest_mb = service.MemoryMb("VmRSS");
  std::vector<int> readers;
  for (int i = 0; i < clients; ++i) {
    const int fd = Connect(service.port(), 5000, nullptr, 4096);
    if (fd < 0) break;
    if (SendAll(fd, request)) ++result.connected;
    readers.push_back(fd);
  }
  // Short of the 10 s after which the service drops a client that takes nothing.
  for (int i = 0; i < 80; ++i) {
    result.peak_mb = std::max(result.peak_mb, service.MemoryMb("VmRSS"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  result.answers_after = Exchange(service.port(), kUpdate, 5000) == 200;
  for (const int fd : readers) close(fd);
  return result;
}

void SlowReaders(const std::string& program) {
  constexpr int kReaders = 128;
  constexpr size_t kFile = 16u << 20;
  Service service(program, {kData, kFile});
  if (Exchange(service.port(), kUpdate, 5000) != 200) Service::Fail("no answer at rest");
  const HeldAnswers held = HoldAnswers(
      service, "GET /static/big.bin HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n",
      kReaders);
  std::printf(
      "{\"op\":\"slow_readers\",\"readers\":%d,\"file_mb\":%zu,\"connected\":%d,"
      "\"peak_rss_mb\":%.1f,\"baseline_rest_rss_mb\":%.1f,\"growth_mb\":%.1f,"
      "\"answers_after\":%s}\n",
      kReaders, kFile >> 20, held.connected, held.peak_mb, held.rest_mb,
      held.peak_mb - held.rest_mb, held.answers_after ? "true" : "false");
}

void SharedAnswers(const std::string& program) {
  constexpr int kClients = 10;
  constexpr int kMessages = 100000;
  std::string data = R"({"update":{"version":"3.1"},"messages":[)";
  const std::string text(1000, 't');
  for (int i = 0; i < kMessages; ++i) {
    if (i) data += ',';
    data += R"({"uid":"m)";
    data += std::to_string(i);
    data += R"(","text":")";
    data += text;
    data += "\"}";
  }
  data += "]}";
  Service service(program, {data, 0});
  const std::string request =
      "POST /api/message HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 5\r\n\r\nuid=x";
  if (Exchange(service.port(), request, 30000) != 200) Service::Fail("no answer at rest");
  const HeldAnswers held = HoldAnswers(service, request, kClients);
  std::printf(
      "{\"op\":\"shared_answers\",\"clients\":%d,\"answer_mb\":%.0f,\"connected\":%d,"
      "\"peak_rss_mb\":%.1f,\"baseline_rest_rss_mb\":%.1f,\"growth_mb\":%.1f,"
      "\"answers_after\":%s}\n",
      kClients, data.size() / 1048576.0, held.connected, held.peak_mb, held.rest_mb,
      held.peak_mb - held.rest_mb, held.answers_after ? "true" : "false");
}

void TrickleCap(const std::string& program) {
  constexpr int kTrickling = 5000;
  constexpr auto kRun = std::chrono::seconds(45);
  const char* const kSources[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  const std::string head = "GET /api/update?device=Linux HTTP/1.1\r\nHost: bench\r\nX-Slow: ";
  Service service(program);
  const Latencies baseline =
      TimeUpdates(service.port(), 20, Clock::now() + std::chrono::seconds(30));

  struct Trickler {
    int fd = -1;
    Clock::time_point opened;
  };
  std::vector<Trickler> tricklers(kTrickling);
  auto open = [&](Trickler& t, int i) {
    t = {Connect(service.port(), 2000, kSources[i % 3]), Clock::now()};
    if (t.fd >= 0) send(t.fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  };
  const auto start = Clock::now();
  for (int i = 0; i < kTrickling; ++i) open(tricklers[i], i);
  int opened_at_start = 0;
  for (const Trickler& t : tricklers) opened_at_start += t.fd >= 0;
  std::atomic<bool> stop{false};
  int reopened = 0;
  double longest_closed_s = 0;
  std::thread ticker([&] {
    std::vector<pollfd> polled(kTrickling);
    while (!stop) {
      for (int i = 0; i < kTrickling; ++i) polled[i] = {tricklers[i].fd, POLLIN, 0};
      poll(polled.data(), polled.size(), 0);
      for (int i = 0; i < kTrickling && !stop; ++i) {
        Trickler& t = tricklers[i];
        if (t.fd >= 0 && polled[i].revents == 0) {
          send(t.fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          continue;
        }
        if (t.fd >= 0) {  // closed by the service
          longest_closed_s = std::max(longest_closed_s, Ms(Clock::now() - t.opened) / 1000);
          close(t.fd);
        }
        open(t, i);
        ++reopened;
      }
      for (int i = 0; i < 10 && !stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const Latencies loaded =
      TimeUpdates(service.port(), 2000, start + kRun, std::chrono::milliseconds(40));
  stop = true;
  ticker.join();
  double longest_open_s = 0;
  int open_at_end = 0;
  for (const Trickler& t : tricklers) {
    if (t.fd < 0) continue;
    ++open_at_end;
    longest_open_s = std::max(longest_open_s, Ms(Clock::now() - t.opened) / 1000);
    close(t.fd);
  }
  std::printf(
      "{\"op\":\"trickle_cap\",\"trickling\":%d,\"opened_at_start\":%d,\"reopened\":%d,"
      "\"open_at_end\":%d,\"longest_held_s\":%.1f,\"requests\":%d,\"answered\":%d,"
      "\"unanswered\":%d,\"median_ms\":%.2f,\"p99_ms\":%.2f,\"baseline_median_ms\":%.2f,"
      "\"baseline_p99_ms\":%.2f}\n",
      kTrickling, opened_at_start, reopened, open_at_end,
      std::max(longest_closed_s, longest_open_s), loaded.answered + loaded.unanswered,
      loaded.answered, loaded.unanswered, loaded.median_ms, loaded.p99_ms, baseline.median_ms,
      baseline.p99_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : VANTREL_SERVICE_PROGRAM;
  signal(SIGPIPE, SIG_IGN);
  // The slow clients and the trickling connections take a descriptor each.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const std::vector<std::pair<std::string, void (*)(const std::string&)>> parts = {
      {"reports", Reports},
      {"slow_clients", SlowClients},
      {"header_flood", HeaderFlood},
      {"mixed_load", MixedLoad},
      {"budget_attack",
       [](const std::string& p) {
         BudgetAttack(p, false);
         std::fflush(stdout);
         BudgetAttack(p, true);
       }},
      {"slow_readers", SlowReaders},
      {"shared_answers", SharedAnswers},
      {"trickle_cap", TrickleCap},
  };
  const std::vector<std::string> chosen(argv + std::min(argc, 2), argv + argc);
  for (const auto& [name, run] : parts) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), name) == chosen.end()) continue;
    run(program);
    std::fflush(stdout);
  }
  return 0;
}
