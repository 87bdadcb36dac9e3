/*
 * Makes the main window's texts: the name shown for a path, the caption from the loaded names, and
 * the text for each view error kind, taken from the translation tools with an English fallback.
 * ViewErrorMessage puts a cause sentence made from a detail above the kind's text.
 */
#include "app/main_form_texts.h"

#include "app/model/cause_sentence.h"
#include "app/model/translation_tools.h"

namespace app {

// Trailing slashes and backslashes go before the last part is taken: "/a/b/" gives "b", and a path
// of only separators gives "".
std::string DisplayFileName(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\')) --end;
  const std::string_view trimmed = path.substr(0, end);
  const size_t slash = trimmed.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string MainFormCaption(const std::string& base,
                            const std::vector<std::string>* loaded_names) {
  // With names {"/x/a.json", "/x/b.json"} and base "V" the caption is "a.json, ... - V"; with one
  // name it is "a.json - V".
  if (!loaded_names || loaded_names->empty()) return base;
  const std::string first = DisplayFileName(loaded_names->front());
  return first + (loaded_names->size() == 1 ? " - " : ", ... - ") + base;
}

std::string ViewErrorText(core::TVViewErrorType kind) {
  using namespace vantrelviewertranslationtools;
  using core::TVViewErrorType;
  switch (kind) {
    case TVViewErrorType::vveFileNotValid:
      return TextOr(MainFormErrorFileNotValidStr, "File is not a valid JSON");
    case TVViewErrorType::vvePasteFromClipboard:
      return TextOr(MainFormErrorClipboardNotValidStr, "Clipboard string is not a valid JSON");
    case TVViewErrorType::vveFilesReadError:
      return TextOr(MainFormErrorFilesNotValidStr,
                    "Some files are not in the correct JSON format and cannot be opened as a "
                    "union.");
    case TVViewErrorType::vveNoFilesError:
      return TextOr(MainFormErrorNoFilesStr, "This directory is empty.");
    case TVViewErrorType::vveCopyToClipBoard:
      return TextOr(MainFormErrorCopyToClipboardStr, "Error in copy the result to Clipboard");
    case TVViewErrorType::vveExportToFile:
      return TextOr(MainFormErrorExportToFileStr, "Error in export the result to file");
    // vveNone ends at kErrorTitle.
    case TVViewErrorType::vveNone:
      break;
  }
  return std::string(kErrorTitle);
}

std::string ViewErrorMessage(core::TVViewErrorType kind, const std::string& detail) {
  // Without a detail, only the kind's text.
  if (detail.empty()) return ViewErrorText(kind);
  return CauseSentence(detail) + "\n" + ViewErrorText(kind);
}

}  // namespace app
