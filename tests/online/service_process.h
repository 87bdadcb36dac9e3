// The project's own vantrel-service, started by a test on 127.0.0.1 (a free port) with a data
// file, a reports file and a request log in a fresh temporary folder, and stopped (SIGTERM,
// then waited for) when the object goes away.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace test_util {

class ServiceProcess {
 public:
  // `data` is the data file's text. `extra` is added to the command line (--cert, --key, ...).
  // `port` 0 takes a free one (known only once the service runs; test_util::ClosedPort gives
  // one ahead, for data that names the service's own address). Throws std::runtime_error when
  // the service does not come up.
  explicit ServiceProcess(const std::string& data, std::vector<std::string> extra = {},
                          int port = 0);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // "http://127.0.0.1:PORT/api/" (https with a certificate).
  const std::string& BaseUrl() const { return base_url_; }
  const std::string& Folder() const { return folder_; }
  // The lines of the reports file and of the request log so far.
  std::vector<std::string> Reports() const;
  std::vector<std::string> Requests() const;
  // Stops the service now with `signal` (its port then refuses connections). Returns its exit
  // code (0 for a clean stop; a sanitizer's report makes it non-zero), or -1 when it was not
  // running or died of the signal.
  int Stop(int signal = SIGTERM);
  // Starts the service again after Stop, with the same command line and files (its port may
  // change: see BaseUrl). Throws std::runtime_error when it does not come up.
  void Restart();

 private:
  void Launch();

  std::vector<std::string> args_;
  std::string folder_;
  std::string base_url_;
  pid_t pid_ = -1;
};

}  // namespace test_util
