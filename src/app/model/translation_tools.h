// The UI text table: every menu caption, welcome text, error and update dialog text and the
// texts of the About and Preferences windows, named like the resource strings of the module
// "vantrelviewertranslationtools" (identifier: the module, a point and the name in lower case,
// e.g. "vantrelviewertranslationtools.mainformerrorfilenotvalidstr").
//
// Before the table is filled each text is its own name. At start-up TranslateResources("en")
// fills it from the .po text compiled into the program, and from then on it does not change.
// Code shows a text through TextOr, which falls back to the English default that the caller
// passes when the table has no text of its own for that name:
//
//   using namespace app::vantrelviewertranslationtools;
//   label = app::TextOr(MainFormErrorFileNotValidStr, "File is not a valid JSON");
//
// The process-wide table is filled on the main thread before any other thread starts and only
// read afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

class POFile;

namespace vantrelviewertranslationtools {

// One name per UI text; unscoped so that code can name a text as in
// vantrelviewertranslationtools::MainFormCaption2Str.
enum UIText : std::uint8_t {
  MainFormCaption2Str,
  MainFormLabel1Str,
  MainFormLabel2Str,
  MainFormLabel3Str,
  MainFormErrorFileNotValidStr,
  MainFormErrorFilesNotValidStr,
  MainFormErrorNoFilesStr,
  MainFormErrorClipboardNotValidStr,
  MainFormErrorCopyToClipboardStr,
  MainFormErrorExportToFileStr,
  MainFormForceUpdateMessageDlgTitleStr,
  MainFormForceUpdateMessageDlgMsgStr,
  MainFormNoUpdateMessageDlgTitleStr,
  MainFormNoUpdateMessageDlgMsgStr,
  MainFormSoftUpdateMessageDlgTitleStr,
  MainFormOpenFileNotFoundErrorTitleStr,
  MainFormOpenFileNotFoundErrorMsgStr,
  MainMenuFileMiStr,
  MainMenuFileNewWindowMiStr,
  MainMenuFileOpenMiStr,
  MainMenuFileOpenDirectoryMiStr,
  MainMenuFileOpenRecentMiStr,
  MainMenuFileExportDataAsMiStr,
  MainMenuFileExportDataAsJsonMiStr,
  MainMenuFileExportDataAsMinifiedMiStr,
  MainMenuFileExportDataAsFormattedMiStr,
  MainMenuFileExportDataAsMinifiedXmlMiStr,
  MainMenuFileExportDataAsFormattedXmlMiStr,
  MainMenuFileExportDataAsCsvMiStr,
  MainMenuFileExportSelectionAsMiStr,
  MainMenuFileExportSelectionAsJsonMiStr,
  MainMenuFileExportSelectionAsMinifiedMiStr,
  MainMenuFileExportSelectionAsFormattedMiStr,
  MainMenuFileExportSelectionAsMinifiedXmlMiStr,
  MainMenuFileExportSelectionAsFormattedXmlMiStr,
  MainMenuFileExportSelectionAsCsvMiStr,
  MainMenuFileCloseMiStr,
  MainMenuEditFindMiStr,
  MainMenuEditFindNextMiStr,
  MainMenuEditFindPrevMiStr,
  MainMenuEditCopyDataMiStr,
  MainMenuEditCopyDataAsMiStr,
  MainMenuEditCopyDataAsMinifiedMiStr,
  MainMenuEditCopyDataAsFormattedMiStr,
  MainMenuEditCopySelectionNameMiStr,
  MainMenuEditCopySelectionValueMiStr,
  MainMenuEditCopySelectionValueAsMiStr,
  MainMenuEditCopySelectionValueAsMinifiedMiStr,
  MainMenuEditCopySelectionValueAsFormattedMiStr,
  MainMenuEditCopySelectionPathMIStr,
  MainMenuEditPreferenceMiStr,
  MainMenuViewEncreaseFontSizeMiStr,
  MainMenuViewDecreaseFontSizeMiStr,
  MainMenuViewDefaultFontSizeMiStr,
  MainMenuViewShowStatusBarMiStr,
  MainMenuViewHideStatusBarMiStr,
  MainMenuViewShowNodePathMiStr,
  MainMenuViewHideNodePathMiStr,
  MainMenuViewExpandAllMiStr,
  MainMenuViewRefreshDataMiStr,
  MainMenuViewExpandNextLevelMiStr,
  MainMenuViewCollapseAllMiStr,
  MainMenuViewCollapseCurrentLevelMiStr,
  MainMenuHelpCheckForUpdateMiStr,
  MainMenuHelpUpdateAvailableMiMiStr,
  MainMenuHelpReleaseNotesMiStr,
  MainMenuHelpReleaseNotesMiURLStr,
  MainMenuHelpContactSupportMiStr,
  MainMenuHelpContactSupportMiURLStr,
  MainMenuHelpTwitterMiStr,
  MainMenuHelpTwitterMiURLStr,
  MainMenuHelpLegalMiStr,
  MainMenuHelpLegalMiURLStr,
  MainMenuHelpAboutMiStr,
  PreferenceFormCaptionStr,
  PreferenceFormAutoRefreshLabel1Str,
  PreferenceFormAutoRefreshLabel2Str,
  PreferenceFormAutoRefreshItem1Str,
  PreferenceFormAutoRefreshItem2Str,
  PreferenceFormAutoRefreshItem3Str,
  PreferenceFormAutoRefreshItem4Str,
  PreferenceFormAppearanceLabelStr,
  PreferenceFormEvenColorLabelStr,
  PreferenceFormOddColorLabelStr,
  PreferenceFormStatusBarCheckBoxStr,
  PreferenceFormNodePathCheckBoxStr,
  PreferenceFormUpdateLabelStr,
  PreferenceFormUpdateCheckBoxStr,
  PreferenceFormUpdateCheckButtonStr,
  PreferenceFormUpdateReleaseNoteButtonStr,
  PreferenceFormUpdateReleaseNoteButtonURLStr,
  AboutFormCaptionStr,
  AboutFormCopyRightStr,
  AboutFormReportAnIssueStr,
  AboutFormPrivacyPolicyStr,
  AboutFormReportAnIssueURLStr,
  AboutFormPrivacyPolicyURLStr,
};

}  // namespace vantrelviewertranslationtools

using vantrelviewertranslationtools::UIText;

inline constexpr std::size_t kUITextCount = 97;
inline constexpr std::string_view kTranslationModule = "vantrelviewertranslationtools";

// The text's name, e.g. "MainFormErrorFileNotValidStr".
std::string_view UITextName(UIText id);
// The text's identifier, e.g. "vantrelviewertranslationtools.mainformerrorfilenotvalidstr".
std::string UITextIdentifier(UIText id);

class UITextTable {
 public:
  // Every text is its own name.
  UITextTable();

  const std::string& Text(UIText id) const { return texts_[id]; }

  // Takes each text from `po`: the entry whose reference equals the text's identifier, else
  // the entry whose msgid equals the text's name. An entry flagged "fuzzy" or "badformat", or
  // with an empty msgstr, leaves the text as it is; texts that `po` lacks stay as they are.
  void Translate(const POFile& po);

 private:
  std::array<std::string, kUITextCount> texts_;
};

// The process-wide table.
UITextTable& UITexts();

// Fills the process-wide table of `module` (only kTranslationModule has one, compared without
// regard to case) from the embedded resource named the module in upper case, ".", `language`
// and ".po" (resource names match without regard to case). Returns false, leaving the table as
// it was, when the module or the resource does not exist.
bool TranslateUnit(std::string_view module, std::string_view language);
// TranslateUnit of kTranslationModule with `language`; the program calls it with "en".
bool TranslateResources(std::string_view language);

// `text` unless it is empty or equal to `name` (exact comparison); `default_text` otherwise.
std::string TextOr(std::string_view text, std::string_view name, std::string_view default_text);
// TextOr of the process-wide table's text for `id`, its name and `default_text`.
std::string TextOr(UIText id, std::string_view default_text);

}  // namespace app
