#include "online/update_response.h"

#include <nlohmann/json.hpp>

namespace online {
namespace {

using Json = nlohmann::json;

// Collects the five string members of the top-level object; any other value at the top, or a
// named member that is not a string, stops the read.
class UpdateAnswerReader final : public nlohmann::json_sax<Json> {
 public:
  explicit UpdateAnswerReader(TVantrelUpdateResponse& out) : out_(out) {}

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& value) override {
    if (depth_ == 1 && target_) *target_ = value;
    target_ = nullptr;
    return depth_ > 0;
  }
  bool start_object(std::size_t) override { return Open(); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open() && depth_ > 1; }
  bool end_array() override { return Close(); }
  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    target_ = name == "min_version" ? &out_.min_version
              : name == "version"   ? &out_.version
              : name == "message"   ? &out_.message
              : name == "url"       ? &out_.url
              : name == "device"    ? &out_.device
                                    : nullptr;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A scalar is fine inside the object, unless it is the value of one of the five members.
  bool Scalar() { return depth_ > 0 && !(depth_ == 1 && target_); }
  bool Open() {
    if (depth_ == 1 && target_) return false;
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  TVantrelUpdateResponse& out_;
  std::string* target_ = nullptr;  // the member whose value comes next, at depth 1
  size_t depth_ = 0;
};

}  // namespace

std::optional<TVantrelUpdateResponse> ReadUpdateResponse(std::string_view text) {
  TVantrelUpdateResponse answer;
  UpdateAnswerReader reader(answer);
  try {
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return answer;
}

}  // namespace online
