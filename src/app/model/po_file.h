// A gettext .po text, parsed into its entries.
//
// What the UI text table needs of a .po file: each entry's reference ("#:" line, the first
// reference only; in our files the module and the text's name in lower case, joined by a point),
// its flags ("#," line), msgctxt, msgid and msgstr, with the usual continuation lines ("..." on
// the next line) and C escapes in the strings. Plural forms keep msgstr[0] as the translation.
// The reader is tolerant: CR LF line ends, a byte-order mark and lines it does not know (other
// comments, garbage) are skipped, never a failure. Immutable once parsed; any thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {

struct POFileItem {
  std::string IdentifierLow;  // the "#:" reference in lower case; empty when there is none
  std::string Flags;          // the "#," line's text, e.g. "fuzzy, c-format"
  std::string Context;        // msgctxt
  std::string Original;       // msgid
  std::string Translation;    // msgstr (msgstr[0] for plural entries)

  // True when `flag` is one of the comma-separated flags (compared without regard to case).
  bool HasFlag(std::string_view flag) const;
};

class POFile {
 public:
  explicit POFile(std::string_view text);

  const std::vector<POFileItem>& Items() const { return items_; }
  // The first entry whose reference equals `identifier` (compared in lower case), or null.
  const POFileItem* FindByIdentifier(std::string_view identifier) const;
  // The first entry whose msgid equals `original` exactly, or null. The header entry (empty
  // msgid) is not found this way.
  const POFileItem* FindByOriginal(std::string_view original) const;

 private:
  std::vector<POFileItem> items_;
  std::unordered_map<std::string, size_t> by_identifier_;
  std::unordered_map<std::string, size_t> by_original_;
};

}  // namespace app
