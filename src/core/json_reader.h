// The lenient JSON reader routines every part of the core shares: skipping one value, finding the
// end of a string, recognising and reading member names and scalars, decoding \u escapes for
// display, and recognising a byte-order mark.
//
// Nothing here builds a tree: every routine takes a position inside NUL-terminated text and moves
// forward over it. The reader is a lenient bracket matcher, not a validator. Besides JSON it
// accepts comments (/* */ and //), bare and single-quoted member names, `=` for `:`, missing and
// trailing commas, call forms such as `new Date(1)` or `ObjectId("x")`, and regular-expression
// literals such as `/a.b/i`. It stops at the first NUL and accepts at most 501 open containers.
//
// Text contract (all routines that take a position):
// - The text runs from the position to the first NUL byte, which must exist; a NUL inside loaded
//   data therefore ends the document for every routine. No routine looks at a byte past that NUL.
//   The block loops load whole aligned 16-, 32- or 64-byte blocks: they may touch bytes before the
//   position and after the NUL, but never outside the aligned 64-byte blocks that hold text bytes
//   (the NUL included). An aligned block never crosses a page, so any NUL-terminated text is safe
//   to read, a plain std::string or an exactly sized allocation included; no padding is needed.
//   Those loads are deliberately hidden from AddressSanitizer, which checks every other access.
// - Reaching the NUL where a closing bracket, quote, parenthesis or comment end was still
//   expected is an error (nullptr / failure) in every routine, so a loop that feeds a routine's
//   result back into it always ends.
// - A call form (`new Date(1)`, `ObjectId("x")`) is one value that ends at its closing
//   parenthesis, at the top level too.

// Threads: the character tables are constants built at compile time; the only other state is the
// block kernel picked once on first use (thread-safe), so every routine may run on any number of
// threads at once. SkipJsonValue, SkipListedJsonValue, FindJsonStringEnd,
// ScanJsonMemberName, DecodeJsonUnicode and DetectBOM only read. ReadJsonScalar and
// ReadJsonMemberName decode in place: give them only a writable copy that belongs to the caller.
//
// No routine allocates, except DecodeJsonUnicode, which returns a new string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/char_codes.h"

namespace core {

// ---------------------------------------------------------------------------------------------
// Character tables

// Token class of the first byte of a token.
enum class JsonTokenClass : uint8_t {
  kEnd,          // NUL
  kNone,         // anything that starts no token
  kString,       // "
  kNumber,       // - 0-9
  kNull,         // n
  kTrue,         // t
  kFalse,        // f
  kObjectStart,  // {
  kArrayStart,   // [
  kObjectEnd,    // }
  kArrayEnd,     // ]
  kColon,        // :
  kComma,        // ,
  kSingleQuote,  // '
  kEquals,       // =
  kIdentifier,   // $ _ A-Z a-z except n, t, f
  kSlash,        // /
};

// Byte sets, one bit each in kJsonCharSets.
enum JsonCharSet : uint8_t {
  kJsonIdentifierStart = 1 << 0,  // $ 0-9 A-Z _ a-z
  kJsonIdentifierPart = 1 << 1,   // . 0-9 A-Z [ ] _ a-z
  kJsonFieldEnd = 1 << 2,         // NUL , : ] }
  kJsonValueEnd = 1 << 3,         // NUL , ] }
  kJsonLiteralEnd = 1 << 4,       // NUL TAB LF CR space , ] }
  kJsonStringStop = 1 << 5,       // NUL " backslash
  kJsonNumberPart = 1 << 6,       // + - . 0-9 E e
};

namespace json_tables {

constexpr std::array<JsonTokenClass, 256> MakeTokenClasses() {
  std::array<JsonTokenClass, 256> t{};
  for (auto& c : t) c = JsonTokenClass::kNone;
  t[0] = JsonTokenClass::kEnd;
  t['"'] = JsonTokenClass::kString;
  t['-'] = JsonTokenClass::kNumber;
  for (int c = '0'; c <= '9'; ++c) t[c] = JsonTokenClass::kNumber;
  t['$'] = t['_'] = JsonTokenClass::kIdentifier;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = JsonTokenClass::kIdentifier;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = JsonTokenClass::kIdentifier;
  t['n'] = JsonTokenClass::kNull;
  t['t'] = JsonTokenClass::kTrue;
  t['f'] = JsonTokenClass::kFalse;
  t['{'] = JsonTokenClass::kObjectStart;
  t['['] = JsonTokenClass::kArrayStart;
  t['}'] = JsonTokenClass::kObjectEnd;
  t[']'] = JsonTokenClass::kArrayEnd;
  t[':'] = JsonTokenClass::kColon;
  t[','] = JsonTokenClass::kComma;
  t['\''] = JsonTokenClass::kSingleQuote;
  t['='] = JsonTokenClass::kEquals;
  t['/'] = JsonTokenClass::kSlash;
  return t;
}

constexpr std::array<uint8_t, 256> MakeCharSets() {
  std::array<uint8_t, 256> t{};
  auto add = [&t](std::string_view bytes, uint8_t bit) {
    for (char c : bytes) t[static_cast<uint8_t>(c)] |= bit;
  };
  for (int c = '0'; c <= '9'; ++c) t[c] |= kJsonIdentifierStart | kJsonIdentifierPart | kJsonNumberPart;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kJsonIdentifierStart | kJsonIdentifierPart;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kJsonIdentifierStart | kJsonIdentifierPart;
  add("$_", kJsonIdentifierStart);
  add("._[]", kJsonIdentifierPart);
  add(",:]}", kJsonFieldEnd);
  add(",]}", kJsonValueEnd);
  add("\t\n\r ,]}", kJsonLiteralEnd);
  add("\"\\", kJsonStringStop);
  add("+-.Ee", kJsonNumberPart);
  t[0] = kJsonFieldEnd | kJsonValueEnd | kJsonLiteralEnd | kJsonStringStop;
  return t;
}

// Value of a byte after a backslash in a double-quoted string: the byte it stands for, kUnicode
// for `u`, or kError for a byte below 0x20 or above 0x7F.
inline constexpr int16_t kUnescapeError = -1;
inline constexpr int16_t kUnescapeUnicode = -2;
constexpr std::array<int16_t, 256> MakeUnescape() {
  std::array<int16_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = (c >= 0x20 && c <= 0x7F) ? c : kUnescapeError;
  t['b'] = 0x08;
  t['t'] = 0x09;
  t['n'] = 0x0A;
  t['f'] = 0x0C;
  t['r'] = 0x0D;
  t['u'] = kUnescapeUnicode;
  return t;
}

// base::HexValue of every byte, as a table for the scan's loops.
constexpr std::array<int8_t, 256> MakeHexValues() {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<int8_t>(base::HexValue(static_cast<char>(c)));
  return t;
}

}  // namespace json_tables

inline constexpr std::array<JsonTokenClass, 256> kJsonTokenClass = json_tables::MakeTokenClasses();
inline constexpr std::array<uint8_t, 256> kJsonCharSets = json_tables::MakeCharSets();
inline constexpr std::array<int16_t, 256> kJsonUnescape = json_tables::MakeUnescape();
inline constexpr std::array<int8_t, 256> kJsonHexValue = json_tables::MakeHexValues();

inline bool IsJsonCharIn(char c, JsonCharSet set) {
  return (kJsonCharSets[static_cast<uint8_t>(c)] & set) != 0;
}
// A blank is any byte from 0x01 to 0x20: every control byte and the space, never the NUL.
inline bool IsJsonBlank(char c) { return static_cast<uint8_t>(c) - 1u < 0x20u; }
// The first byte at or after `p` that is not a blank (possibly the NUL).
inline const char* SkipJsonBlanks(const char* p) {
  while (IsJsonBlank(*p)) ++p;
  return p;
}
inline char* SkipJsonBlanks(char* p) {
  while (IsJsonBlank(*p)) ++p;
  return p;
}

// The first byte at or after `p` that is neither a blank nor inside a comment (possibly the NUL).
// A line comment ends at a line break or at the end of the text; an unclosed /* comment is left
// in place, at its `/`.
const char* SkipJsonBlanksAndComments(const char* p);

// The tables above are compile-time constants; this only picks the fastest block kernel this
// processor runs (SSE2, AVX2 or AVX-512). Safe to call any number of times from any thread; the routines
// below pick the kernel themselves on first use, so calling it is optional.
void InitJsonCharClasses();

// ---------------------------------------------------------------------------------------------
// Read-only routines

// Deepest nesting SkipJsonValue accepts: 501 open containers; the 502nd gives nullptr.
inline constexpr int kMaxJsonDepth = 501;

// Skips exactly one value starting at `position` (blanks and comments before it included) and the
// blanks after it. Returns the first non-blank byte after the value; the terminating NUL when only
// blanks and comments are left (callers test *result == '\0' to stop); nullptr when the text is
// malformed at this point, including every text that ends while a bracket, string, comment or
// call form is still open. A nullptr position gives nullptr.
const char* SkipJsonValue(const char* position);
inline char* SkipJsonValue(char* position) {
  return const_cast<char*>(SkipJsonValue(static_cast<const char*>(position)));
}

// SkipJsonValue as the tree's listing uses it, stricter in two ways so that what it accepts the
// statistics walk and the export writers read too:
// - Depth counts from the top of the document: `open_containers` containers already enclose the
//   value, and with those open at most kMaxJsonDepth may be (a negative count counts as 0, one
//   above the limit as the limit).
// - An object holds members: each a name as ScanJsonMemberName recognises it (only blanks between
//   the name and its `:`), one value, then a comma or the closing brace; comments may stand
//   around them. So `{"a"}`, `{"a":}`, `{"a":1 2}`, `{"a" "b":1}`, `{"a"=1}`, `{-1:2}` and
//   `{"a"/*c*/:1}` are rejected, where SkipJsonValue passes them.
// Arrays, scalars and the top level read as in SkipJsonValue, and a name must be one that
// SkipJsonValue reads as one (`{'a b':1}` and `{1[0]:2}` are rejected by both): what this skip
// accepts, SkipJsonValue accepts and ends at the same byte.
const char* SkipListedJsonValue(const char* position, int open_containers);

// `opening_quote` points at a double quote. Returns the closing quote, or the terminating NUL when
// the string is not closed, or a backslash that stands directly before the NUL. Callers test
// whether the returned byte is '"'. A nullptr argument gives nullptr.
const char* FindJsonStringEnd(const char* opening_quote);
inline char* FindJsonStringEnd(char* opening_quote) {
  return const_cast<char*>(FindJsonStringEnd(static_cast<const char*>(opening_quote)));
}

// A member name recognised by ScanJsonMemberName: the raw name (escapes as written, quotes
// excluded) and the position just after its `:` (or `=` after a bare name).
struct JsonMemberName {
  const char* NameStart = nullptr;
  int32_t NameLength = 0;
  const char* ValuePosition = nullptr;  // nullptr: no member name at the position
  explicit operator bool() const { return ValuePosition != nullptr; }
};

// Recognises the member name that starts exactly at `position` (blanks before it are the caller's
// business): "quoted" or 'quoted' names followed by blanks and `:`, or a bare name (identifier
// start byte, then identifier part bytes) followed by blanks and `:` or `=`. The blanks after the
// colon are not skipped. Writes nothing. Returns an empty result for anything else, a nullptr
// position, or a name longer than INT32_MAX bytes.
JsonMemberName ScanJsonMemberName(const char* position);

// Returns 0 for a UTF-8 byte-order mark (EF BB BF), 1 for UTF-16 LE (FF FE), 2 for none (also
// for nullptr data or fewer than 3 bytes).
inline constexpr int kBOMUtf8 = 0;
inline constexpr int kBOMUtf16LE = 1;
inline constexpr int kBOMNone = 2;
int DetectBOM(const void* data, size_t size);

// A copy of `text` (its length counts, not a NUL) with every \uXXXX escape replaced by UTF-8:
// \u0000 and anything that is not four hex digits become `?` (such a malformed escape swallows up
// to four ASCII bytes after the `u`, never part of a multi-byte character), \u0001 to \u001F stay
// as their six characters (control bytes stay visible), a surrogate pair (in either order) becomes
// one 4-byte sequence and a lone or mismatched surrogate becomes `?`. Every other byte and escape
// is copied unchanged, so the result is valid UTF-8 whenever `text` is.
std::string DecodeJsonUnicode(std::string_view text);

// ---------------------------------------------------------------------------------------------
// In-place readers (they write into the text: private copies only)

// In/out record of ReadJsonScalar.
struct JsonFieldReader {
  // In: position to read from. Out: just after the value's terminator (the terminating NUL when the
  // terminator was the NUL), or nullptr when the read failed.
  char* Cursor = nullptr;
  // Start of the decoded value inside the text; nullptr for `null` and for failures before a value
  // was found. A failed number leaves it at the number's first byte with ValueLength 0.
  char* Value = nullptr;
  // Length of the decoded value in bytes.
  int32_t ValueLength = 0;
  // The value was a string (double- or single-quoted).
  bool IsString = false;
  // The byte that ended the field: `,` `:` `]` `}` or NUL. It is overwritten with NUL in the text.
  char Terminator = 0;
};

// Reads one scalar (number, string, true, false, null) at reader.Cursor, decodes it in place and
// fills the record; failure is reader.Cursor == nullptr. Strings are decoded (escapes, \u to UTF-8
// with pairs in either order, `?` for \u0000, for a lone surrogate and for a \u not followed by
// four hex digits) and NUL-terminated; single-quoted strings take '' for one quote and have no
// escapes. Numbers are the run of number bytes (a leading `0` followed by a digit fails, and so
// does a run that reaches the end of the text); a blank right after the run becomes NUL. true and
// false are not NUL-terminated by themselves. Anything between the value and the next field-end
// byte is skipped. Fails on containers, identifiers, comments, a string that reaches the NUL, a
// bad escape, and a string longer than INT32_MAX bytes; bytes already rewritten stay rewritten.
void ReadJsonScalar(JsonFieldReader& reader);

// Reads one member name at `position` (blanks and comments before it skipped), decodes it in
// place, NUL-terminates it and moves `position` just past its `:` (or `=` after a bare name).
// Returns the name and stores its length in *length when given; returns nullptr when there is no
// name. A name with escapes is read by ReadJsonScalar: `position` then becomes that read's Cursor
// whether or not the name is accepted (nullptr when the read failed). Otherwise, on failure,
// `position` is nullptr when only blanks were left and unchanged in every other case (a bare or
// quoted name may already have been NUL-terminated in place).
char* ReadJsonMemberName(char*& position, int32_t* length = nullptr);

}  // namespace core
