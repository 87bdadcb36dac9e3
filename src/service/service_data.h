// The data file of vantrel-service: one JSON object {"update": {...}, "messages": [...]} whose
// two members are the answers to "update" and "message", sent as they stand.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace service {

// Each answer is one text that every request sending it shares, never a copy per request: it
// is freed once the last answer that uses it has gone out.
struct ServiceData {
  std::shared_ptr<const std::string> update_answer;    // compact JSON object text
  std::shared_ptr<const std::string> messages_answer;  // compact JSON array text
};

// Reads and checks the data file. A missing member stands for an empty answer ({} or []).
// Returns nullopt with a one-line reason in `error` when the file cannot be read, is not JSON,
// nests deeper than kMaxJsonDepth (json_nesting.h), is not an object, or a member has the wrong
// type.
std::optional<ServiceData> LoadServiceData(const std::string& path, std::string* error);

}  // namespace service
