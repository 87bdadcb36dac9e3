// Tokens of the lenient JSON grammar as the export writers walk it: where a value starts and ends,
// what kind it is, and how to move from one item or member to the next.
//
// The grammar is the one SkipJsonValue accepts (see json_reader.h), seen one token at a time so
// that a writer can stream a document in one pass: strings end where FindJsonStringEnd says,
// literals need a literal-end byte after them, a word is only a value as a call form such as
// `new Date(1)` or `ObjectId("x")`, a slash that starts no comment starts a regular-expression
// literal that runs to the next `,` `]` `}` or NUL. Comments may stand wherever blanks may;
// commas may be missing between items and members and trailing; arrays also take extra commas.
//
// Everything here only reads the text, which must be NUL-terminated; nothing reads past the NUL.
// Decoding happens in a scratch copy, so the document itself is never written. Used by the JSON,
// XML and CSV writers and by the statistics walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/block_scan.h"
#include "core/json_reader.h"

namespace core {

enum class ValueKind {
  kInvalid,       // no value can start here (or it is cut off by the end of the text)
  kString,        // "..." as written, quotes included
  kSingleQuoted,  // '...' with no blank or control byte inside, quotes included
  kNumber,        // a run of number bytes starting with - or a digit (not necessarily JSON)
  kNull,
  kTrue,
  kFalse,
  kCallForm,      // words followed by (...)
  kRegex,         // /.../flags up to the next , ] } or NUL, trailing blanks removed
  kArray,         // [ (end is just past it)
  kObject,        // { (end is just past it)
};

struct ValueToken {
  ValueKind kind = ValueKind::kInvalid;
  const char* start = nullptr;  // first byte of the value
  const char* end = nullptr;    // just past the token (for containers: just past the bracket)
};

// Classifies the value that starts exactly at `p` (blanks and comments already skipped).
ValueToken ScanValueToken(const char* p);

namespace value_token_internal {

// The first double quote, backslash or control byte (the NUL included) at or after `p`.
inline const char* FindStringStopByte(const char* p) {
  return block_scan::FindMarked<block_scan::ControlOrMask<'"', '\\'>>(p);
}

// The escapes JSON knows besides \u: the byte after the backslash.
constexpr bool IsSimpleJsonEscape(char c) {
  return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
         c == 't';
}

template <bool kAllowEscapes>
inline const char* FindStringEndIf(const char* open, bool* has_escapes) {
  const char* p = open + 1;
  for (;;) {
    p = FindStringStopByte(p);
    if (*p == '"') return p;
    if (!kAllowEscapes || *p != '\\') return nullptr;  // a control byte, the NUL or an escape
    *has_escapes = true;
    char c = p[1];
    if (IsSimpleJsonEscape(c)) {
      p += 2;
    } else if (c == 'u' && kJsonHexValue[static_cast<uint8_t>(p[2])] >= 0 &&
               kJsonHexValue[static_cast<uint8_t>(p[3])] >= 0 &&
               kJsonHexValue[static_cast<uint8_t>(p[4])] >= 0 &&
               kJsonHexValue[static_cast<uint8_t>(p[5])] >= 0) {
      p += 6;
    } else {
      return nullptr;
    }
  }
}

}  // namespace value_token_internal

// Fast paths for the double-quoted strings that make up most of a document. `open` points at a
// double quote. FindCleanStringEnd returns the closing quote when the string holds no control
// byte and only the escapes JSON knows (\" \\ \/ \b \f \n \r \t \uXXXX), so its text as
// written is a valid JSON string; FindPlainStringEnd when it holds no control byte and no
// backslash at all, so its bytes are its value. Both return nullptr for any other string, which
// the caller then reads with FindJsonStringEnd; where they do return, it is the same quote.
inline const char* FindCleanStringEnd(const char* open) {
  bool has_escapes = false;
  return value_token_internal::FindStringEndIf<true>(open, &has_escapes);
}
inline const char* FindPlainStringEnd(const char* open) {
  bool has_escapes = false;
  return value_token_internal::FindStringEndIf<false>(open, &has_escapes);
}
// FindCleanStringEnd that also tells whether the string holds any escape.
inline const char* FindCleanStringEnd(const char* open, bool* has_escapes) {
  *has_escapes = false;
  return value_token_internal::FindStringEndIf<true>(open, has_escapes);
}

// The end of a number at `p` that is a whole number run in the strict JSON grammar (the byte
// after it is no number byte), or nullptr; ScanValueToken reads the other runs.
inline const char* MatchStrictNumber(const char* p) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (*p == '-') ++p;
  if (*p == '0') {
    ++p;
  } else if (digit(*p)) {
    while (digit(*++p)) {
    }
  } else {
    return nullptr;
  }
  if (*p == '.') {
    if (!digit(*++p)) return nullptr;
    while (digit(*++p)) {
    }
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!digit(*p)) return nullptr;
    while (digit(*++p)) {
    }
  }
  return IsJsonCharIn(*p, kJsonNumberPart) ? nullptr : p;
}

// The end of `true`, `false` or `null` at `p` followed by a literal-end byte, or nullptr.
inline const char* MatchLiteralValue(const char* p) {
  switch (*p) {
    case 't':
      if (p[1] == 'r' && p[2] == 'u' && p[3] == 'e' && IsJsonCharIn(p[4], kJsonLiteralEnd))
        return p + 4;
      return nullptr;
    case 'f':
      if (p[1] == 'a' && p[2] == 'l' && p[3] == 's' && p[4] == 'e' &&
          IsJsonCharIn(p[5], kJsonLiteralEnd))
        return p + 5;
      return nullptr;
    case 'n':
      if (p[1] == 'u' && p[2] == 'l' && p[3] == 'l' && IsJsonCharIn(p[4], kJsonLiteralEnd))
        return p + 4;
      return nullptr;
    default:
      return nullptr;
  }
}

const char* SkipBlanksAndCommentsSlow(const char* p);
// Skips blanks (0x01-0x20) and comments (/* */ and // to the end of the line or of the text).
// Returns the first other byte (possibly the NUL or a `/` that starts a regular expression), or
// nullptr for a /* comment that the end of the text cuts off.
inline const char* SkipBlanksAndComments(const char* p) {
  uint8_t c = static_cast<uint8_t>(*p);
  if (c > 0x20 && c != '/') return p;
  return SkipBlanksAndCommentsSlow(p);
}

// Where a walk goes after `[`, after an item, after `{`, after a member value, or between
// documents: to a value, to the end of the container (or of the text), or nowhere.
enum class StepKind { kValue, kEnd, kError };
struct Step {
  StepKind kind;
  // kValue: the next value (or member name); kEnd: the closing bracket or the NUL; kError: where
  // reading failed (the start of a /* comment that the end of the text cuts off).
  const char* p;
};

// The start of the /* comment at or after the blanks and closed comments at `p` that the end of
// the text cuts off; nullptr when there is none.
const char* UnclosedCommentStart(const char* p);
Step NextArrayItemSlow(const char* p);
Step NextMemberSlow(const char* p, bool first);

// Inside an array: skips blanks, comments and commas (leading, repeated and trailing commas are
// all accepted); kEnd at `]`; kError at `}`, at the NUL or at a cut-off comment. Anything else is
// the next item, with or without a comma before it.
inline Step NextArrayItem(const char* p) {
  // Minified text: a comma right before the next value, or the closing bracket.
  if (p[0] == ',') {
    uint8_t c = static_cast<uint8_t>(p[1]);
    if (c > 0x20 && c != '/' && c != ',' && c != ']' && c != '}') return {StepKind::kValue, p + 1};
  } else if (p[0] == ']') {
    return {StepKind::kEnd, p};
  }
  return NextArrayItemSlow(p);
}
// Inside an object: skips blanks and comments and, unless `first`, one comma; kEnd at `}`;
// kError at `]`, at the NUL, at a cut-off comment, or at a second comma. Anything else is where
// the next member name should be.
inline Step NextMember(const char* p, bool first) {
  if (p[0] == '"' && first) return {StepKind::kValue, p};
  if (p[0] == ',' && p[1] == '"' && !first) return {StepKind::kValue, p + 1};
  if (p[0] == '}') return {StepKind::kEnd, p};
  return NextMemberSlow(p, first);
}

// At the top level: skips blanks, comments and commas; kEnd at the NUL, also when a /* comment
// runs into it. Anything else is the next document.
Step NextDocument(const char* p);

// Decodes the escapes of a double-quoted member name, given by its raw bytes between the quotes,
// with ReadJsonMemberName working on `scratch`. A backslash the reader cannot decode (before a
// control byte or a byte above 0x7F) stands for itself, as the tree shows it and as the JSON
// writer keeps it in string values. Returns false only for a name the reader cannot take at all
// (longer than INT32_MAX bytes); else *name points into `scratch` (valid until its next use).
bool DecodeQuotedName(std::string_view raw, std::string& scratch, std::string_view* name);
// Decodes a kString token with ReadJsonScalar working on `scratch`; the same contract.
bool DecodeQuotedString(const ValueToken& token, std::string& scratch, std::string_view* text);

// True when [start, end) is a number in the strict JSON grammar.
bool IsStrictJsonNumber(const char* start, const char* end);

}  // namespace core
