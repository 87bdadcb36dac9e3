#include "service/vantrel_service.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/file_util.h"
#include "service/form_fields.h"
#include "service/http_server.h"
#include "service/line_file.h"
#include "service/listen_socket.h"
#include "service/log_line.h"
#include "service/service_router.h"

namespace service {
namespace {

// One line of the request log: what was received, as it was received.
std::string RequestLine(const HttpRequest& request) {
  nlohmann::ordered_json line;
  line["method"] = request.method;
  line["target"] = request.target;
  nlohmann::ordered_json headers = nlohmann::ordered_json::object();
  for (const auto& [name, value] : request.headers) headers[name] = value;
  line["headers"] = std::move(headers);
  line["body"] = request.body;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string HeaderValue(const HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return value;
  }
  return {};
}

std::string_view TargetPath(const HttpRequest& request) {
  const std::string_view target = request.target;
  return target.substr(0, target.find('?'));
}

}  // namespace

struct VantrelService::State {
  // Called on the server's threads.
  ServiceResponse Answer(HttpRequest request) const;
  void NoteRefusal(const HttpRequest& request, int status) const;

  // Constant once Create has returned.
  ServiceOptions options;
  std::unique_ptr<LineFile> reports;
  std::unique_ptr<LineFile> requests;  // may be null
  std::unique_ptr<ServiceRouter> router;
  std::optional<HttpTls> tls;
  // Set by Start, cleared by Stop.
  std::unique_ptr<HttpServer> server;
  int port = -1;
};

ServiceResponse VantrelService::State::Answer(HttpRequest request) const {
  if (requests) requests->Append(RequestLine(request));
  const std::string_view raw_path = TargetPath(request);
  const std::optional<std::string> path = DecodeUrlPath(raw_path);
  const std::string method = request.method;
  ServiceResponse answer;
  if (!path) {
    answer = {400, "text/plain; charset=utf-8", "broken %-escape in the path\n"};
  } else {
    const size_t query = request.target.find('?');
    answer = router->Handle({method, *path,
                             query == std::string::npos ? "" : request.target.substr(query + 1),
                             HeaderValue(request, "Content-Type"), std::move(request.body)});
  }
  PrintLogLine(method + " " + (path ? *path : std::string(raw_path)) + " " +
               std::to_string(answer.status));
  return answer;
}

void VantrelService::State::NoteRefusal(const HttpRequest& request, int status) const {
  if (requests) requests->Append(RequestLine(request));
  PrintLogLine(request.method + " " + std::string(TargetPath(request)) + " " +
               std::to_string(status));
}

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
  if (!options.cert_file.empty()) {
    HttpTls& tls = state->tls.emplace();
    for (const auto& [path, text] : {std::pair{&options.cert_file, &tls.cert_pem},
                                     std::pair{&options.key_file, &tls.key_pem}}) {
      if (!base::ReadFileToString(*path, text).ok()) {
        *error = "cannot read " + *path;
        return nullptr;
      }
    }
  }
  if (!(state->reports = LineFile::Open(options.reports_file, error))) return nullptr;
  if (!options.requests_file.empty() &&
      !(state->requests = LineFile::Open(options.requests_file, error)))
    return nullptr;
  LineFile* reports = state->reports.get();
  state->router = std::make_unique<ServiceRouter>(
      std::move(*data), std::move(*files),
      [reports](std::string_view line) { return reports->Append(line); }, UtcTimeText);
  return std::unique_ptr<VantrelService>(new VantrelService(std::move(state)));
}

int VantrelService::Start(std::string* error) {
  State& state = *state_;
  int port = -1;
  const int fd = OpenListenSocket(state.options.host, state.options.port, &port, error);
  if (fd < 0) return -1;
  const State* shared = &state;
  state.server = HttpServer::Start(
      fd, HttpLimits(), state.tls ? &*state.tls : nullptr,
      [shared](HttpRequest request) { return shared->Answer(std::move(request)); },
      [shared](const HttpRequest& request, int status) { shared->NoteRefusal(request, status); },
      error);
  if (!state.server) return -1;
  state.port = port;
  return port;
}

void VantrelService::Stop() { state_->server.reset(); }

std::string VantrelService::BaseUrl() const {
  const std::string& host = state_->options.host;
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(state_->options.cert_file.empty() ? "http" : "https") + "://" +
         (v6 ? "[" + host + "]" : host) + ":" + std::to_string(state_->port) + "/api/";
}

}  // namespace service
