// A plain reference for the reader's byte loops, written straight from the grammar with one byte
// comparison at a time, no tables and no blocks. The fast kernels must give byte-for-byte the same
// results; the differential tests and fuzz targets compare them.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

inline bool Blank(char c) { return c >= 0x01 && c <= 0x20; }
inline bool Digit(char c) { return c >= '0' && c <= '9'; }
inline bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IdentStart(char c) { return c == '$' || c == '_' || Digit(c) || Letter(c); }
inline bool IdentPart(char c) { return c == '.' || c == '[' || c == ']' || c == '_' || Digit(c) || Letter(c); }
inline bool NumberPart(char c) { return c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e' || Digit(c); }
inline bool ValueEnd(char c) { return c == 0 || c == ',' || c == ']' || c == '}'; }
inline bool LiteralEnd(char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ']' || c == '}';
}

inline const char* SkipBlanks(const char* p) {
  while (Blank(*p)) ++p;
  return p;
}

inline const char* FindJsonStringEnd(const char* quote) {
  const char* p = quote + 1;
  for (;;) {
    if (*p == '"' || *p == 0) return p;
    if (*p == '\\') {
      if (p[1] == 0) return p;
      p += 2;
    } else {
      ++p;
    }
  }
}

// Literal `word` at p followed by a literal-end byte, compared one byte at a time.
inline bool Literal(const char* p, const char* word) {
  int i = 0;
  for (; word[i]; ++i)
    if (p[i] != word[i]) return false;
  return LiteralEnd(p[i]);
}

// Just after the string, number or literal at p; p itself when none starts there; nullptr for a
// string that the text ends inside.
inline const char* ScalarEnd(const char* p) {
  const char c = *p;
  if (c == '"') {
    const char* end = FindJsonStringEnd(p);
    return *end == '"' ? end + 1 : nullptr;
  }
  if (c == '-' || Digit(c)) {
    ++p;
    while (NumberPart(*p)) ++p;
    return p;
  }
  if ((c == 'n' && Literal(p, "null")) || (c == 't' && Literal(p, "true"))) return p + 4;
  if (c == 'f' && Literal(p, "false")) return p + 5;
  return p;
}

inline const char* SkipJsonValue(const char* p) {
  enum Mode { kItem, kMemberValue, kMemberName };
  if (!p) return nullptr;
  Mode mode = kItem;
  std::vector<Mode> stack;
  for (;;) {
    p = SkipBlanks(p);
    char c = *p;
    bool value = false;  // the step ended after a value
    if (c == 0) {
      return stack.empty() ? p : nullptr;
    } else if (const char* after = ScalarEnd(p); after != p) {
      if (!after) return nullptr;
      p = after;
      value = true;
    } else if (c == '{' || c == '[') {
      if (mode == kMemberName || stack.size() > 500) return nullptr;
      stack.push_back(mode);
      mode = c == '{' ? kMemberName : kItem;
      ++p;
    } else if (c == '}' || c == ']') {
      if (c == '}' ? mode == kItem : mode != kItem) return nullptr;
      if (stack.empty()) return nullptr;
      mode = stack.back();
      stack.pop_back();
      ++p;
      value = true;
    } else if (c == ':' || c == '=') {
      if (mode != kMemberName) return nullptr;
      mode = kMemberValue;
      ++p;
    } else if (c == ',') {
      if (mode == kMemberName) return nullptr;
      if (mode == kMemberValue) mode = kMemberName;
      ++p;
    } else if (c == '\'') {
      ++p;
      while (*p != '\'') {
        if (static_cast<uint8_t>(*p) <= 0x20) return nullptr;
        ++p;
      }
      ++p;
      value = true;
    } else if (c == '$' || c == '_' || Letter(c)) {
      ++p;
      while (IdentPart(*p)) ++p;
      p = SkipBlanks(p);
      while (IdentStart(*p)) {
        ++p;
        while (IdentPart(*p)) ++p;
        p = SkipBlanks(p);
      }
      if (*p == '(') {
        p = SkipBlanks(p + 1);
        if (*p == '"') {
          ++p;
          while (*p != '"') {
            if (*p == '\\' || *p == 0) return nullptr;
            ++p;
          }
          ++p;
        }
        while (*p != ')' && *p != 0) ++p;
        if (*p == 0) return nullptr;  // the text ended inside the call form
        ++p;
        value = true;  // a call form ends at its parenthesis
      } else if (mode != kMemberName) {
        return nullptr;
      }
    } else if (c == '/') {
      if (p[1] == 0) return nullptr;
      if (p[1] == '*') {
        p += 2;
        for (;;) {
          if (*p == 0) return nullptr;
          if (p[0] == '*' && p[1] == '/') break;
          ++p;
        }
        p += 2;
      } else if (p[1] == '/') {
        p += 2;
        for (;;) {
          if (*p == 0) return nullptr;
          if (*p == '\n') { ++p; break; }
          if (*p == '\r') { p += p[1] == '\n' ? 2 : 1; break; }
          ++p;
        }
      } else {
        ++p;
        while (*p != '/') {
          if (*p == 0) return nullptr;
          ++p;
        }
        while (!ValueEnd(p[1])) ++p;
        ++p;
        value = true;
      }
    } else {
      return nullptr;
    }
    if (value && stack.empty() && mode != kMemberName) return SkipBlanks(p);
  }
}

// ScanJsonMemberName: the position just after the `:` (or `=` after a bare name) of the member
// name at p, or nullptr when there is none.
inline const char* MemberNameEnd(const char* p) {
  const char* end;
  bool bare = false;
  if (*p == '"') {
    end = FindJsonStringEnd(p);
    if (*end != '"') return nullptr;
    ++end;
  } else if (*p == '\'') {
    end = p + 1;
    while (*end != '\'') {
      if (static_cast<uint8_t>(*end) < 0x20) return nullptr;
      ++end;
    }
    ++end;
  } else if (IdentStart(*p)) {
    end = p + 1;
    while (IdentPart(*end)) ++end;
    bare = true;
  } else {
    return nullptr;
  }
  end = SkipBlanks(end);
  return *end == ':' || (bare && *end == '=') ? end + 1 : nullptr;
}

// A member name the listing's skip takes: MemberNameEnd's, when SkipJsonValue reads it as one
// name too: no blank between single quotes; a bare name read as SkipJsonValue reads tokens in a
// name's place (numbers, literals, one word) that meets no `[` or `]` where a token begins.
inline const char* ListedMemberNameEnd(const char* p) {
  const char* end = MemberNameEnd(p);
  if (!end) return nullptr;
  if (*p == '\'') {
    for (const char* q = p + 1; *q != '\''; ++q)
      if (*q == ' ') return nullptr;
  } else if (*p != '"') {
    const char* q = p;
    for (;;) {
      if (Digit(*q)) {
        while (NumberPart(*q)) ++q;
      } else if ((*q == 'n' && Literal(q, "null")) || (*q == 't' && Literal(q, "true"))) {
        q += 4;
      } else if (*q == 'f' && Literal(q, "false")) {
        q += 5;
      } else {
        if (*q == '[' || *q == ']') return nullptr;
        break;  // a word, or the blanks and `:` after the name
      }
    }
  }
  return end;
}

// The listing's skip: SkipJsonValue with its depth counted from `open_containers`, and objects
// that hold members only: a name, one value, then a comma or the closing brace.
inline const char* SkipListedJsonValue(const char* p, int open_containers) {
  enum Mode { kItem, kMemberName, kMemberValue, MemberDone };
  if (!p) return nullptr;
  if (open_containers < 0) open_containers = 0;
  if (open_containers > 501) open_containers = 501;
  const size_t most_open = static_cast<size_t>(501 - open_containers);
  Mode mode = kItem;
  std::vector<Mode> stack;
  for (;;) {
    p = SkipBlanks(p);
    char c = *p;
    bool comment = c == '/' && (p[1] == '*' || p[1] == '/');
    if ((mode == kMemberName || mode == MemberDone) && c != '}' && !comment) {
      if (mode == MemberDone) {
        if (c != ',') return nullptr;
        mode = kMemberName;
        ++p;
      } else {
        p = ListedMemberNameEnd(p);
        if (!p) return nullptr;
        mode = kMemberValue;
      }
      continue;
    }
    bool value = false;  // the step ended after a value
    if (c == 0) {
      return stack.empty() ? p : nullptr;
    } else if (const char* after = ScalarEnd(p); after != p) {
      if (!after) return nullptr;
      p = after;
      value = true;
    } else if (c == '{' || c == '[') {
      if (stack.size() >= most_open) return nullptr;
      stack.push_back(mode);
      mode = c == '{' ? kMemberName : kItem;
      ++p;
    } else if (c == '}' || c == ']') {
      if (c == '}' ? (mode == kItem || mode == kMemberValue) : mode != kItem) return nullptr;
      if (stack.empty()) return nullptr;
      mode = stack.back();
      stack.pop_back();
      ++p;
      value = true;
    } else if (c == ',') {
      if (mode != kItem) return nullptr;
      ++p;
    } else if (c == '\'') {
      ++p;
      while (*p != '\'') {
        if (static_cast<uint8_t>(*p) <= 0x20) return nullptr;
        ++p;
      }
      ++p;
      value = true;
    } else if (c == '$' || c == '_' || Letter(c)) {
      ++p;
      while (IdentPart(*p)) ++p;
      p = SkipBlanks(p);
      while (IdentStart(*p)) {
        ++p;
        while (IdentPart(*p)) ++p;
        p = SkipBlanks(p);
      }
      if (*p != '(') return nullptr;  // a bare word is no value
      p = SkipBlanks(p + 1);
      if (*p == '"') {
        ++p;
        while (*p != '"') {
          if (*p == '\\' || *p == 0) return nullptr;
          ++p;
        }
        ++p;
      }
      while (*p != ')' && *p != 0) ++p;
      if (*p == 0) return nullptr;
      ++p;
      value = true;
    } else if (c == '/') {
      if (p[1] == 0) return nullptr;
      if (p[1] == '*') {
        p += 2;
        for (;;) {
          if (*p == 0) return nullptr;
          if (p[0] == '*' && p[1] == '/') break;
          ++p;
        }
        p += 2;
      } else if (p[1] == '/') {
        p += 2;
        for (;;) {
          if (*p == 0) return nullptr;
          if (*p == '\n') {
            ++p;
            break;
          }
          if (*p == '\r') {
            p += p[1] == '\n' ? 2 : 1;
            break;
          }
          ++p;
        }
      } else {
        ++p;
        while (*p != '/') {
          if (*p == 0) return nullptr;
          ++p;
        }
        while (!ValueEnd(p[1])) ++p;
        ++p;
        value = true;
      }
    } else {
      return nullptr;  // `:` and `=` outside a member name, and every other byte
    }
    if (value && mode == kMemberValue) mode = MemberDone;
    if (value && stack.empty()) return SkipBlanks(p);
  }
}

}  // namespace reference
