#include "core/xml_writer.h"

#include <charconv>
#include <cstring>
#include <string_view>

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

class XmlWriter {
 public:
  XmlWriter(TTextWriter& writer, char* text, bool formatted)
      : writer_(writer), text_(text), formatted_(formatted) {}

  ExportResult Run();

 private:
  // An element name: a decoded member name, or none (array items are then numbered).
  struct Name {
    const char* text = nullptr;
    size_t length = 0;
  };

  // Each writes the value at `p` (its first byte) and returns the position just past it, or
  // nullptr after recording the failure. `depth` counts the containers open around the value.
  char* Value(char* p, Name name, int depth);
  char* Array(char* p, Name name, int depth);
  char* Object(char* p, int depth);
  bool Scalar(const ValueToken& token);

  void OpenTag(Name name, uint64_t index) {
    writer_.Add('<');
    TagName(name, index);
    writer_.Add('>');
  }
  void CloseTag(Name name, uint64_t index) {
    // A closing tag that starts a line lines up with its opening tag.
    if (formatted_ && writer_.LastByte() == '\n') writer_.AddXmlIndent();
    writer_.Add("</", 2);
    TagName(name, index);
    writer_.Add('>');
    if (formatted_) writer_.Add("\r\n", 2);
  }
  void TagName(Name name, uint64_t index) {
    if (name.text) {
      writer_.AddXmlEscaped(name.text, name.length);
    } else {
      char digits[24];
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

  char* Fail(ExportError error, const char* at) {
    if (result_.ok()) {
      result_.error = error;
      result_.offset = at ? static_cast<size_t>(at - text_) : 0;
      if (error == ExportError::kWriteFailed) result_.write_error = writer_.ErrorNumber();
    }
    return nullptr;
  }

  TTextWriter& writer_;
  char* const text_;
  const bool formatted_;
  ExportResult result_;
};

ExportResult XmlWriter::Run() {
  bool previous_was_scalar = false;
  Step step = NextDocument(text_);
  while (step.kind == StepKind::kValue) {
    bool scalar = *step.p != '[' && *step.p != '{';
    if (scalar && previous_was_scalar) writer_.Add("\r\n", 2);
    char* next = Value(step.p, Name{}, 0);
    writer_.XmlLevel = 0;
    writer_.XmlValueCount = 0;
    if (!next) break;
    if (writer_.Failed()) {
      Fail(ExportError::kWriteFailed, next);
      break;
    }
    previous_was_scalar = scalar;
    step = NextDocument(next);
  }
  if (step.kind == StepKind::kError) Fail(ExportError::kMalformed, step.p);
  if (result_.ok() && writer_.Failed()) Fail(ExportError::kWriteFailed, nullptr);
  return result_;
}

char* XmlWriter::Value(char* p, Name name, int depth) {
  if (formatted_) ++writer_.XmlValueCount;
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
      // Decode in place; a NUL put just past the closing quote keeps the reader inside the token.
      char saved = *token.end;
      *token.end = '\0';
      JsonFieldReader reader;
      reader.Cursor = token.start;
      ReadJsonScalar(reader);
      *token.end = saved;
      if (!reader.Cursor || !reader.IsString) {
        Fail(ExportError::kMalformed, token.start);
        return false;
      }
      std::string_view text =
          WithoutTypeMark(reader.Value, static_cast<size_t>(reader.ValueLength));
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

char* XmlWriter::Array(char* p, Name name, int depth) {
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
    char* next = Value(step.p, Name{}, depth + 1);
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

char* XmlWriter::Object(char* p, int depth) {
  if (depth >= kMaxJsonDepth) return Fail(ExportError::kTooDeep, p);
  Step step = NextMember(p + 1, /*first=*/true);
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  bool nested = OpenNestedLevel();
  while (step.kind == StepKind::kValue) {
    char* name_at = step.p;
    JsonMemberName member = ScanJsonMemberName(name_at);
    if (!member) return Fail(ExportError::kMalformed, name_at);
    Name name{member.NameStart, static_cast<size_t>(member.NameLength)};
    if (*name_at == '"' && std::memchr(name.text, '\\', name.length)) {
      char* position = name_at;
      int32_t length = 0;
      name.text = ReadJsonMemberName(position, &length);
      if (!name.text) return Fail(ExportError::kMalformed, name_at);
      name.length = static_cast<size_t>(length);
    }
    char* value = SkipBlanksAndComments(const_cast<char*>(member.ValuePosition));
    if (!value) return Fail(ExportError::kMalformed, member.ValuePosition);
    char* next;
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

ExportResult WriteXmlMinifiedDocuments(TTextWriter& writer, char* text) {
  return XmlWriter(writer, text, /*formatted=*/false).Run();
}

ExportResult WriteXmlFormattedDocuments(TTextWriter& writer, char* text) {
  return XmlWriter(writer, text, /*formatted=*/true).Run();
}

}  // namespace core
