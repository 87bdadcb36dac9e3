/*
 * Wires the service together. Create loads the data file, the static folder, the TLS files and the
 * line files. It builds a ServiceRouter whose report appender writes to the reports file. Start
 * opens the listening socket and starts the HTTP server with callbacks into the State. Each
 * request the server accepts goes through State::Answer: it logs the request to the optional
 * request file, decodes the path and passes a ServiceRequest to the router. Heads the server
 * refuses go through NoteRefusal instead. Stop drops the server; the destructor runs it before the
 * State is freed.
 */
#include "service/vantrel_service.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "base/file_util.h"
#include "service/form_fields.h"
#include "service/http_server.h"
#include "service/line_file.h"
#include "service/listen_socket.h"
#include "service/log_line.h"
#include "service/service_router.h"

namespace service {
namespace {

// One line of the request log: what was received, as it was received. The headers are an object
// in the order of their names' first appearance; a name sent more than once maps to the array of
// its values, in order, so that none is lost.
std::string RequestLine(const HttpRequest& request) {
  // `names` keeps the order of first appearance, which the sorted map loses. The map key is the
  // exact name, so "Host" and "host" are kept as separate entries.
  std::vector<std::string_view> names;
  std::map<std::string_view, std::vector<std::string_view>> values;
  for (const auto& [name, value] : request.headers) {
    std::vector<std::string_view>& same = values[name];
    if (same.empty()) names.push_back(name);
    same.push_back(value);
  }
  std::string line;
  line.reserve(128 + request.target.size() + request.body.size());
  line += "{\"method\":";
  AppendLogJsonString(line, request.method);
  line += ",\"target\":";
  AppendLogJsonString(line, request.target);
  line += ",\"headers\":{";
  for (const std::string_view name : names) {
    // A comma goes before every name but the first, which is the one written while the line still
    // ends in the opening brace.
    if (line.back() != '{') line += ',';
    AppendLogJsonString(line, name);
    line += ':';
    const std::vector<std::string_view>& same = values[name];
    // A single value is written as a string and repeated ones as an array. For example, two Accept
    // headers "a" and "b" give "Accept":["a","b"].
    if (same.size() > 1) line += '[';
    for (size_t i = 0; i < same.size(); ++i) {
      if (i > 0) line += ',';
      AppendLogJsonString(line, same[i]);
    }
    if (same.size() > 1) line += ']';
  }
  line += "},\"body\":";
  AppendLogJsonString(line, request.body);
  line += '}';
  return line;
}

// The operator's line for an answer: the status, and the reason when there is one.
std::string OutcomeText(int status, std::string_view reason) {
  // A status of 0 is printed as "connection closed" rather than as a number.
  std::string text = status ? std::to_string(status) : "connection closed";
  if (!reason.empty()) text.append(" (").append(reason).append(")");
  return text;
}

// The first header whose name matches regardless of case wins; when none matches, the result is an
// empty string.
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
  // The path is everything before the first '?'; a target without '?' is returned whole.
  return target.substr(0, target.find('?'));
}

}  // namespace

struct VantrelService::State {
  // Called on the server's threads.
  ServiceResponse Answer(HttpRequest request) const;
  void NoteRefusal(const HttpRequest& request, int status, std::string_view reason) const;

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
  const std::string_view raw_path = TargetPath(request);
  const std::optional<std::string> path = DecodeUrlPath(raw_path);
  // raw_path is a view into request.target, which stays intact because only the body is moved out
  // below.
  const std::string method = request.method;
  ServiceResponse answer;
  try {
    // The request is logged before routing, so one that then fails is still on file. Anything
    // thrown while logging or routing is answered 500, with the exception's text as the cause.
    if (requests) requests->Append(RequestLine(request));
    if (!path) {
      answer = {400, "text/plain; charset=utf-8", "broken %-escape in the path\n"};
    } else {
      const size_t query = request.target.find('?');
      answer = router->Handle({method, *path,
                               query == std::string::npos ? "" : request.target.substr(query + 1),
                               HeaderValue(request, "Content-Type"), std::move(request.body)});
    }
  } catch (const std::exception& failure) {
    answer = {500, "text/plain; charset=utf-8", "internal error\n",
              std::string("internal error: ") + failure.what()};
  }
  // The log shows the decoded path when decoding worked, and the raw path otherwise.
  PrintLogLine(method + " " + (path ? *path : std::string(raw_path)) + " " +
               OutcomeText(answer.status, answer.cause));
  return answer;
}

void VantrelService::State::NoteRefusal(const HttpRequest& request, int status,
                                        std::string_view reason) const {
  if (requests) requests->Append(RequestLine(request));
  PrintLogLine(request.method + " " + std::string(TargetPath(request)) + " " +
               OutcomeText(status, reason));
}

VantrelService::VantrelService(std::unique_ptr<State> state) : state_(std::move(state)) {}
VantrelService::~VantrelService() { Stop(); }

std::unique_ptr<VantrelService> VantrelService::Create(const ServiceOptions& options,
                                                       std::string* error) {
  auto state = std::make_unique<State>();
  state->options = options;
  std::optional<ServiceData> data = LoadServiceData(options.data_file, error);
  if (!data) return nullptr;
  // Without --static an empty StaticFiles is used, whose Open finds no name, so every /static/
  // request is 404.
  std::optional<StaticFiles> files = StaticFiles();
  // Load's result replaces the empty set inside the condition; nullopt ends Create with Load's
  // reason already in `error`.
  if (!options.static_dir.empty() && !(files = StaticFiles::Load(options.static_dir, error)))
    return nullptr;
  if (!options.cert_file.empty()) {
    HttpTls& tls = state->tls.emplace();
    // The certificate is read before the key; the first file that cannot be read ends Create.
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
  // The appender keeps a raw pointer. router is declared after reports in State, so the router is
  // destroyed first and never holds a freed LineFile.
  LineFile* reports = state->reports.get();
  state->router = std::make_unique<ServiceRouter>(
      std::move(*data), std::move(*files),
      [reports](std::string_view line, std::string* error) { return reports->Append(line, error); },
      UtcTimeText);
  return std::unique_ptr<VantrelService>(new VantrelService(std::move(state)));
}

int VantrelService::Start(std::string* error) {
  State& state = *state_;
  int port = -1;
  // `port` receives the port actually bound, which differs from the one asked for when that was 0.
  const int fd = OpenListenSocket(state.options.host, state.options.port, &port, error);
  if (fd < 0) return -1;
  const State* shared = &state;
  state.server = HttpServer::Start(
      fd, HttpLimits(), state.tls ? &*state.tls : nullptr,
      [shared](HttpRequest request) { return shared->Answer(std::move(request)); },
      [shared](const HttpRequest& request, int status, std::string_view reason) {
        shared->NoteRefusal(request, status, reason);
      },
      error);
  if (!state.server) return -1;
  state.port = port;
  return port;
}

void VantrelService::Stop() { state_->server.reset(); }

std::string VantrelService::BaseUrl() const {
  const std::string& host = state_->options.host;
  // A colon in the host can only come from a bracketed IPv6 address, since ParseListen strips the
  // brackets and refuses colons in unbracketed hosts. The brackets are therefore put back here.
  // Before Start, state_->port is still -1.
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(state_->options.cert_file.empty() ? "http" : "https") + "://" +
         (v6 ? "[" + host + "]" : host) + ":" + std::to_string(state_->port) + "/api/";
}

}  // namespace service
