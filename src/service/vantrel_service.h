// vantrel-service: the web service the viewer talks to, on cpp-httplib. It answers from a data
// file, appends usage reports to a reports file and serves a folder of images (see
// service_router.h for the request table and service_options.h for the command line).
#pragma once

#include <memory>
#include <string>

#include "service/service_options.h"

namespace service {

class VantrelService {
 public:
  // Reads the data file and the static folder, opens the reports file (and the request log),
  // and sets up the server (TLS when the options name a certificate). nullptr with a one-line
  // reason in `error` when any of that fails.
  static std::unique_ptr<VantrelService> Create(const ServiceOptions& options, std::string* error);
  ~VantrelService();
  // Owns a listening socket and the server's threads.
  VantrelService(const VantrelService&) = delete;
  VantrelService& operator=(const VantrelService&) = delete;

  // Binds the listening socket; returns the port (the one the system chose for port 0), or -1.
  int Bind();
  // Serves until Stop; blocks. Call after a successful Bind.
  void Serve();
  // Ends Serve. Any thread; also before Serve has started.
  void Stop();

  // The base address a client uses: "http://127.0.0.1:PORT/api/" (https with TLS). Valid after
  // Bind.
  std::string BaseUrl() const;

 private:
  struct State;
  explicit VantrelService(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace service
