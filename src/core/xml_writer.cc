#include "core/xml_writer.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "core/block_scan.h"
#include "core/export_walk.h"
#include "core/json_reader.h"
#include "core/value_token.h"

namespace core {

namespace {

// Text starting with U+FFF0 or U+FFF1 loses those three bytes: they mark a value's type inside
// some producers and are no part of the text.
std::string_view WithoutTypeMark(const char* text, size_t length) {
  if (length >= 3 && static_cast<uint8_t>(text[0]) == 0xEF &&
      static_cast<uint8_t>(text[1]) == 0xBF &&
      (static_cast<uint8_t>(text[2]) == 0xB0 || static_cast<uint8_t>(text[2]) == 0xB1)) {
    return {text + 3, length - 3};
  }
  return {text, length};
}

// The closing quote of the string at `open` when its bytes are already its XML text (no escape,
// no control byte, nothing XML escapes), else nullptr. One pass where the general path takes two.
const char* FindXmlReadyStringEnd(const char* open) {
  const char* stop =
      block_scan::FindMarked<block_scan::ControlOrMask<'"', '\\', '&', '\'', '<', '>'>>(open + 1);
  return *stop == '"' ? stop : nullptr;
}

class XmlWriter : ExportWalk {
 public:
  XmlWriter(TTextWriter& writer, std::string_view text, bool formatted)
      : ExportWalk(writer, text), formatted_(formatted) {}

  ExportResult Run();

 private:
  // An element name: a decoded member name, or none (array items are then numbered).
  struct Name {
    Name() = default;
    Name(const char* name, size_t size) : text(name), length(size) {
      for (size_t i = 0; i < size && plain; ++i) {
        uint8_t c = static_cast<uint8_t>(name[i]);
        plain = c >= 0x20 && c != '"' && c != '&' && c != '\'' && c != '<' && c != '>';
      }
    }
    const char* text = nullptr;
    size_t length = 0;
    bool plain = true;  // nothing in it to escape: written as it is in every tag
  };

  // Each writes the value at `p` (its first byte) and returns the position just past it, or
  // nullptr after recording the failure. `depth` counts the containers open around the value.
  const char* Value(const char* p, Name name, int depth);
  const char* Array(const char* p, Name name, int depth);
  const char* Object(const char* p, int depth);
  bool Scalar(const ValueToken& token);

  void OpenTag(Name name, uint64_t index) {
    if (name.plain && name.text) {
      writer_.AddAround("<", name.text, name.length, ">");
      return;
    }
    writer_.Add('<');
    TagName(name, index);
    writer_.Add('>');
  }
  void CloseTag(Name name, uint64_t index) {
    // A closing tag that starts a line lines up with its opening tag.
    if (formatted_ && writer_.LastByte() == '\n') writer_.AddXmlIndent();
    if (name.plain && name.text) {
      writer_.AddAround("</", name.text, name.length, formatted_ ? ">\r\n" : ">");
      return;
    }
    writer_.Add("</", 2);
    TagName(name, index);
    writer_.Add('>');
    if (formatted_) writer_.Add("\r\n", 2);
  }
  void TagName(Name name, uint64_t index) {
    if (name.plain && name.text) {
      writer_.Add(name.text, name.length);
    } else if (name.text) {
      writer_.AddXmlEscaped(name.text, name.length);
    } else {
      // 20 digits at most; 32 bytes because GCC cannot see that and warns about the writer's
      // copy path for up to 32 bytes.
      char digits[32];
      auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
      writer_.Add(digits, static_cast<size_t>(end - digits));
    }
  }
  // Opens the content of an element on a new line one level deeper; returns whether it did.
  bool OpenNestedLevel() {
    if (!formatted_ || writer_.XmlValueCount <= 1) return false;
    writer_.Add("\r\n", 2);
    ++writer_.XmlLevel;
    return true;
  }
  void CloseNestedLevel(bool opened) {
    if (opened && writer_.XmlLevel > 0) --writer_.XmlLevel;
  }

  std::string scratch_;  // decoding of escaped names and strings
  const bool formatted_;
};

ExportResult XmlWriter::Run() {
  WalkDocuments([&](const char* p) {
    SeparateDocument(p);
    const char* next = Value(p, Name{}, 0);
    writer_.XmlLevel = 0;
    writer_.XmlValueCount = 0;
    return next;
  });
  return Finish();
}

inline const char* XmlWriter::Value(const char* p, Name name, int depth) {
  if (formatted_) ++writer_.XmlValueCount;
  // Most values are strings without escapes, numbers and literals, written as they are.
  if (*p == '"') {
    if (const char* close = FindXmlReadyStringEnd(p)) {
      std::string_view text = WithoutTypeMark(p + 1, static_cast<size_t>(close - p - 1));
      writer_.Add(text.data(), text.size());
      return close + 1;
    }
    bool escaped;
    if (const char* close = FindCleanStringEnd(p, &escaped)) {
      std::string_view text(p + 1, static_cast<size_t>(close - p - 1));
      if (escaped && !DecodeQuotedString(ValueToken{ValueKind::kString, p, close + 1}, scratch_,
                                         &text)) {
        return FailDecoding(p, text.size());
      }
      text = WithoutTypeMark(text.data(), text.size());
      writer_.AddXmlEscaped(text.data(), text.size());
      return close + 1;
    }
  } else if (*p == '[') {
    return Array(p, name, depth);
  } else if (*p == '{') {
    return Object(p, depth);
  } else if (const char* end = MatchStrictNumber(p)) {
    writer_.Add(p, static_cast<size_t>(end - p));
    return end;
  }
  ValueToken token = ScanValueToken(p);
  switch (token.kind) {
    case ValueKind::kInvalid:
      return Fail(ExportError::kMalformed, p);
    case ValueKind::kArray:
      return Array(p, name, depth);
    case ValueKind::kObject:
      return Object(p, depth);
    default:
      return Scalar(token) ? token.end : nullptr;
  }
}

bool XmlWriter::Scalar(const ValueToken& token) {
  switch (token.kind) {
    case ValueKind::kNull:
      writer_.Add("null", 4);
      return true;
    case ValueKind::kString: {
      std::string_view text(token.start + 1, static_cast<size_t>(token.end - token.start - 2));
      if (std::memchr(text.data(), '\\', text.size()) &&
          !DecodeQuotedString(token, scratch_, &text)) {
        FailDecoding(token.start, text.size());
        return false;
      }
      text = WithoutTypeMark(text.data(), text.size());
      writer_.AddXmlEscaped(text.data(), text.size());
      return true;
    }
    case ValueKind::kSingleQuoted: {
      std::string_view text =
          WithoutTypeMark(token.start + 1, static_cast<size_t>(token.end - token.start - 2));
      writer_.AddXmlEscaped(text.data(), text.size());
      return true;
    }
    default:  // numbers, booleans, call forms and regular expressions as written
      writer_.AddXmlEscaped(token.start, static_cast<size_t>(token.end - token.start));
      return true;
  }
}

const char* XmlWriter::Array(const char* p, Name name, int depth) {
  if (depth >= kMaxJsonDepth) return Fail(ExportError::kTooDeep, p);
  Step step = NextArrayItem(p + 1);
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  if (step.kind == StepKind::kEnd) return step.p + 1;
  // Only the items of an array inside an element of its own (an item of another array) move one
  // level deeper; a member's items stand beside the other members.
  bool nested = !name.text && OpenNestedLevel();
  for (uint64_t index = 0;; ++index) {
    if (formatted_) writer_.AddXmlIndent();
    OpenTag(name, index);
    const char* next = Value(step.p, Name{}, depth + 1);
    if (!next) return nullptr;
    CloseTag(name, index);
    if (writer_.Failed()) return Fail(ExportError::kWriteFailed, next);
    step = NextArrayItem(next);
    if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : next);
    if (step.kind == StepKind::kEnd) break;
  }
  CloseNestedLevel(nested);
  return step.p + 1;
}

const char* XmlWriter::Object(const char* p, int depth) {
  if (depth >= kMaxJsonDepth) return Fail(ExportError::kTooDeep, p);
  Step step = NextMember(p + 1, /*first=*/true);
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  bool nested = OpenNestedLevel();
  // A decoded name gets a copy of its own: the scratch is reused inside the member's value, while
  // the name is still needed for its closing tag and for the items of its array.
  std::string decoded_name;
  while (step.kind == StepKind::kValue) {
    const char* name_at = step.p;
    Name name;
    const char* value_position = nullptr;
    if (*name_at == '"') {
      // Most names are already their XML text.
      if (const char* close = FindXmlReadyStringEnd(name_at)) {
        const char* colon = SkipJsonBlanks(close + 1);
        if (*colon == ':') {
          name.text = name_at + 1;
          name.length = static_cast<size_t>(close - name_at - 1);
          value_position = colon + 1;
        }
      }
    }
    if (!value_position) {
      // Names with escapes or with bytes XML escapes, names in other quotes or none.
      JsonMemberName member = ScanJsonMemberName(name_at);
      if (!member) return Fail(ExportError::kMalformed, name_at);
      std::string_view raw(member.NameStart, static_cast<size_t>(member.NameLength));
      if (*name_at == '"' && std::memchr(raw.data(), '\\', raw.size())) {
        std::string_view decoded;
        if (!DecodeQuotedName(raw, scratch_, &decoded)) return FailDecoding(name_at, raw.size());
        decoded_name.assign(decoded);
        raw = decoded_name;
      }
      name = Name{raw.data(), raw.size()};
      value_position = member.ValuePosition;
    }
    const char* value = SkipBlanksAndComments(value_position);
    if (!value) return Fail(ExportError::kMalformed, value_position);
    const char* next;
    if (*value == '[') {
      next = Value(value, name, depth + 1);
      if (!next) return nullptr;
    } else {
      if (formatted_) writer_.AddXmlIndent();
      OpenTag(name, 0);
      next = Value(value, Name{}, depth + 1);
      if (!next) return nullptr;
      CloseTag(name, 0);
    }
    if (writer_.Failed()) return Fail(ExportError::kWriteFailed, next);
    step = NextMember(next, /*first=*/false);
  }
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  CloseNestedLevel(nested);
  return step.p + 1;
}

}  // namespace

ExportResult WriteXmlMinifiedDocuments(TTextWriter& writer, std::string_view text) {
  return XmlWriter(writer, text, /*formatted=*/false).Run();
}

ExportResult WriteXmlFormattedDocuments(TTextWriter& writer, std::string_view text) {
  return XmlWriter(writer, text, /*formatted=*/true).Run();
}

}  // namespace core
