/*
 * Parses .po text line by line into POFileItem entries, indexed by lower-cased reference and by
 * msgid. The constructor builds one item at a time and tracks the field that quoted continuation
 * lines extend; a blank line, or any comment or keyword after the msgstr, closes the item through
 * flush. AppendQuoted decodes each quoted piece's escapes. Both maps hold indexes into items_,
 * which is filled only during construction, so lookups stay valid.
 */
#include "app/model/po_file.h"

#include "app/model/ascii_case.h"
#include "base/char_codes.h"

namespace app {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

int OctalValue(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// Appends the content of a quoted .po string (`quoted` starts at its opening quote) to `out`.
// A line that is not a quoted string adds nothing.
void AppendQuoted(std::string_view quoted, std::string& out) {
  // Too short or no opening quote means not a string; a missing closing quote is tolerated, so
  // content runs to the line's end.
  if (quoted.size() < 2 || quoted.front() != '"') return;
  size_t end = quoted.size();
  if (quoted.back() == '"') --end;
  for (size_t i = 1; i < end; ++i) {
    const char c = quoted[i];
    // A backslash as the last content byte is kept as itself.
    if (c != '\\' || i + 1 >= end) {
      out += c;
      continue;
    }
    const char e = quoted[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        int value = 0, digits = 0;
        // At most two hex digits: "\x41" gives 4*16+1 = 65; "\xZ" reads none and yields a literal
        // 'x'.
        while (digits < 2 && i + 1 < end && base::HexValue(quoted[i + 1]) >= 0)
          value = value * 16 + base::HexValue(quoted[++i]), ++digits;
        if (digits == 0) out += 'x';
        else out += static_cast<char>(value);
        break;
      }
      default:
        if (OctalValue(e) >= 0) {
          int value = OctalValue(e), digits = 1;
          // Up to three octal digits: "\101" gives 65, and "\777" (511) keeps its low byte, 0xFF.
          while (digits < 3 && i + 1 < end && OctalValue(quoted[i + 1]) >= 0)
            value = value * 8 + OctalValue(quoted[++i]), ++digits;
          out += static_cast<char>(value & 0xFF);
        } else {
          out += e;  // \" \\ and any other escaped byte as itself
        }
    }
  }
}

}  // namespace

bool POFileItem::HasFlag(std::string_view flag) const {
  // Each comma-separated piece is trimmed and lower-cased, so "fuzzy, c-format" matches
  // "C-Format".
  const std::string wanted = ToLowerAscii(flag);
  std::string_view rest = Flags;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (ToLowerAscii(Trim(rest.substr(0, comma))) == wanted) return true;
    // No comma left: the last piece was just checked.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

POFile::POFile(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  enum Field { kNone, kContext, kOriginal, kTranslation, kOtherPlural };
  POFileItem item;
  bool has_msgid = false;
  bool has_msgstr = false;
  Field field = kNone;

  // Only an item that saw a msgid is stored. emplace keeps the first index of a repeated key,
  // which gives the finders their first-match rule; empty keys stay unindexed.
  auto flush = [&] {
    if (has_msgid) {
      const size_t index = items_.size();
      if (!item.IdentifierLow.empty()) by_identifier_.emplace(item.IdentifierLow, index);
      if (!item.Original.empty()) by_original_.emplace(item.Original, index);
      items_.push_back(std::move(item));
    }
    item = POFileItem();
    has_msgid = has_msgstr = false;
    field = kNone;
  };

  while (!text.empty()) {
    const size_t eol = text.find('\n');
    // Trim also drops a trailing CR, so CR LF lines read like LF ones.
    const std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

    if (line.empty()) {
      flush();
      continue;
    }
    // A continuation goes to the field the last keyword opened; after a comment, msgid_plural or a
    // later plural msgstr it is dropped.
    if (line.front() == '"') {
      switch (field) {
        case kContext: AppendQuoted(line, item.Context); break;
        case kOriginal: AppendQuoted(line, item.Original); break;
        case kTranslation: AppendQuoted(line, item.Translation); break;
        default: break;
      }
      continue;
    }
    // A comment or a keyword after the entry's msgstr starts the next entry.
    if (has_msgstr) flush();
    if (line.substr(0, 2) == "#:") {
      // Only the entry's first reference counts, and only its first token: "#: main.title other"
      // gives "main.title".
      if (item.IdentifierLow.empty()) {
        std::string_view reference = Trim(line.substr(2));
        reference = reference.substr(0, reference.find_first_of(" \t"));
        item.IdentifierLow = ToLowerAscii(reference);
      }
      field = kNone;
    } else if (line.substr(0, 2) == "#,") {
      // Several "#," lines are joined with commas.
      if (!item.Flags.empty()) item.Flags += ',';
      item.Flags += Trim(line.substr(2));
      field = kNone;
    } else if (line.front() == '#') {
      field = kNone;  // translator comments, "#|" previous strings
    } else if (line.substr(0, 8) == "msgctxt " || line == "msgctxt") {
      AppendQuoted(Trim(line.substr(7)), item.Context);
      field = kContext;
    } else if (line.substr(0, 12) == "msgid_plural") {
      field = kNone;
    } else if (line.substr(0, 5) == "msgid") {
      AppendQuoted(Trim(line.substr(5)), item.Original);
      has_msgid = true;
      field = kOriginal;
    } else if (line.substr(0, 9) == "msgstr[0]") {
      AppendQuoted(Trim(line.substr(9)), item.Translation);
      has_msgstr = true;
      field = kTranslation;
    } else if (line.substr(0, 7) == "msgstr[") {
      field = kOtherPlural;
    } else if (line.substr(0, 6) == "msgstr") {
      AppendQuoted(Trim(line.substr(6)), item.Translation);
      has_msgstr = true;
      field = kTranslation;
    } else {
      field = kNone;  // not .po syntax: skipped
    }
  }
  // The last entry may have no blank line after it.
  flush();
}

const POFileItem* POFile::FindByIdentifier(std::string_view identifier) const {
  // References are stored lower-cased, so the query is lowered too.
  const auto found = by_identifier_.find(ToLowerAscii(identifier));
  return found == by_identifier_.end() ? nullptr : &items_[found->second];
}

const POFileItem* POFile::FindByOriginal(std::string_view original) const {
  // Empty msgids are never indexed, so no lookup is needed.
  if (original.empty()) return nullptr;
  const auto found = by_original_.find(std::string(original));
  return found == by_original_.end() ? nullptr : &items_[found->second];
}

}  // namespace app
