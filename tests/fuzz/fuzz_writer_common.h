// Checks shared by the export writer fuzz targets: the writers run over the document as the
// program holds it (a NUL-terminated buffer), and their output is read back by small strict
// readers of the target formats. A failed check aborts, which libFuzzer reports.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_writer {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Strict JSON (RFC 8259 grammar; bytes of 0x80 and above are not checked as UTF-8) for a sequence
// of values separated by optional whitespace.
class StrictJson {
 public:
  explicit StrictJson(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Sequence() {
    Blanks();
    while (p_ < end_) {
      if (!Value(0)) return false;
      Blanks();
    }
    return true;
  }
  // A sequence in which every value after the first starts a line: a line feed stands among the
  // blanks before it.
  bool SequenceOfLines() {
    Blanks();
    for (bool first = true; p_ < end_; first = false) {
      if (!first && !line_feed_) return false;
      if (!Value(0)) return false;
      Blanks();
    }
    return true;
  }
  // Exactly one value and nothing else.
  bool Single() {
    if (!Value(0)) return false;
    return p_ == end_;
  }

 private:
  void Blanks() {
    line_feed_ = false;
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) {
      line_feed_ = line_feed_ || *p_ == '\n';
      ++p_;
    }
  }
  bool Eat(char c) {
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Digits() {
    const char* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > start;
  }
  bool Value(int depth) {
    if (depth > 600 || p_ >= end_) return false;
    switch (*p_) {
      case '{': {
        ++p_;
        Blanks();
        if (Eat('}')) return true;
        do {
          Blanks();
          if (p_ >= end_ || *p_ != '"' || !String()) return false;
          Blanks();
          if (!Eat(':')) return false;
          Blanks();
          if (!Value(depth + 1)) return false;
          Blanks();
        } while (Eat(','));
        return Eat('}');
      }
      case '[': {
        ++p_;
        Blanks();
        if (Eat(']')) return true;
        do {
          Blanks();
          if (!Value(depth + 1)) return false;
          Blanks();
        } while (Eat(','));
        return Eat(']');
      }
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }
  bool Word(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }
  bool Number() {
    Eat('-');
    if (!Eat('0') && !Digits()) return false;
    if (Eat('.') && !Digits()) return false;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (!Eat('+')) Eat('-');
      if (!Digits()) return false;
    }
    return true;
  }
  static bool Hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  bool String() {
    ++p_;
    while (p_ < end_) {
      char c = *p_++;
      if (c == '"') return true;
      if (static_cast<uint8_t>(c) < 0x20) return false;
      if (c != '\\') continue;
      if (p_ >= end_) return false;
      char e = *p_++;
      if (e == 'u') {
        for (int i = 0; i < 4; ++i)
          if (p_ >= end_ || !Hex(*p_++)) return false;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  const char* p_;
  const char* end_;
  bool line_feed_ = false;  // the last Blanks() stepped over a line feed
};

// Minified JSON of several documents as JSON Lines: one value a line, lines ended by a line feed
// only, no other byte between them.
inline bool IsJsonLines(std::string_view text) {
  if (text.empty()) return true;
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find('\n', begin);
    if (!StrictJson(text.substr(begin, end - begin)).Single()) return false;
    if (end == std::string_view::npos) return true;
    begin = end + 1;
  }
}

// JSON text without the bytes 0x01-0x20 that stand outside strings.
inline std::string JsonWithoutBlanks(std::string_view text) {
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (static_cast<uint8_t>(c) - 1u >= 0x20u) {
      out += c;
      in_string = c == '"';
    }
  }
  return out;
}

// Every `<` of writer output starts a tag (text and names are escaped), so the tags must nest:
// each closing tag names the innermost open one.
inline bool XmlTagsBalance(std::string_view xml) {
  std::vector<std::string_view> open;
  size_t i = 0;
  while ((i = xml.find('<', i)) != std::string_view::npos) {
    size_t close = xml.find('>', i);
    if (close == std::string_view::npos) return false;
    std::string_view tag = xml.substr(i + 1, close - i - 1);
    if (!tag.empty() && tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return false;
      open.pop_back();
    } else {
      open.push_back(tag);  // the writers write no declaration: a name may start with `?`
    }
    i = close + 1;
  }
  return open.empty();
}

// The records of RFC 4180 text, each as its number of fields; false when the text is no CSV.
inline bool CsvFieldCounts(std::string_view csv, std::vector<size_t>* counts) {
  size_t i = 0, fields = 1;
  while (i < csv.size()) {
    if (csv[i] == '"') {
      ++i;
      for (;;) {
        if (i >= csv.size()) return false;
        if (csv[i] == '"') {
          if (i + 1 < csv.size() && csv[i + 1] == '"') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      if (i < csv.size() && csv[i] != ',' && csv[i] != '\r') return false;
    }
    if (i >= csv.size()) break;
    char c = csv[i];
    if (c == ',') {
      ++fields;
      ++i;
    } else if (c == '\r') {
      if (i + 1 >= csv.size() || csv[i + 1] != '\n') return false;
      counts->push_back(fields);
      fields = 1;
      i += 2;
    } else if (c == '"' || c == '\n') {
      return false;  // a quote or a line feed inside an unquoted field
    } else {
      ++i;
    }
  }
  return i == csv.size() && (csv.empty() || csv.back() == '\n');
}

}  // namespace fuzz_writer
