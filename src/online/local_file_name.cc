#include "online/local_file_name.h"

#include <cctype>

#include "base/char_codes.h"
#include "base/url.h"

namespace online {
namespace {

// Room for ".json" and the ".part" of the download in a 255-byte file name.
constexpr size_t kMaxStemBytes = 200;

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && base::HexValue(text[i + 1]) >= 0 &&
        base::HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(base::HexValue(text[i + 1]) * 16 + base::HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// ".." as a whole component: at the start or after a separator, and followed by the end or one.
bool HasDotDotComponent(std::string_view name) {
  for (size_t at = name.find(".."); at != std::string_view::npos; at = name.find("..", at + 1)) {
    const bool starts = at == 0 || IsSeparator(name[at - 1]);
    const bool ends = at + 2 == name.size() || IsSeparator(name[at + 2]);
    if (starts && ends) return true;
  }
  return false;
}

bool IsPlainFileName(std::string_view name) {
  if (name.find_first_of("/:") != std::string_view::npos) return false;
  if (name.find("\\\\") != std::string_view::npos || HasDotDotComponent(name)) return false;
  // A NUL or another control byte would cut the name short or hide in a listing.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Cuts `stem` to at most `limit` bytes without splitting a UTF-8 sequence.
void LimitBytes(std::string& stem, size_t limit) {
  if (stem.size() <= limit) return;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  stem.resize(cut);
}

}  // namespace

std::string LocalFileName(std::string_view url, const std::string& folder) {
  std::string path;
  if (auto parts = base::ParseUrl(url)) path = parts->path;
  path = path.substr(0, path.find('?'));
  // A "/" that ends the path does not separate: "x/b/" names "b/".
  const size_t last = path.size() < 2 ? std::string::npos : path.rfind('/', path.size() - 2);
  std::string name = PercentDecode(last == std::string::npos ? path : path.substr(last + 1));
  if (!IsPlainFileName(name)) {
    std::string kept;
    for (char c : name) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') kept += c;
    }
    name = kept;
  }
  const size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  LimitBytes(stem, kMaxStemBytes);
  return folder + stem + ".json";
}

}  // namespace online
