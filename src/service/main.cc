// vantrel-service: see vantrel_service.h. Prints the base address it serves on stdout once it
// listens, and stops cleanly on SIGINT, SIGTERM or SIGHUP (its terminal closed): a stop lets the
// reports being written finish their lines.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "service/log_line.h"
#include "service/vantrel_service.h"

namespace {

// Every connection takes a descriptor, and the server takes as many connections as the soft
// limit leaves room for: raise it as far as the hard limit allows.
void RaiseOpenFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

// Report bodies, their lines and the answers come and go by the megabyte, on several threads.
// The C library would hand much of what they free back to the system, and map it again for the
// next ones, page by page: that took more of a report's time than reading and storing it. Memory
// freed is kept for reuse instead, up to twice what request bodies may hold at once.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options =
      service::ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    service::PrintLogLine(error);
    std::fputs(std::string(service::ServiceUsage()).c_str(), stderr);
    return 2;
  }
  // The signals are taken by this thread through sigwait; the server's threads, started later,
  // inherit the blocked set.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  RaiseOpenFileLimit();
  KeepFreedMemory();

  auto service = service::VantrelService::Create(*options, &error);
  if (!service || service->Start(&error) < 0) {
    service::PrintLogLine(error);
    return 1;
  }
  std::printf("vantrel-service: serving %s\n", service->BaseUrl().c_str());
  std::fflush(stdout);
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  service->Stop();
  return 0;
}
