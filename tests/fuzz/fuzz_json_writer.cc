// Minified and formatted JSON of arbitrary text: never a NUL byte; the two stop at the same place
// with the same result and differ only in blanks; when they succeed both are strict JSON, the
// minified text is JSON Lines (a document a line), each formatted document starts a line, and
// reformatting them changes nothing; and strict JSON input comes out as the same value.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/document_buffer.h"
#include "core/json_reformat.h"
#include "core/text_writer.h"
#include "fuzz_writer_common.h"

using fuzz_writer::Check;

namespace {

std::string Reformat(std::string_view text, bool formatted, core::ExportResult* result) {
  core::TTextWriter writer;
  *result = core::ReformatJsonDocuments(writer, text, formatted);
  Check(writer.IndentLevel == 0);
  std::string out = writer.TakeText();
  Check(out.find('\0') == std::string::npos);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto document =
      base::DocumentBuffer::FromString(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string_view text = document->view();
  core::ExportResult minified_result, formatted_result, again;
  std::string minified = Reformat(text, false, &minified_result);
  std::string formatted = Reformat(text, true, &formatted_result);
  Check(minified_result.error == formatted_result.error);
  Check(minified_result.offset == formatted_result.offset);
  Check(minified_result.offset <= size);
  Check(fuzz_writer::JsonWithoutBlanks(formatted) == fuzz_writer::JsonWithoutBlanks(minified));
  if (!minified_result.ok()) return 0;

  Check(fuzz_writer::IsJsonLines(minified));
  Check(fuzz_writer::StrictJson(formatted).SequenceOfLines());
  Check(Reformat(minified, false, &again) == minified && again.ok());
  Check(Reformat(formatted, true, &again) == formatted && again.ok());

  // Strict JSON in (one value, valid UTF-8): the same value out. Member names are decoded by the
  // reader, which makes \u0000 a `?`, so texts holding that escape are left out.
  if (text.find("\\u0000") != std::string_view::npos) return 0;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_discarded()) Check(nlohmann::json::parse(minified) == value);
  return 0;
}
