// What vantrel-service answers, apart from the sockets: every request goes through Handle, which
// validates it and produces the answer, so the whole request table is testable without a server.
//
//   GET  /api/update?device=OS   the data file's "update" object
//   POST /api/message            the data file's "messages" array; form fields app_id, uid,
//                                device_id, last_seen_uid, os
//   POST /api/event2             appends {"time","uid","view","event","data"} to the reports
//                                file; form fields uid, view, event, data
//   GET  /static/NAME            a file of the --static folder
//
// Validation: the body is capped (413 beyond), POST bodies must be URL-encoded forms (415
// otherwise), only the listed fields are accepted and each at most once, and a form that does
// not decode to UTF-8 text gives 400; an unknown path is 404 and a known path with another
// method 405.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/form_fields.h"
#include "service/service_data.h"
#include "service/static_files.h"

namespace service {

struct ServiceRequest {
  std::string method;
  std::string path;          // without the query
  std::string query;         // raw, without '?'
  std::string content_type;  // as sent
  std::string body;
};

// An answer's body is `body` or, set instead, `shared_body`, a text that many answers share (the
// data file's), or `file`, a static file sent from the file itself: neither is copied for each
// answer.
struct ServiceResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string cause;  // why a 500 was answered, for the operator's log; never sent
  std::shared_ptr<const std::string> shared_body;
  std::unique_ptr<FileBody> file;
};

class ServiceRouter {
 public:
  // Largest request body taken.
  static constexpr size_t kMaxBody = 4u << 20;

  // `append_report` stores one report line and returns false with the reason in `error` when it
  // could not (answered 500, the reason as the cause); it is called from the server's threads.
  // `now` gives the report's time as text.
  using ReportAppender = std::function<bool(std::string_view line, std::string* error)>;
  ServiceRouter(ServiceData data, StaticFiles files, ReportAppender append_report,
                std::function<std::string()> now);

  // Any thread: the router's own state is constant after construction.
  ServiceResponse Handle(const ServiceRequest& request) const;

  // The report line for the fields of one event2 request at `time`: "data" is embedded as the
  // client sent it when it is a JSON text nested at most kMaxJsonDepth levels (its line breaks,
  // which can only stand between tokens, become blanks), else kept as a string; absent fields
  // are null.
  static std::string ReportLine(const FormFields& fields, std::string_view time);

 private:
  ServiceResponse Update(const ServiceRequest& request) const;
  ServiceResponse Message(const ServiceRequest& request) const;
  ServiceResponse Event(const ServiceRequest& request) const;
  ServiceResponse Static(const ServiceRequest& request) const;

  const ServiceData data_;
  const StaticFiles files_;
  const ReportAppender append_report_;
  const std::function<std::string()> now_;
};

// The current UTC time as "2026-12-12T22:10:05Z".
std::string UtcTimeText();

}  // namespace service
