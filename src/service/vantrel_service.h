// vantrel-service: the web service the viewer talks to. It answers from a data file, appends
// usage reports to a reports file and serves a folder of images (see service_router.h for the
// request table, service_options.h for the command line and http_server.h for the server and
// its limits).
#pragma once

#include <memory>
#include <string>

#include "service/service_options.h"

namespace service {

class VantrelService {
 public:
  // Reads the data file, the static folder and the certificate and key, and opens the reports
  // file (and the request log). nullptr with a one-line reason in `error` when any of that fails.
  static std::unique_ptr<VantrelService> Create(const ServiceOptions& options, std::string* error);
  // Stops.
  ~VantrelService();
  // Owns a listening socket and the server's threads.
  VantrelService(const VantrelService&) = delete;
  VantrelService& operator=(const VantrelService&) = delete;

  // Listens and answers from now on, on the server's own threads. Returns the port (the one the
  // system chose for port 0), or -1 with a one-line reason in `error`. Call once.
  int Start(std::string* error);
  // Closes the socket and every connection and waits for the server's threads. Not while Start
  // runs, nor from a request's own thread.
  void Stop();

  // The base address a client uses: "http://127.0.0.1:PORT/api/" (https with TLS). Valid after
  // Start.
  std::string BaseUrl() const;

 private:
  struct State;
  explicit VantrelService(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace service
