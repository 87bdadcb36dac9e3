// Writes a settings object in the human-readable Config.json layout (see settings_json.h).
#include <cstdio>

#include "app/model/settings_json.h"

namespace app {

namespace {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

class Writer final : public TSettingsVisitor {
 public:
  explicit Writer(std::string& out, int depth) : out_(out), depth_(depth) {}

  // Closes the object that this writer's members were written into.
  void Close() {
    if (first_) {
      out_ += '}';
      return;
    }
    out_ += '\n';
    out_.append(depth_ - 1, '\t');
    out_ += '}';
  }

  bool Text(std::string_view key, std::string& value) override {
    Key(key);
    AppendJsonString(out_, value);
    return false;
  }
  bool Int(std::string_view key, std::int32_t& value) override {
    Key(key);
    out_ += std::to_string(value);
    return false;
  }
  bool KeptInt(std::string_view key, TKeptInt& value) override {
    Key(key);
    if (value.OtherJson().empty())
      out_ += std::to_string(static_cast<std::int32_t>(value));
    else
      out_ += value.OtherJson();
    return false;
  }
  bool Bool(std::string_view key, bool& value) override {
    Key(key);
    out_ += value ? "true" : "false";
    return false;
  }
  bool Texts(std::string_view key, std::vector<std::string>& value) override {
    Key(key);
    if (value.empty()) {
      out_ += "[]";
      return false;
    }
    out_ += '[';
    for (size_t i = 0; i < value.size(); ++i) {
      out_ += i == 0 ? "\n" : ",\n";
      out_.append(depth_ + 1, '\t');
      AppendJsonString(out_, value[i]);
    }
    out_ += '\n';
    out_.append(depth_, '\t');
    out_ += ']';
    return false;
  }
  bool Enum(std::string_view key, int& ordinal, std::span<const std::string_view> names) override {
    Key(key);
    // An ordinal outside the type cannot come from the reader; write the first name then.
    const bool known = ordinal >= 0 && static_cast<size_t>(ordinal) < names.size();
    AppendJsonString(out_, known ? names[ordinal] : names.front());
    return false;
  }
  void Section(std::string_view key, TSettingsObject& section) override {
    Key(key);
    out_ += '{';
    Writer nested(out_, depth_ + 1);
    section.VisitMembers(nested);
    nested.Close();
  }

  // Starts the object: only the writer of the whole text opens its own brace.
  void OpenRoot() { out_ += '{'; }

 private:
  void Key(std::string_view key) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_.append(depth_, '\t');
    AppendJsonString(out_, key);
    out_ += ": ";
  }

  std::string& out_;
  const int depth_;  // TABs before each member of this object
  bool first_ = true;
};

}  // namespace

std::string WriteSettingsJson(TSettingsObject& object) {
  std::string out;
  Writer writer(out, 1);
  writer.OpenRoot();
  object.VisitMembers(writer);
  writer.Close();
  out += '\n';
  return out;
}

}  // namespace app
