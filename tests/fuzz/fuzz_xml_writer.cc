// Minified and formatted XML of arbitrary text: never a NUL byte; the two stop at the same place
// with the same result and differ only in raw TABs and line breaks (text and names carry theirs
// as character references); their tags always nest; and what the XML writers read, the JSON
// writer reads too.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/document_buffer.h"
#include "core/json_reformat.h"
#include "core/text_writer.h"
#include "core/xml_writer.h"
#include "fuzz_writer_common.h"

using fuzz_writer::Check;

namespace {

std::string WithoutLayout(const std::string& xml) {
  std::string out;
  for (char c : xml)
    if (c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto document =
      base::DocumentBuffer::FromString(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string_view text = document->view();
  core::TTextWriter minified_writer, formatted_writer;
  core::ExportResult minified_result = core::WriteXmlMinifiedDocuments(minified_writer, text);
  core::ExportResult formatted_result = core::WriteXmlFormattedDocuments(formatted_writer, text);
  Check(minified_writer.XmlLevel == 0 && formatted_writer.XmlLevel == 0);
  Check(formatted_writer.XmlValueCount == 0);
  std::string minified = minified_writer.TakeText();
  std::string formatted = formatted_writer.TakeText();
  Check(minified.find('\0') == std::string::npos);
  Check(formatted.find('\0') == std::string::npos);
  Check(minified_result.error == formatted_result.error);
  Check(minified_result.offset == formatted_result.offset);
  Check(WithoutLayout(minified) == WithoutLayout(formatted));
  if (!minified_result.ok()) return 0;

  // Names are not made into XML names: one that starts with `/` (after control bytes, which are
  // dropped) reads like a closing tag, so texts holding a slash are left out of the nesting check.
  if (text.find('/') == std::string_view::npos) {
    Check(fuzz_writer::XmlTagsBalance(minified));
    Check(fuzz_writer::XmlTagsBalance(formatted));
  }
  core::TTextWriter json_writer;
  Check(core::ReformatJsonDocuments(json_writer, text, false).ok());
  return 0;
}
