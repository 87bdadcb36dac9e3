#include "service/vantrel_service.h"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "service/line_file.h"
#include "service/service_router.h"

namespace service {
namespace {

// httplib adds the peer's and its own address to the request headers; they were not sent.
bool IsPseudoHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

std::string RequestLine(const httplib::Request& request) {
  nlohmann::ordered_json line;
  line["method"] = request.method;
  line["target"] = request.target;
  nlohmann::ordered_json headers = nlohmann::ordered_json::object();
  for (const auto& [name, value] : request.headers)
    if (!IsPseudoHeader(name)) headers[name] = value;
  line["headers"] = std::move(headers);
  line["body"] = request.body;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

struct VantrelService::State {
  ServiceOptions options;
  std::unique_ptr<LineFile> reports;
  std::unique_ptr<LineFile> requests;  // may be null
  std::unique_ptr<ServiceRouter> router;
  std::unique_ptr<httplib::Server> server;
  int port = -1;
};

VantrelService::VantrelService(std::unique_ptr<State> state) : state_(std::move(state)) {}
VantrelService::~VantrelService() { Stop(); }

std::unique_ptr<VantrelService> VantrelService::Create(const ServiceOptions& options,
                                                       std::string* error) {
  auto state = std::make_unique<State>();
  state->options = options;
  std::optional<ServiceData> data = LoadServiceData(options.data_file, error);
  if (!data) return nullptr;
  std::optional<StaticFiles> files = StaticFiles();
  if (!options.static_dir.empty() && !(files = StaticFiles::Load(options.static_dir, error)))
    return nullptr;
  if (!(state->reports = LineFile::Open(options.reports_file, error))) return nullptr;
  if (!options.requests_file.empty() &&
      !(state->requests = LineFile::Open(options.requests_file, error)))
    return nullptr;
  LineFile* reports = state->reports.get();
  state->router = std::make_unique<ServiceRouter>(
      std::move(*data), std::move(*files),
      [reports](std::string_view line) { return reports->Append(line); }, UtcTimeText);

  if (options.cert_file.empty()) {
    state->server = std::make_unique<httplib::Server>();
  } else {
    auto tls = std::make_unique<httplib::SSLServer>(options.cert_file.c_str(),
                                                    options.key_file.c_str());
    if (!tls->is_valid()) {
      *error = "cannot use the certificate " + options.cert_file + " with the key " +
               options.key_file;
      return nullptr;
    }
    state->server = std::move(tls);
  }

  httplib::Server& server = *state->server;
  // The router applies the same cap; this one stops a large body before it is read.
  server.set_payload_max_length(ServiceRouter::kMaxBody);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  State* shared = state.get();
  const httplib::Server::Handler handle = [shared](const httplib::Request& request,
                                                   httplib::Response& response) {
    if (shared->requests) shared->requests->Append(RequestLine(request));
    const size_t query = request.target.find('?');
    ServiceRequest routed{request.method, request.path,
                          query == std::string::npos ? "" : request.target.substr(query + 1),
                          request.get_header_value("Content-Type"), request.body};
    const ServiceResponse answer = shared->router->Handle(routed);
    response.status = answer.status;
    response.set_content(answer.body, answer.content_type.c_str());
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Delete(".*", handle);
  server.Patch(".*", handle);
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        response.set_content("internal error\n", "text/plain; charset=utf-8");
      });
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    std::fprintf(stderr, "vantrel-service: %s %s %d\n", request.method.c_str(),
                 request.path.c_str(), response.status);
  });
  return std::unique_ptr<VantrelService>(new VantrelService(std::move(state)));
}

int VantrelService::Bind() {
  httplib::Server& server = *state_->server;
  const ServiceOptions& options = state_->options;
  if (options.port == 0) {
    state_->port = server.bind_to_any_port(options.host);
  } else {
    state_->port = server.bind_to_port(options.host, options.port) ? options.port : -1;
  }
  return state_->port;
}

void VantrelService::Serve() { state_->server->listen_after_bind(); }

void VantrelService::Stop() { state_->server->stop(); }

std::string VantrelService::BaseUrl() const {
  const std::string& host = state_->options.host;
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(state_->options.cert_file.empty() ? "http" : "https") + "://" +
         (v6 ? "[" + host + "]" : host) + ":" + std::to_string(state_->port) + "/api/";
}

}  // namespace service
