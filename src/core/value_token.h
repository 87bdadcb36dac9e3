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
// Used by the JSON, XML and CSV writers only.
#pragma once

#include <cstddef>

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
  char* start = nullptr;  // first byte of the value
  char* end = nullptr;    // just past the token (for containers: just past the bracket)
};

// Classifies the value that starts exactly at `p` (blanks and comments already skipped).
ValueToken ScanValueToken(char* p);

// Skips blanks (0x01-0x20) and comments (/* */ and // to the end of the line). Returns the first
// other byte (possibly the NUL or a `/` that starts a regular expression), or nullptr for a
// comment that the end of the text cuts off.
char* SkipBlanksAndComments(char* p);

// Where a walk goes after `[`, after an item, after `{`, after a member value, or between
// documents: to a value, to the end of the container (or of the text), or nowhere.
enum class StepKind { kValue, kEnd, kError };
struct Step {
  StepKind kind;
  char* p;  // kValue: the next value (or member name); kEnd: the closing bracket or the NUL;
            // kError: where reading failed
};

// Inside an array: skips blanks, comments and commas (leading, repeated and trailing commas are
// all accepted); kEnd at `]`; kError at `}`, at the NUL or at a cut-off comment. Anything else is
// the next item, with or without a comma before it.
Step NextArrayItem(char* p);
// Inside an object: skips blanks and comments and, unless `first`, one comma; kEnd at `}`;
// kError at `]`, at the NUL, at a cut-off comment, or at a second comma. Anything else is where
// the next member name should be.
Step NextMember(char* p, bool first);
// At the top level: skips blanks, comments and commas; kEnd at the NUL. Anything else is the
// next document.
Step NextDocument(char* p);

// True when [start, end) is a number in the strict JSON grammar.
bool IsStrictJsonNumber(const char* start, const char* end);

}  // namespace core
