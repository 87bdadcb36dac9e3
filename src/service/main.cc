// vantrel-service: see vantrel_service.h. Prints the base address it serves on stdout once it
// listens, and stops cleanly on SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "service/vantrel_service.h"

int main(int argc, char** argv) {
  std::string error;
  const auto options =
      service::ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::fprintf(stderr, "vantrel-service: %s\n%s", error.c_str(),
                 std::string(service::ServiceUsage()).c_str());
    return 2;
  }
  // The signals are taken by one thread through sigwait; every other thread blocks them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto service = service::VantrelService::Create(*options, &error);
  if (!service) {
    std::fprintf(stderr, "vantrel-service: %s\n", error.c_str());
    return 1;
  }
  if (service->Bind() < 0) {
    std::fprintf(stderr, "vantrel-service: cannot listen on %s:%d\n", options->host.c_str(),
                 options->port);
    return 1;
  }
  std::thread stopper([&service, stop_signals] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    service->Stop();
  });
  std::printf("vantrel-service: serving %s\n", service->BaseUrl().c_str());
  std::fflush(stdout);
  service->Serve();
  // Serving may also end without a signal; either way the stopper is done with the service
  // before it goes.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}
