// Tolerant reader of Config.json (rules in settings_json.h).
//
// The reader walks the text once. For each member it asks the target object to name its members
// (VisitMembers) to a visitor that knows the key just read; the member whose name matches reads
// its value straight from the text, so a member is applied the moment it is read, in file
// order, and a setter with rules (Recent.Limit) sees exactly the state the members before it
// left. Recursion is bounded, so a hand-made file of nested brackets cannot exhaust the stack.
#include <charconv>
#include <cstdint>

#include "app/model/ascii_case.h"
#include "app/model/settings_json.h"
#include "base/char_codes.h"

namespace app {

namespace {

// Deeper unknown values than this make the text unreadable.
constexpr int kMaxDepth = 512;

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

bool IsTokenChar(char c) { return IsNameChar(c) || c == '+' || c == '-' || c == '.'; }

// A scalar as it stood in the text: a string's decoded content or a bare word (number or literal).
struct Scalar {
  enum Kind { kNone, kString, kWord } kind = kNone;
  std::string text;
};

bool ParseInt32(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  std::int32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // The next byte that is neither blank nor part of a comment, 0 at the end or after a fault.
  char Peek() {
    SkipBlanks();
    return ok_ && pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Advance() { ++pos_; }

  // A string at the cursor (double or single quotes), decoded; `out` may be null to skip it.
  bool ReadString(std::string* out) {
    const char quote = text_[pos_++];
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == quote) return true;
      if (c != '\\') {
        if (out) *out += c;
        continue;
      }
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      switch (e) {
        case 'b': Put(out, '\b'); break;
        case 'f': Put(out, '\f'); break;
        case 'n': Put(out, '\n'); break;
        case 'r': Put(out, '\r'); break;
        case 't': Put(out, '\t'); break;
        case 'u': ReadUnicodeEscape(out); break;
        default: Put(out, e);  // \" \\ \/ and, tolerated, any other escaped byte as itself
      }
    }
    Fail();  // unterminated
    return false;
  }

  // A bare word (number, true, false, null, unquoted name); empty when none stands here.
  std::string_view ReadWord(bool name_only) {
    const size_t start = pos_;
    while (pos_ < text_.size() && (name_only ? IsNameChar(text_[pos_]) : IsTokenChar(text_[pos_])))
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // A scalar at the cursor; containers are skipped and give kNone.
  Scalar ReadScalar(int depth) {
    Scalar scalar;
    const char c = Peek();
    if (c == '"' || c == '\'') {
      if (ReadString(&scalar.text)) scalar.kind = Scalar::kString;
    } else if (c == '{' || c == '[') {
      SkipValue(depth);
    } else {
      const std::string_view word = ReadWord(false);
      if (word.empty()) {
        Fail();
      } else {
        scalar.kind = Scalar::kWord;
        scalar.text = word;
      }
    }
    return scalar;
  }

  // The text of the value at the cursor as it stands, skipped; empty after a fault.
  std::string_view RawValue(int depth) {
    Peek();
    const size_t start = pos_;
    SkipValue(depth);
    return ok_ ? text_.substr(start, pos_ - start) : std::string_view();
  }

  void SkipValue(int depth) {
    const char c = Peek();
    if (!ok_) return;
    if (c == '"' || c == '\'') {
      ReadString(nullptr);
    } else if (c == '{' || c == '[') {
      if (depth >= kMaxDepth) return Fail();
      const char close = c == '{' ? '}' : ']';
      Advance();
      for (;;) {
        const char n = Peek();
        if (!ok_) return;
        if (n == close) return Advance();
        if (n == ',' || n == ':' || n == '=') {
          Advance();
          continue;
        }
        if (n == '\0' || n == '}' || n == ']') return Fail();
        SkipValue(depth + 1);
      }
    } else if (ReadWord(false).empty()) {
      Fail();
    }
  }

 private:
  static void Put(std::string* out, char c) {
    if (out) *out += c;
  }

  bool ReadHex4(std::uint32_t& code) {
    if (text_.size() - pos_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int v = base::HexValue(text_[pos_ + i]);
      if (v < 0) return false;
      code = code * 16 + v;
    }
    pos_ += 4;
    return true;
  }

  void ReadUnicodeEscape(std::string* out) {
    std::uint32_t code;
    if (!ReadHex4(code)) return Put(out, 'u');
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low;
      const size_t save = pos_;
      if (text_.substr(pos_, 2) == "\\u" && (pos_ += 2, ReadHex4(low)) && low >= 0xDC00 &&
          low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      } else {
        pos_ = save;
        code = 0xFFFD;
      }
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (out) base::AppendUtf8(*out, code);
  }

  void SkipBlanks() {
    while (ok_ && pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        const size_t eol = text_.find('\n', pos_);
        pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        const size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return Fail();
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool ok_ = true;
};

void ReadObject(Cursor& cursor, SettingsObject& object, int depth);

// Walks the list at the cursor (on its '['), letting `read_item` read each item; stops after the
// closing ']' or at a fault of the text.
template <typename ReadItem>
void WalkList(Cursor& cursor, ReadItem read_item) {
  cursor.Advance();
  for (;;) {
    const char c = cursor.Peek();
    if (!cursor.ok()) return;
    if (c == ']') return cursor.Advance();
    if (c == ',') {
      cursor.Advance();
      continue;
    }
    if (c == '\0' || c == '}' || c == ':') return cursor.Fail();
    read_item(cursor);
  }
}

// Finds the member named by one key of the file and reads its value from the cursor.
class MemberReader final : public SettingsVisitor {
 public:
  MemberReader(Cursor& cursor, std::string_view name, int depth)
      : cursor_(cursor), name_(name), depth_(depth) {}

  bool matched() const { return matched_; }

  bool Text(std::string_view key, std::string& value) override {
    if (!Match(key)) return false;
    Scalar s = cursor_.ReadScalar(depth_);
    if (s.kind != Scalar::kString) return false;
    value = std::move(s.text);
    return true;
  }
  bool Int(std::string_view key, std::int32_t& value) override {
    if (!Match(key)) return false;
    const Scalar s = cursor_.ReadScalar(depth_);
    return s.kind != Scalar::kNone && ParseInt32(s.text, value);
  }
  bool KeptInt(std::string_view key, KeptIntValue& value) override {
    if (!Match(key)) return false;
    const std::string_view raw = cursor_.RawValue(depth_);
    if (raw.empty()) return false;
    // Read again as a scalar: a number, also one given as a string, is the number.
    Cursor again(raw);
    const Scalar s = again.ReadScalar(depth_);
    std::int32_t number;
    if (s.kind != Scalar::kNone && ParseInt32(s.text, number)) value = number;
    else value = KeptIntValue::Other(std::string(raw));
    return true;
  }
  bool Bool(std::string_view key, bool& value) override {
    if (!Match(key)) return false;
    const Scalar s = cursor_.ReadScalar(depth_);
    if (s.kind == Scalar::kNone) return false;
    if (EqualsIgnoringAsciiCase(s.text, "true")) {
      value = true;
      return true;
    }
    if (EqualsIgnoringAsciiCase(s.text, "false")) {
      value = false;
      return true;
    }
    return false;
  }
  bool Texts(std::string_view key, std::vector<std::string>& value) override {
    if (!Match(key)) return false;
    if (cursor_.Peek() != '[') {
      cursor_.SkipValue(depth_);
      return false;
    }
    // Counted first and filled in place: a list of a million entries is stored without growing,
    // and a list read again (every window reads the file twice) reuses the buffer of the last
    // read. A fault in the text leaves the entries read before it, like the members before it.
    Cursor probe = cursor_;
    size_t strings = 0;
    WalkList(probe, [&](Cursor& item) {
      const char c = item.Peek();
      if (c == '"' || c == '\'') {
        if (item.ReadString(nullptr)) ++strings;
      } else {
        item.SkipValue(depth_ + 1);
      }
    });
    value.clear();
    value.reserve(strings);
    WalkList(cursor_, [&](Cursor& item) {
      // Only strings are entries; anything else in the list is dropped.
      Scalar s = item.ReadScalar(depth_ + 1);
      if (s.kind == Scalar::kString) value.push_back(std::move(s.text));
    });
    return true;
  }
  bool Enum(std::string_view key, int& ordinal, std::span<const std::string_view> names) override {
    if (!Match(key)) return false;
    const Scalar s = cursor_.ReadScalar(depth_);
    if (s.kind == Scalar::kNone) return false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (EqualsIgnoringAsciiCase(s.text, names[i])) {
        ordinal = static_cast<int>(i);
        return true;
      }
    }
    std::int32_t number;
    if (s.kind == Scalar::kWord && ParseInt32(s.text, number) && number >= 0 &&
        static_cast<size_t>(number) < names.size()) {
      ordinal = number;
      return true;
    }
    return false;
  }
  void Section(std::string_view key, SettingsObject& section) override {
    if (!Match(key)) return;
    if (cursor_.Peek() == '{') {
      ReadObject(cursor_, section, depth_ + 1);
    } else {
      cursor_.SkipValue(depth_);
    }
  }

 private:
  bool Match(std::string_view key) {
    if (matched_ || !cursor_.ok() || !EqualsIgnoringAsciiCase(key, name_)) return false;
    matched_ = true;
    return true;
  }

  Cursor& cursor_;
  const std::string_view name_;
  const int depth_;
  bool matched_ = false;
};

// Reads the object at the cursor (which stands on its '{') into `object`.
void ReadObject(Cursor& cursor, SettingsObject& object, int depth) {
  cursor.Advance();
  for (;;) {
    const char c = cursor.Peek();
    if (!cursor.ok()) return;
    if (c == '}') return cursor.Advance();
    if (c == ',') {
      cursor.Advance();
      continue;
    }
    std::string name;
    if (c == '"' || c == '\'') {
      if (!cursor.ReadString(&name)) return;
    } else {
      name = cursor.ReadWord(true);
      if (name.empty()) return cursor.Fail();
    }
    const char colon = cursor.Peek();
    if (colon != ':' && colon != '=') return cursor.Fail();
    cursor.Advance();
    if (cursor.Peek() == '\0') return cursor.Fail();
    MemberReader reader(cursor, name, depth);
    object.VisitMembers(reader);
    if (!reader.matched()) cursor.SkipValue(depth);
  }
}

}  // namespace

bool ReadSettingsJson(std::string_view text, SettingsObject& object) {
  Cursor cursor(text);
  if (cursor.Peek() != '{') return false;
  ReadObject(cursor, object, 1);
  if (!cursor.ok()) return false;
  cursor.Peek();
  return cursor.ok() && cursor.AtEnd();
}

}  // namespace app
