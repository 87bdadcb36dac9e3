// The reader routines that are not byte loops over whole documents: member names, scalars, \u
// decoding and the byte-order mark. SkipJsonValue and FindJsonStringEnd hand over to the block
// kernel picked for this processor (json_reader_simd.cc).
#include "core/json_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/json_reader_kernels.h"

namespace core {

namespace {

// Reads up to four hex digits at p into *value; returns how many there were (4 when complete).
// Stops at the first other byte, so it never passes a NUL.
int ReadHex4(const char* p, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = kJsonHexValue[static_cast<uint8_t>(p[i])];
    if (digit < 0) return i;
    v = (v << 4) | static_cast<uint32_t>(digit);
  }
  *value = v;
  return 4;
}

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Combines two surrogates given in either order; 0 when they are not one high and one low.
uint32_t CombineSurrogates(uint32_t first, uint32_t second) {
  if (IsHighSurrogate(first) && IsLowSurrogate(second))
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  if (IsLowSurrogate(first) && IsHighSurrogate(second))
    return 0x10000 + ((second - 0xD800) << 10) + (first - 0xDC00);
  return 0;
}

// Decodes the \u escape whose `u` is at r into w. Returns the bytes of input consumed after the
// `u` (the output never outgrows the input, so decoding in place is safe). A pair of surrogates
// in either order becomes one code point; a lone surrogate, \u0000 and a \u without four hex
// digits become `?`, consuming only the digits present.
size_t DecodeEscapeInPlace(const char* r, char*& w) {
  uint32_t c = 0;
  int digits = ReadHex4(r + 1, &c);
  if (digits < 4 || c == 0) {
    *w++ = '?';
    return 1 + digits;
  }
  if (c < 0x80) {
    *w++ = static_cast<char>(c);
    return 5;
  }
  if (c < 0xD800 || c > 0xDFFF) {
    w += base::EncodeUtf8(c, w);
    return 5;
  }
  uint32_t d = 0;
  if (r[5] == '\\' && r[6] == 'u' && ReadHex4(r + 7, &d) == 4) {
    if (uint32_t pair = CombineSurrogates(c, d)) {
      w += base::EncodeUtf8(pair, w);
      return 11;
    }
  }
  *w++ = '?';
  return 5;
}

// Stores the field's terminator: steps to the first field-end byte at or after p, records it and
// overwrites it with NUL unless it is the NUL itself.
void FinishField(JsonFieldReader& reader, char* p) {
  while (!IsJsonCharIn(*p, kJsonFieldEnd)) ++p;
  reader.Terminator = *p;
  if (*p == '\0') {
    reader.Cursor = p;
  } else {
    *p = '\0';
    reader.Cursor = p + 1;
  }
}

bool FitsInt32(ptrdiff_t length) { return length <= INT32_MAX; }

// Skips the comments (each with the blanks after it) that start at p. A `/` that starts no
// comment, an unclosed /* and a // comment that reaches the NUL leave p at that `/`.
char* SkipComments(char* p) {
  while (p[0] == '/') {
    char* q = p + 2;
    if (p[1] == '*') {
      while (!(q[0] == '*' && q[1] == '/')) {
        if (*q == '\0') return p;
        ++q;
      }
      q += 2;
    } else if (p[1] == '/') {
      while (*q != '\n' && *q != '\r') {
        if (*q == '\0') return p;
        ++q;
      }
      q += (q[0] == '\r' && q[1] == '\n') ? 2 : 1;
    } else {
      return p;
    }
    p = SkipJsonBlanks(q);
  }
  return p;
}

}  // namespace

void InitJsonCharClasses() { json_kernels::ActiveKernel(); }

const char* SkipJsonBlanksAndComments(const char* p) {
  for (;;) {
    p = SkipJsonBlanks(p);
    if (p[0] != '/') return p;
    const char* q = p + 2;
    if (p[1] == '*') {
      while (!(q[0] == '*' && q[1] == '/')) {
        if (*q == '\0') return p;
        ++q;
      }
      p = q + 2;
    } else if (p[1] == '/') {
      // A line comment also ends at the end of the text: a last line "// done" ends a document.
      while (*q != '\n' && *q != '\r' && *q != '\0') ++q;
      p = q;
    } else {
      return p;
    }
  }
}

const char* SkipJsonValue(const char* position) {
  if (!position) return nullptr;
  return json_kernels::ActiveKernel().skip_value(position);
}

const char* SkipListedJsonValue(const char* position, int open_containers) {
  if (!position) return nullptr;
  return json_kernels::ActiveKernel().skip_listed_value(
      position, std::clamp(open_containers, 0, kMaxJsonDepth));
}

const char* FindJsonStringEnd(const char* opening_quote) {
  if (!opening_quote) return nullptr;
  return json_kernels::ActiveKernel().find_string_end(opening_quote);
}

JsonMemberName ScanJsonMemberName(const char* position) {
  JsonMemberName result;
  if (!position) return result;
  const char* name = position;
  const char* end;  // the byte after the name (its closing quote for quoted names)
  bool allow_equals = false;
  if (*position == '"') {
    ++name;
    end = FindJsonStringEnd(position);
    if (*end != '"') return result;
  } else if (*position == '\'') {
    ++name;
    end = name;
    while (*end != '\'') {
      if (static_cast<uint8_t>(*end) < 0x20) return result;
      ++end;
    }
  } else if (IsJsonCharIn(*position, kJsonIdentifierStart)) {
    end = position + 1;
    while (IsJsonCharIn(*end, kJsonIdentifierPart)) ++end;
    allow_equals = true;
  } else {
    return result;
  }
  if (!FitsInt32(end - name)) return result;
  const char* after = SkipJsonBlanks(allow_equals ? end : end + 1);
  if (*after != ':' && !(allow_equals && *after == '=')) return result;
  result.NameStart = name;
  result.NameLength = static_cast<int32_t>(end - name);
  result.ValuePosition = after + 1;
  return result;
}

void ReadJsonScalar(JsonFieldReader& reader) {
  char* p = reader.Cursor;
  reader.Cursor = nullptr;
  reader.Value = nullptr;
  reader.ValueLength = 0;
  reader.IsString = false;
  reader.Terminator = 0;
  if (!p) return;
  p = SkipJsonBlanks(p);

  switch (kJsonTokenClass[static_cast<uint8_t>(*p)]) {
    case JsonTokenClass::kNumber: {
      reader.Value = p;
      if (p[0] == '0' && p[1] >= '0' && p[1] <= '9') return;  // leading zeros
      char* end = p + 1;
      while (IsJsonCharIn(*end, kJsonNumberPart)) ++end;
      if (*end == '\0' || !FitsInt32(end - p)) return;  // a number must be followed by a byte
      reader.ValueLength = static_cast<int32_t>(end - p);
      if (IsJsonBlank(*end)) *end++ = '\0';
      FinishField(reader, end);
      return;
    }

    case JsonTokenClass::kString: {
      char* value = p + 1;
      reader.Value = value;
      reader.IsString = true;
      const char* r = value;
      char* w = value;
      for (;;) {
        char c = *r;
        if (c == '"') break;
        if (c == '\0') return;
        if (c != '\\') {
          *w++ = c;
          ++r;
          continue;
        }
        int16_t unescaped = kJsonUnescape[static_cast<uint8_t>(r[1])];
        if (unescaped == json_tables::kUnescapeError) return;  // also a NUL after the backslash
        if (unescaped == json_tables::kUnescapeUnicode) {
          r += 1 + DecodeEscapeInPlace(r + 1, w);
        } else {
          *w++ = static_cast<char>(unescaped);
          r += 2;
        }
      }
      if (!FitsInt32(w - value)) return;
      *w = '\0';
      reader.ValueLength = static_cast<int32_t>(w - value);
      FinishField(reader, const_cast<char*>(r) + 1);
      return;
    }

    case JsonTokenClass::kSingleQuote: {
      char* value = p + 1;
      reader.Value = value;
      reader.IsString = true;
      const char* r = value;
      char* w = value;
      for (;;) {
        char c = *r;
        if (c == '\0') return;
        if (c == '\'') {
          if (r[1] != '\'') break;
          ++r;  // two single quotes stand for one
        }
        *w++ = c;
        ++r;
      }
      if (!FitsInt32(w - value)) return;
      *w = '\0';
      reader.ValueLength = static_cast<int32_t>(w - value);
      FinishField(reader, const_cast<char*>(r) + 1);
      return;
    }

    case JsonTokenClass::kNull:
      if (p[1] == 'u' && p[2] == 'l' && p[3] == 'l' && IsJsonCharIn(p[4], kJsonLiteralEnd))
        FinishField(reader, p + 4);
      return;

    case JsonTokenClass::kTrue:
      if (p[1] == 'r' && p[2] == 'u' && p[3] == 'e' && IsJsonCharIn(p[4], kJsonLiteralEnd)) {
        reader.Value = p;
        reader.ValueLength = 4;
        FinishField(reader, p + 4);
      }
      return;

    case JsonTokenClass::kFalse:
      if (p[1] == 'a' && p[2] == 'l' && p[3] == 's' && p[4] == 'e' &&
          IsJsonCharIn(p[5], kJsonLiteralEnd)) {
        reader.Value = p;
        reader.ValueLength = 5;
        FinishField(reader, p + 5);
      }
      return;

    default:
      return;
  }
}

char* ReadJsonMemberName(char*& position, int32_t* length) {
  if (!position) return nullptr;
  char* p = SkipJsonBlanks(position);
  if (*p == '\0') {
    position = nullptr;
    return nullptr;
  }
  p = SkipComments(p);

  char* name;
  char* close;  // closing quote of a quoted name without escapes
  if (*p == '"') {
    name = p + 1;
    close = name;
    while (!IsJsonCharIn(*close, kJsonStringStop)) ++close;
    if (*close == '\0') return nullptr;
    if (*close == '\\') {
      JsonFieldReader reader;
      reader.Cursor = p;
      ReadJsonScalar(reader);
      position = reader.Cursor;
      if (!reader.Cursor || !reader.IsString || reader.Terminator != ':') return nullptr;
      if (length) *length = reader.ValueLength;
      return reader.Value;
    }
  } else if (*p == '\'') {
    name = p + 1;
    close = name;
    while (*close != '\'') {
      if (static_cast<uint8_t>(*close) < 0x20) return nullptr;
      ++close;
    }
  } else {
    if (!IsJsonCharIn(*p, kJsonIdentifierStart)) return nullptr;
    name = p;
    char* end = p + 1;
    while (IsJsonCharIn(*end, kJsonIdentifierPart)) ++end;
    if (*end == '\0' || !FitsInt32(end - name)) return nullptr;
    char after = *end;
    *end = '\0';
    char* q = end + 1;
    if (after != ':' && after != '=') {
      while (*q != ':' && *q != '=') {
        if (*q == '\0') return nullptr;
        ++q;
      }
      ++q;
    }
    if (length) *length = static_cast<int32_t>(end - name);
    position = q;
    return name;
  }

  // A quoted name without escapes: only `:` ends it.
  if (!FitsInt32(close - name)) return nullptr;
  *close = '\0';
  char* q = close + 1;
  while (*q != ':') {
    if (*q == '\0') return nullptr;
    ++q;
  }
  if (length) *length = static_cast<int32_t>(close - name);
  position = q + 1;
  return name;
}

std::string DecodeJsonUnicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  const char* t = text.data();
  size_t i = 0;
  while (i < n) {
    size_t slash = text.find('\\', i);
    if (slash == std::string_view::npos) {
      out.append(t + i, n - i);
      break;
    }
    out.append(t + i, slash - i);
    i = slash;
    if (n - i < 2 || t[i + 1] != 'u') {
      // A backslash with any other byte, or one that ends the text, is copied as it is.
      size_t count = n - i < 2 ? 1 : 2;
      out.append(t + i, count);
      i += count;
      continue;
    }
    uint32_t c = 0;
    if (n - i < 6 || ReadHex4(t + i + 2, &c) < 4 || c == 0) {
      out += '?';
      // The escape takes the four bytes after the `u` (fewer where the text ends), but never a
      // byte of a multi-byte character, which would leave the rest of it stranded.
      i += 2;
      for (int k = 0; k < 4 && i < n && static_cast<uint8_t>(t[i]) < 0x80; ++k) ++i;
      continue;
    }
    size_t consumed = 6;
    uint32_t code = c;
    if (c >= 0xD800 && c <= 0xDFFF) {
      uint32_t d = 0;
      code = 0;
      if (n - i >= 12 && t[i + 6] == '\\' && t[i + 7] == 'u' && ReadHex4(t + i + 8, &d) == 4)
        code = CombineSurrogates(c, d);
      if (code) consumed = 12;
    }
    if (code == 0) {
      out += '?';  // a lone or mismatched surrogate
    } else if (code < 0x20) {
      out.append(t + i, 6);  // control characters stay escaped for display
    } else if (code < 0x80) {
      out += static_cast<char>(code);
    } else {
      char utf8[4];
      out.append(utf8, static_cast<size_t>(base::EncodeUtf8(code, utf8)));
    }
    i += consumed;
  }
  return out;
}

int DetectBOM(const void* data, size_t size) {
  if (!data || size < 3) return kBOMNone;
  const auto* b = static_cast<const uint8_t*>(data);
  if (b[0] == 0xFF && b[1] == 0xFE) return kBOMUtf16LE;
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kBOMUtf8;
  return kBOMNone;
}

}  // namespace core
