// Writes a settings object in the human-readable Config.json layout (see settings_json.h).
#include "app/model/settings_json.h"

namespace app {

namespace {

// The bytes the escape of `c` takes, 1 for a byte written as it is.
size_t EscapedSize(char c) {
  switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t': return 2;
    default: return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
  }
}

// Runs of bytes that need no escape are appended whole: a list of a million entries is written
// at each save.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    char escape[6] = {'\\', 0, 0, 0, 0, 0};
    switch (c) {
      case '"': escape[1] = '"'; break;
      case '\\': escape[1] = '\\'; break;
      case '\b': escape[1] = 'b'; break;
      case '\f': escape[1] = 'f'; break;
      case '\n': escape[1] = 'n'; break;
      case '\r': escape[1] = 'r'; break;
      case '\t': escape[1] = 't'; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        escape[1] = 'u';
        escape[2] = escape[3] = '0';
        escape[4] = kHex[c >> 4];
        escape[5] = kHex[c & 15];
      }
    }
    out.append(escape, EscapedSize(text[i]));
  }
  out.append(text.substr(plain));
  out += '"';
}

class Writer final : public SettingsVisitor {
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
  bool KeptInt(std::string_view key, KeptIntValue& value) override {
    Key(key);
    if (value.OtherJson().empty()) out_ += std::to_string(static_cast<std::int32_t>(value));
    else out_ += value.OtherJson();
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
  void Section(std::string_view key, SettingsObject& section) override {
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

size_t WrittenTextSize(std::string_view text) {
  size_t size = 2;
  for (const char c : text) size += EscapedSize(c);
  return size;
}

std::string WriteSettingsJson(SettingsObject& object, size_t expected_size) {
  std::string out;
  out.reserve(expected_size);
  Writer writer(out, 1);
  writer.OpenRoot();
  object.VisitMembers(writer);
  writer.Close();
  out += '\n';
  return out;
}

}  // namespace app
