#include "core/tooltip_lines.h"

#include <algorithm>

namespace core {
namespace {

// The character at text[i] and its length in bytes; an invalid or cut sequence is one byte, '?'.
char32_t DecodeAt(std::string_view text, size_t i, size_t& len) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  len = 1;
  if (lead < 0x80) return lead;
  size_t more = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
    more = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
    more = 3;
    c = lead & 0x07;
  } else {
    return '?';
  }
  if (i + more >= text.size()) return '?';
  for (size_t k = 1; k <= more; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return '?';
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms and values past Unicode read as invalid too.
  if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF))) return '?';
  len = more + 1;
  return c;
}

// A line may break after these: between a value and the next, or a name and its value; never
// inside a number or a word, and an opening bracket stays with what it holds.
bool BreaksAfter(char32_t c) { return c == ' ' || c == ',' || c == ':'; }

class Lines {
 public:
  Lines(const TooltipBox& box, const CharAdvance& advance)
      : max_width_(std::max(1, box.max_width)), max_lines_(std::max(1, box.max_lines)),
        advance_(advance) {}

  // Adds one character; false when it does not fit on the last line of the box.
  bool Append(std::string_view bytes, char32_t c) {
    if (c == ' ' && dropping_blanks_) return true;  // no blank opens a broken line
    // A character without width still costs something, so every line ends.
    const int w = std::max(1, advance_(c));
    while (width_ + w > max_width_ && out_.size() > line_start_) {
      if (lines_ == max_lines_) return false;
      Wrap();
      if (c == ' ' && dropping_blanks_) return true;
    }
    dropping_blanks_ = false;
    out_.append(bytes);
    width_ += w;
    if (BreaksAfter(c)) break_ = out_.size();
    return true;
  }

  // The text's own line break; false when the box has no line left.
  bool NewLine() {
    if (lines_ == max_lines_) return false;
    StartLine();
    return true;
  }

  // The lines; a cut text ends in "..." on its last line, inside the box.
  std::string Finish(bool cut) {
    if (!cut) return std::move(out_);
    const int dots = 3 * std::max(1, advance_('.'));
    // The longest start of the last line that leaves room for the dots.
    size_t keep = line_start_;
    int width = 0;
    for (size_t i = line_start_, len = 0; i < out_.size(); i += len) {
      const int w = std::max(1, advance_(DecodeAt(out_, i, len)));
      if (width + w + dots > max_width_) break;
      width += w;
      keep = i + len;
    }
    out_.resize(keep);
    out_ += "...";
    return std::move(out_);
  }

 private:
  // Moves what follows the last break opportunity of the line to a new line (all of it stays
  // when there is none: the character that did not fit opens the new line).
  void Wrap() {
    std::string tail;
    if (break_ != std::string::npos && break_ > line_start_) {
      tail = out_.substr(break_);
      out_.resize(break_);
    }
    while (out_.size() > line_start_ && out_.back() == ' ') out_.pop_back();
    const size_t blanks = std::min(tail.find_first_not_of(' '), tail.size());
    StartLine();
    out_.append(tail, blanks);
    dropping_blanks_ = out_.size() == line_start_;
    for (size_t i = line_start_, len = 0; i < out_.size(); i += len)
      width_ += std::max(1, advance_(DecodeAt(out_, i, len)));
  }

  void StartLine() {
    out_ += '\n';
    ++lines_;
    line_start_ = out_.size();
    width_ = 0;
    break_ = std::string::npos;
    dropping_blanks_ = false;
  }

  const int max_width_;
  const int max_lines_;
  const CharAdvance& advance_;
  std::string out_;
  size_t line_start_ = 0;
  int width_ = 0;
  int lines_ = 1;
  size_t break_ = std::string::npos;  // where the current line may break, when it may
  bool dropping_blanks_ = false;      // a broken line has nothing but dropped blanks yet
};

}  // namespace

std::string LayOutTooltip(std::string_view text, const TooltipBox& box,
                          const CharAdvance& advance) {
  Lines lines(box, advance);
  for (size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      i += ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      if (i == text.size()) break;  // a final break opens no empty line
      if (!lines.NewLine()) return lines.Finish(true);
      continue;
    }
    if (ch == '\t') {
      for (int k = 0; k < 4; ++k)
        if (!lines.Append(" ", ' ')) return lines.Finish(true);
      ++i;
      continue;
    }
    size_t len = 1;
    const char32_t c = DecodeAt(text, i, len);
    if (!lines.Append(text.substr(i, len), c)) return lines.Finish(true);
    i += len;
  }
  return lines.Finish(false);
}

}  // namespace core
