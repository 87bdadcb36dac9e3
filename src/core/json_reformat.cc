#include "core/json_reformat.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/block_scan.h"
#include "core/export_walk.h"
#include "core/json_reader.h"
#include "core/value_token.h"

namespace core {

namespace {

// First byte in [p, end) that a JSON string cannot hold as it is: a control byte or a backslash
// (which starts an escape to check). `end` if there is none.
const char* FindStringSpecial(const char* p, const char* end) {
  return block_scan::FindMarked<block_scan::ControlOrMask<'\\'>>(p, end);
}

bool IsHexDigit(char c) { return kJsonHexValue[static_cast<uint8_t>(c)] >= 0; }

// The value of the \u escape at `p` (a backslash), or -1 when `p` starts none.
int32_t UnicodeEscapeAt(std::string_view text, size_t p) {
  if (p + 6 > text.size() || text[p] != '\\' || text[p + 1] != 'u') return -1;
  int32_t value = 0;
  for (size_t i = p + 2; i < p + 6; ++i) {
    if (!IsHexDigit(text[i])) return -1;
    value = value * 16 + kJsonHexValue[static_cast<uint8_t>(text[i])];
  }
  return value;
}

// Whether the raw text of a string holds a \u escape that decoding cannot keep: \u0000, or a
// surrogate that is not a high one followed by a low one.
bool HasLossyUnicodeEscape(std::string_view raw) {
  for (size_t p = 0; p < raw.size(); ++p) {
    if (raw[p] != '\\') continue;
    const int32_t c = UnicodeEscapeAt(raw, p);
    if (c < 0) {
      ++p;  // a two-byte escape, or a backslash the reader takes as it is
      continue;
    }
    if (c == 0 || (c >= 0xDC00 && c <= 0xDFFF)) return true;
    if (c >= 0xD800 && c <= 0xDBFF) {
      const int32_t low = UnicodeEscapeAt(raw, p + 6);
      if (low < 0xDC00 || low > 0xDFFF) return true;
      p += 6;
    }
    p += 5;
  }
  return false;
}

class Reformatter : ExportWalk {
 public:
  Reformatter(TTextWriter& writer, std::string_view text, bool formatted)
      : ExportWalk(writer, text), formatted_(formatted) {}

  ExportResult Run();

 private:
  // Each writes the value at `p` (its first byte) and returns the position just past it, or
  // nullptr after recording the failure. `depth` counts the containers open around the value.
  const char* Value(const char* p, int depth);
  const char* OtherValue(const char* p, int depth);
  const char* Array(const char* p, int depth);
  const char* Object(const char* p, int depth);
  const char* MemberName(const char* p);
  void String(const char* start, const char* end);
  void TextAsString(const char* start, const char* end);

  void LineBreak() {
    if (formatted_) writer_.AddLineBreakAndIndent();
  }
  // Between two documents, one line break: so minified JSON Lines stay JSON Lines, and each
  // formatted document starts a line of its own.
  void Separate(const char* next_document) {
    if (!formatted_) {
      writer_.Add('\n');  // a line feed, as JSON Lines has it
    } else if (*next_document != '[' || NextArrayItem(next_document + 1).kind == StepKind::kEnd) {
      // The layout's line break; an array that is not empty starts with one itself.
      writer_.Add("\r\n", 2);
    }
  }

  const bool formatted_;
  std::string scratch_;  // decoding of escaped member names
};

ExportResult Reformatter::Run() {
  const int32_t saved_level = writer_.IndentLevel;
  bool first = true;
  WalkDocuments([&](const char* p) {
    if (!std::exchange(first, false)) Separate(p);
    const char* next = Value(p, 0);
    writer_.IndentLevel = saved_level;
    return next;
  });
  return Finish();
}

inline const char* Reformatter::Value(const char* p, int depth) {
  // Most values are strings, numbers and literals that go out exactly as written.
  const char* end = nullptr;
  if (*p == '"') {
    if (const char* close = FindCleanStringEnd(p)) end = close + 1;
  } else if (*p == '[') {
    return Array(p, depth);
  } else if (*p == '{') {
    return Object(p, depth);
  } else if (!(end = MatchStrictNumber(p))) {
    end = MatchLiteralValue(p);
  }
  if (end) {
    writer_.Add(p, static_cast<size_t>(end - p));
    return end;
  }
  return OtherValue(p, depth);
}

const char* Reformatter::OtherValue(const char* p, int depth) {
  ValueToken token = ScanValueToken(p);
  switch (token.kind) {
    case ValueKind::kInvalid:
      return Fail(ExportError::kMalformed, p);
    case ValueKind::kArray:
      return Array(p, depth);
    case ValueKind::kObject:
      return Object(p, depth);
    case ValueKind::kString:
      String(token.start, token.end);
      break;
    case ValueKind::kSingleQuoted:
      writer_.Add('"');
      writer_.AddJsonEscaped(token.start + 1, static_cast<size_t>(token.end - token.start - 2));
      writer_.Add('"');
      break;
    case ValueKind::kNumber:
      if (IsStrictJsonNumber(token.start, token.end)) {
        writer_.Add(token.start, static_cast<size_t>(token.end - token.start));
      } else {
        TextAsString(token.start, token.end);
      }
      break;
    case ValueKind::kNull:
    case ValueKind::kTrue:
    case ValueKind::kFalse:
      writer_.Add(token.start, static_cast<size_t>(token.end - token.start));
      break;
    case ValueKind::kCallForm:
    case ValueKind::kRegex:
      TextAsString(token.start, token.end);
      break;
  }
  return token.end;
}

const char* Reformatter::Array(const char* p, int depth) {
  if (depth >= kMaxJsonDepth) return Fail(ExportError::kTooDeep, p);
  Step step = NextArrayItem(p + 1);
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  if (step.kind == StepKind::kEnd) {
    writer_.Add("[]", 2);
    return step.p + 1;
  }
  LineBreak();
  ++writer_.IndentLevel;
  writer_.Add('[');
  for (;;) {
    LineBreak();
    const char* next = Value(step.p, depth + 1);
    if (!next) return nullptr;
    if (writer_.Failed()) return Fail(ExportError::kWriteFailed, next);
    step = NextArrayItem(next);
    if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : next);
    if (step.kind == StepKind::kEnd) break;
    writer_.Add(',');
  }
  --writer_.IndentLevel;
  LineBreak();
  writer_.Add(']');
  return step.p + 1;
}

const char* Reformatter::Object(const char* p, int depth) {
  if (depth >= kMaxJsonDepth) return Fail(ExportError::kTooDeep, p);
  writer_.Add('{');
  ++writer_.IndentLevel;
  LineBreak();
  Step step = NextMember(p + 1, /*first=*/true);
  while (step.kind == StepKind::kValue) {
    const char* value_position = MemberName(step.p);
    if (!value_position) return Fail(ExportError::kMalformed, step.p);
    const char* value = SkipBlanksAndComments(value_position);
    if (!value) return Fail(ExportError::kMalformed, value_position);
    const char* next = Value(value, depth + 1);
    if (!next) return nullptr;
    if (writer_.Failed()) return Fail(ExportError::kWriteFailed, next);
    step = NextMember(next, /*first=*/false);
    if (step.kind == StepKind::kValue) {
      writer_.Add(',');
      LineBreak();
    }
  }
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  --writer_.IndentLevel;
  LineBreak();
  writer_.Add('}');
  return step.p + 1;
}

// Writes the member name at `p` always double-quoted, decoded and escaped again, and its
// separator. Returns the position after the name's colon, or nullptr when there is no name.
const char* Reformatter::MemberName(const char* p) {
  const char* value_position = nullptr;
  if (*p == '"') {
    // Nothing to decode or escape: the name as written, quotes included.
    const char* close = FindPlainStringEnd(p);
    const char* colon = close ? SkipJsonBlanks(close + 1) : nullptr;
    if (colon && *colon == ':') {
      writer_.Add(p, static_cast<size_t>(close + 1 - p));
      value_position = colon + 1;
    }
  }
  if (!value_position) {
    JsonMemberName member = ScanJsonMemberName(p);
    if (!member) return nullptr;
    std::string_view name(member.NameStart, static_cast<size_t>(member.NameLength));
    const bool escaped = *p == '"' && std::memchr(name.data(), '\\', name.size());
    if (escaped && HasLossyUnicodeEscape(name)) {
      // Decoding would turn \u0000 or a surrogate that is not part of a pair into "?" or another
      // character, and two names into one: such a name keeps its escapes as written.
      String(p, name.data() + name.size() + 1);
    } else {
      if (escaped && !DecodeQuotedName(name, scratch_, &name)) {
        FailDecoding(p, name.size());
        return nullptr;
      }
      writer_.Add('"');
      writer_.AddJsonEscaped(name.data(), name.size());
      writer_.Add('"');
    }
    value_position = member.ValuePosition;
  }
  if (formatted_) {
    writer_.Add(": ", 2);
  } else {
    writer_.Add(':');
  }
  return value_position;
}

// A double-quoted string from its opening quote to just past its closing quote. Escapes are kept
// as written; only what would make the output invalid JSON is rewritten.
void Reformatter::String(const char* start, const char* end) {
  const char* close = end - 1;
  const char* p = FindStringSpecial(start + 1, close);
  if (p == close) {
    writer_.Add(start, static_cast<size_t>(end - start));
    return;
  }
  const char* run = start;
  while (p < close) {
    writer_.Add(run, static_cast<size_t>(p - run));
    if (*p != '\\') {  // a raw control byte
      writer_.AddJsonEscaped(p, 1);
      run = ++p;
    } else {
      char next = p + 1 < close ? p[1] : '\0';
      if (next != '\0' && std::strchr("\"\\/bfnrt", next)) {
        writer_.Add(p, 2);
        p += 2;
      } else if (next == 'u' && close - p >= 6 && IsHexDigit(p[2]) && IsHexDigit(p[3]) &&
                 IsHexDigit(p[4]) && IsHexDigit(p[5])) {
        writer_.Add(p, 6);
        p += 6;
      } else if (static_cast<uint8_t>(next) >= 0x20 && static_cast<uint8_t>(next) <= 0x7F &&
                 next != 'u') {
        // The reader takes the byte after an unknown escape for itself (\q is q, \' is ').
        writer_.AddJsonEscaped(p + 1, 1);
        p += 2;
      } else {
        // Nothing the reader decodes (\u without four hex digits, a backslash before a control
        // or non-ASCII byte): keep the backslash as text.
        writer_.Add("\\\\", 2);
        p += 1;
      }
      run = p;
    }
    p = FindStringSpecial(p, close);
  }
  writer_.Add(run, static_cast<size_t>(end - run));
}

void Reformatter::TextAsString(const char* start, const char* end) {
  writer_.Add('"');
  writer_.AddJsonEscaped(start, static_cast<size_t>(end - start));
  writer_.Add('"');
}

}  // namespace

ExportResult ReformatJsonDocuments(TTextWriter& writer, std::string_view text, bool formatted) {
  return Reformatter(writer, text, formatted).Run();
}

}  // namespace core
