/*
 * Maps a parsed request to a ServiceResponse. Handle caps the body, then picks the handler by path
 * prefix and method, and checks the form content type for POSTs. The handlers decode their fields
 * with DecodeFormFields against a fixed list of allowed names. The update and message answers
 * share the data file's texts through shared_body, and static answers carry an opened file. event2
 * builds a report line with ReportLine and hands it to the injected appender; a failed append
 * becomes a 500 with a cause.
 */
#include "service/service_router.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "base/json_text.h"
#include "service/json_nesting.h"
#include "service/json_validation.h"

namespace service {
namespace {

constexpr std::string_view kApiPrefix = "/api/";
constexpr std::string_view kStaticPrefix = "/static/";
constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

ServiceResponse Error(int status, std::string_view reason) {
  return {status, "text/plain; charset=utf-8", std::string(reason) + "\n"};
}

ServiceResponse Json(std::string body) { return {200, std::string(kJsonType), std::move(body)}; }

ServiceResponse SharedJson(std::shared_ptr<const std::string> body) {
  ServiceResponse answer{200, std::string(kJsonType), {}};
  answer.shared_body = std::move(body);
  return answer;
}

bool IsFormType(std::string_view content_type) {
  // Only the media type before any ';' is compared, lowercased against the lowercase constant.
  // "Application/X-WWW-Form-Urlencoded; charset=utf-8" therefore matches.
  const std::string_view media = content_type.substr(0, content_type.find(';'));
  if (media.size() != kFormType.size()) return false;
  for (size_t i = 0; i < media.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(media[i])) != kFormType[i]) return false;
  return true;
}

}  // namespace

std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // "YYYY-MM-DDTHH:MM:SSZ" is 20 characters plus the terminator, which fits in 32.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

ServiceRouter::ServiceRouter(ServiceData data, StaticFiles files, ReportAppender append_report,
                             std::function<std::string()> now)
    : data_(std::move(data)),
      files_(std::move(files)),
      append_report_(std::move(append_report)),
      now_(std::move(now)) {}

ServiceResponse ServiceRouter::Handle(const ServiceRequest& request) const {
  // The size cap runs before the method and path checks, so an oversized body sent to an unknown
  // path gets 413, not 404.
  if (request.body.size() > kMaxBody) return Error(413, "request body too large");
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  if (request.path.starts_with(kStaticPrefix))
    return get ? Static(request) : Error(405, "method not allowed");
  if (!request.path.starts_with(kApiPrefix)) return Error(404, "not found");
  // `name` is everything after "/api/", so "/api/update/x" matches no handler and is 404.
  const std::string_view name = std::string_view(request.path).substr(kApiPrefix.size());
  if (name == "update") return get ? Update(request) : Error(405, "method not allowed");
  if (name == "message" || name == "event2") {
    if (!post) return Error(405, "method not allowed");
    if (!IsFormType(request.content_type)) return Error(415, "expected a URL-encoded form");
    return name == "message" ? Message(request) : Event(request);
  }
  return Error(404, "not found");
}

ServiceResponse ServiceRouter::Update(const ServiceRequest& request) const {
  std::string error;
  const auto fields = DecodeFormFields(request.query, {"device"}, &error);
  if (!fields) return Error(400, error);
  const auto device = fields->find("device");
  if (device == fields->end() || device->second.empty()) return Error(400, "device is missing");
  // The device check runs first, so a request with both faults reports the missing device.
  if (!request.body.empty()) return Error(400, "unexpected body");
  return SharedJson(data_.update_answer);
}

ServiceResponse ServiceRouter::Message(const ServiceRequest& request) const {
  std::string error;
  // A message must carry its fields in the body only; any query is refused before the body is
  // decoded.
  if (!request.query.empty()) return Error(400, "unexpected query");
  const auto fields = DecodeFormFields(
      request.body, {"app_id", "uid", "device_id", "last_seen_uid", "os"}, &error);
  if (!fields) return Error(400, error);
  return SharedJson(data_.messages_answer);
}

ServiceResponse ServiceRouter::Event(const ServiceRequest& request) const {
  std::string error;
  if (!request.query.empty()) return Error(400, "unexpected query");
  const auto fields = DecodeFormFields(request.body, {"uid", "view", "event", "data"}, &error);
  if (!fields) return Error(400, error);
  // now_ is called once per report, after the fields have decoded, so a refused form never reads
  // the clock.
  if (!append_report_(ReportLine(*fields, now_()), &error)) {
    ServiceResponse answer = Error(500, "report not stored");
    answer.cause = "report not stored: " + error;
    return answer;
  }
  return Json("{}");
}

ServiceResponse ServiceRouter::Static(const ServiceRequest& request) const {
  const std::string_view name = std::string_view(request.path).substr(kStaticPrefix.size());
  std::unique_ptr<FileBody> file = StaticFiles::IsPlainName(name) ? files_.Open(name) : nullptr;
  if (!file) return Error(404, "not found");
  ServiceResponse answer{200, std::string(StaticFiles::ContentTypeOf(name)), {}};
  answer.file = std::move(file);
  return answer;
}

std::string ServiceRouter::ReportLine(const FormFields& fields, std::string_view time) {
  // Room for the fields as they are: a megabyte of data is then copied once, into place.
  size_t room = 64 + time.size();
  for (const auto& [name, value] : fields) room += name.size() + value.size() + 8;
  std::string line;
  line.reserve(room);
  line += "{\"time\":";
  base::AppendJsonString(line, time);
  // Fields are always written in this order, whatever order the form used.
  for (const char* name : {"uid", "view", "event", "data"}) {
    line += ",\"";
    line += name;
    line += "\":";
    const auto it = fields.find(name);
    if (it == fields.end()) {
      line += "null";
    } else if (std::string_view(name) == "data" && IsJsonText(it->second, kMaxJsonDepth)) {
      // The client's own text: parsing and writing it back would drop repeated names and turn
      // -0 into 0 or 1e400 into null. Line breaks can only stand between its tokens; blanks
      // keep the report on its line.
      const size_t start = line.size();
      line += it->second;
      // Only the range just appended is rewritten, so newlines already escaped in earlier fields
      // are untouched.
      std::replace_if(line.begin() + start, line.end(),
                      [](char c) { return c == '\n' || c == '\r'; }, ' ');
    } else {
      // Any other field, and a "data" that is not JSON text, becomes a JSON string. For example,
      // data abc gives "data":"abc", while data {"a":1} is embedded as an object.
      base::AppendJsonString(line, it->second);
    }
  }
  line += '}';
  return line;
}

}  // namespace service
