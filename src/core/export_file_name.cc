#include "core/export_file_name.h"

#include "core/tick_log.h"

namespace core {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The last part of a path; a trailing separator (a folder named as "dir/") is ignored.
std::string_view BaseName(std::string_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Drops the extension, a '.' and what follows it; a '.' at the start is part of the name.
std::string_view DropExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

void AppendSafe(std::string& out, std::string_view text) {
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    out += IsSeparator(c) || b < 0x20 || b == 0x7F ? '_' : c;
  }
}

// Cuts `name` to at most `limit` bytes without splitting a UTF-8 sequence.
void CutAtCharacter(std::string& name, size_t limit) {
  if (name.size() <= limit) return;
  size_t cut = limit;
  // Step back over continuation bytes to the start of the character that would be split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
}

}  // namespace

int ExportFilterIndex(TVFormat format) {
  switch (format) {
    case TVFormat::vfJSON:
      return 1;
    case TVFormat::vfXML:
      return 2;
    case TVFormat::vfCSV:
      return 3;
    default:
      return 0;
  }
}

std::string_view ExportExtension(TVFormat format) {
  switch (format) {
    case TVFormat::vfJSON:
      return ".json";
    case TVFormat::vfXML:
      return ".xml";
    case TVFormat::vfCSV:
      return ".csv";
    default:
      return {};
  }
}

std::string ProposedExportFileName(std::string_view document_name, std::string_view node_path,
                                   TVFormat format, TVTextFormat text_format) {
  std::string_view extension = ExportExtension(format);
  if (extension.empty()) return {};
  std::string stem;
  AppendSafe(stem, DropExtension(DropExtension(BaseName(document_name))));
  if (!node_path.empty()) {
    stem += " - ";
    AppendSafe(stem, node_path);
  }
  if (text_format != TVTextFormat::vtfSimple) {
    stem += " - ";
    stem += EnumName(text_format);
  }
  CutAtCharacter(stem, kMaxFileNameBytes - extension.size());
  stem += extension;
  return stem;
}

}  // namespace core
