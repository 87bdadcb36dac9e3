#include "core/value_token.h"

#include <cstring>

#include "core/json_reader.h"

namespace core {

namespace {

inline bool Is(char c, JsonCharSet set) { return IsJsonCharIn(c, set); }

// `p` is at `n`, `t` or `f`: the literal when all its bytes are there and a literal-end byte
// follows, else nullptr.
const char* MatchLiteral(const char* p, const char* literal, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (p[i] != literal[i]) return nullptr;  // stops at the NUL, which never matches
  return Is(p[length], kJsonLiteralEnd) ? p + length : nullptr;
}

// A call form: words (identifier-part runs separated by blanks), then `(`, an optional
// double-quoted argument without escapes, and everything up to the first `)`.
const char* MatchCallForm(const char* p) {
  const char* q = p + 1;
  while (Is(*q, kJsonIdentifierPart)) ++q;
  q = SkipJsonBlanks(q);
  while (Is(*q, kJsonIdentifierStart)) {
    ++q;
    while (Is(*q, kJsonIdentifierPart)) ++q;
    q = SkipJsonBlanks(q);
  }
  if (*q != '(') return nullptr;
  q = SkipJsonBlanks(q + 1);
  if (*q == '"') {
    ++q;
    while (*q != '"') {
      if (*q == '\\' || *q == '\0') return nullptr;
      ++q;
    }
    ++q;
  }
  while (*q != ')') {
    if (*q == '\0') return nullptr;
    ++q;
  }
  return q + 1;
}

// `p` is at a slash that starts no comment: up to the closing slash, then on to the first
// value-end byte (the flags and anything else before it belong to the literal).
const char* MatchRegex(const char* p) {
  const char* q = p + 1;
  while (*q != '/') {
    if (*q == '\0') return nullptr;
    ++q;
  }
  ++q;
  while (!Is(*q, kJsonValueEnd)) ++q;
  while (q > p && IsJsonBlank(q[-1])) --q;
  return q;
}

// Appends `raw` (the bytes between a string's quotes) with every backslash the reader cannot
// decode, one before a control byte or a byte above 0x7F, doubled: such a backslash then stands
// for itself, as the tree shows it and as the JSON writer keeps it in string values.
void AppendDecodable(std::string_view raw, std::string& out) {
  for (size_t i = 0; i < raw.size(); ++i) {
    out += raw[i];
    if (raw[i] != '\\') continue;
    if (i + 1 < raw.size() &&
        kJsonUnescape[static_cast<uint8_t>(raw[i + 1])] != json_tables::kUnescapeError) {
      out += raw[++i];  // an escape the reader decodes, as written
    } else {
      out += '\\';
    }
  }
}

// `raw` between quotes in `scratch`: as written, or with the backslashes the reader cannot
// decode standing for themselves.
void QuoteForReading(std::string_view raw, bool as_written, std::string& scratch) {
  scratch.assign(1, '"');
  if (as_written) {
    scratch.append(raw);
  } else {
    AppendDecodable(raw, scratch);
  }
  scratch += '"';
}

}  // namespace

ValueToken ScanValueToken(const char* p) {
  ValueToken token;
  token.start = p;
  const char* end = nullptr;
  ValueKind kind = ValueKind::kInvalid;
  switch (kJsonTokenClass[static_cast<uint8_t>(*p)]) {
    case JsonTokenClass::kString: {
      const char* close = FindJsonStringEnd(p);
      if (*close == '"') end = close + 1, kind = ValueKind::kString;
      break;
    }
    case JsonTokenClass::kSingleQuote: {
      const char* q = p + 1;
      while (*q != '\'' && static_cast<uint8_t>(*q) > 0x20) ++q;
      if (*q == '\'') end = q + 1, kind = ValueKind::kSingleQuoted;
      break;
    }
    case JsonTokenClass::kNumber: {
      const char* q = p + 1;
      while (Is(*q, kJsonNumberPart)) ++q;
      end = q, kind = ValueKind::kNumber;
      break;
    }
    case JsonTokenClass::kNull:
      if ((end = MatchLiteral(p, "null", 4))) kind = ValueKind::kNull;
      break;
    case JsonTokenClass::kTrue:
      if ((end = MatchLiteral(p, "true", 4))) kind = ValueKind::kTrue;
      break;
    case JsonTokenClass::kFalse:
      if ((end = MatchLiteral(p, "false", 5))) kind = ValueKind::kFalse;
      break;
    case JsonTokenClass::kArrayStart:
      end = p + 1, kind = ValueKind::kArray;
      break;
    case JsonTokenClass::kObjectStart:
      end = p + 1, kind = ValueKind::kObject;
      break;
    case JsonTokenClass::kSlash:
      if (p[1] != '*' && p[1] != '/' && p[1] != '\0' && (end = MatchRegex(p)))
        kind = ValueKind::kRegex;
      break;
    default:
      break;
  }
  // A word (including an n, t or f that starts no literal) is a value only as a call form.
  if (kind == ValueKind::kInvalid && Is(*p, kJsonIdentifierStart) &&
      kJsonTokenClass[static_cast<uint8_t>(*p)] != JsonTokenClass::kNumber) {
    if ((end = MatchCallForm(p))) kind = ValueKind::kCallForm;
  }
  if (kind == ValueKind::kInvalid) end = nullptr;
  token.kind = kind;
  token.end = end;
  return token;
}

const char* SkipBlanksAndCommentsSlow(const char* p) {
  for (;;) {
    p = SkipJsonBlanks(p);
    if (*p != '/') return p;
    if (p[1] == '*') {
      const char* q = p + 2;
      while (!(q[0] == '*' && q[1] == '/')) {
        if (*q == '\0') return nullptr;
        ++q;
      }
      p = q + 2;
    } else if (p[1] == '/') {
      const char* q = p + 2;
      while (*q != '\n' && *q != '\r') {
        // A line comment on the last line needs no line break: the end of the text ends it.
        if (*q == '\0') return q;
        ++q;
      }
      p = q + 1;  // a CR LF leaves the LF to the blank skip
    } else {
      return p;
    }
  }
}

const char* UnclosedCommentStart(const char* p) {
  for (;;) {
    p = SkipJsonBlanks(p);
    if (p[0] != '/') return nullptr;
    if (p[1] == '/') {
      p += std::strcspn(p, "\r\n");
    } else if (p[1] == '*') {
      const char* close = std::strstr(p + 2, "*/");
      if (!close) return p;
      p = close + 2;
    } else {
      return nullptr;
    }
  }
}

Step NextArrayItemSlow(const char* p) {
  for (const char* from = p;; from = p) {
    p = SkipBlanksAndComments(p);
    if (!p) return {StepKind::kError, UnclosedCommentStart(from)};
    if (*p != ',') break;
    ++p;
  }
  switch (*p) {
    case ']':
      return {StepKind::kEnd, p};
    case '}':
    case '\0':
      return {StepKind::kError, p};
    default:
      return {StepKind::kValue, p};
  }
}

Step NextMemberSlow(const char* p, bool first) {
  const char* from = p;
  p = SkipBlanksAndComments(p);
  if (p && !first && *p == ',') p = SkipBlanksAndComments(from = p + 1);
  if (!p) return {StepKind::kError, UnclosedCommentStart(from)};
  switch (*p) {
    case '}':
      return {StepKind::kEnd, p};
    case ']':
    case ',':
    case '\0':
      return {StepKind::kError, p};
    default:
      return {StepKind::kValue, p};
  }
}

Step NextDocument(const char* p) {
  for (;;) {
    const char* from = p;
    p = SkipBlanksAndComments(p);
    // After the last document, a comment that the end of the text cuts off ends the text, as it
    // does for the loader.
    if (!p) return {StepKind::kEnd, from + std::strlen(from)};
    if (*p != ',') break;
    ++p;
  }
  return {*p == '\0' ? StepKind::kEnd : StepKind::kValue, p};
}

bool DecodeQuotedName(std::string_view raw, std::string& scratch, std::string_view* name) {
  // ReadJsonMemberName wants the whole name with its colon. Most names decode as written; the
  // few with a backslash the reader cannot decode are read again with it standing for itself.
  for (bool as_written : {true, false}) {
    QuoteForReading(raw, as_written, scratch);
    scratch += ':';
    char* position = scratch.data();
    int32_t length = 0;
    if (char* decoded = ReadJsonMemberName(position, &length)) {
      *name = std::string_view(decoded, static_cast<size_t>(length));
      return true;
    }
  }
  return false;
}

bool DecodeQuotedString(const ValueToken& token, std::string& scratch, std::string_view* text) {
  const std::string_view raw(token.start + 1, static_cast<size_t>(token.end - token.start - 2));
  for (bool as_written : {true, false}) {
    QuoteForReading(raw, as_written, scratch);
    JsonFieldReader reader;
    reader.Cursor = scratch.data();
    ReadJsonScalar(reader);
    if (reader.Cursor && reader.IsString) {
      *text = std::string_view(reader.Value, static_cast<size_t>(reader.ValueLength));
      return true;
    }
  }
  return false;
}

bool IsStrictJsonNumber(const char* p, const char* end) {
  auto digit = [&](const char* q) { return q < end && *q >= '0' && *q <= '9'; };
  if (p < end && *p == '-') ++p;
  if (!digit(p)) return false;
  if (*p == '0') {
    ++p;
  } else {
    while (digit(p)) ++p;
  }
  if (p < end && *p == '.') {
    ++p;
    if (!digit(p)) return false;
    while (digit(p)) ++p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!digit(p)) return false;
    while (digit(p)) ++p;
  }
  return p == end;
}

}  // namespace core
