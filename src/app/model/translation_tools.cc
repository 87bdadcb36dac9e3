/*
 * Holds the UI texts of the program, one slot per UIText id. kNames gives each id its name, and
 * from that name comes the identifier that .po entries are looked up by. UITexts returns one
 * static UITextTable whose texts start as their own names. TranslateUnit finds the embedded .po
 * resource for a module and language, parses it and has Translate copy usable entries into the
 * table. TextOr then gives callers either the table's text or the English default they pass when
 * the slot still holds its name or is empty.
 */
#include "app/model/translation_tools.h"

#include <span>

#include "app/model/ascii_case.h"
#include "app/model/embedded_resource.h"
#include "app/model/po_file.h"

namespace app {

// Generated from resources/po by cmake/embed_resources.cmake.
std::span<const EmbeddedResource> TranslationResources();

namespace {

// Indexed directly by the UIText value, so the entries must follow the enumerator order of the
// header one to one. A missing entry would shift every later name onto the wrong id.
constexpr std::array<std::string_view, kUITextCount> kNames = {
    "MainFormCaption2Str",
    "MainFormLabel1Str",
    "MainFormLabel2Str",
    "MainFormLabel3Str",
    "MainFormErrorFileNotValidStr",
    "MainFormErrorFilesNotValidStr",
    "MainFormErrorNoFilesStr",
    "MainFormErrorClipboardNotValidStr",
    "MainFormErrorCopyToClipboardStr",
    "MainFormErrorExportToFileStr",
    "MainFormForceUpdateMessageDlgTitleStr",
    "MainFormForceUpdateMessageDlgMsgStr",
    "MainFormNoUpdateMessageDlgTitleStr",
    "MainFormNoUpdateMessageDlgMsgStr",
    "MainFormSoftUpdateMessageDlgTitleStr",
    "MainFormOpenFileNotFoundErrorTitleStr",
    "MainFormOpenFileNotFoundErrorMsgStr",
    "MainMenuFileMiStr",
    "MainMenuFileNewWindowMiStr",
    "MainMenuFileOpenMiStr",
    "MainMenuFileOpenDirectoryMiStr",
    "MainMenuFileOpenRecentMiStr",
    "MainMenuFileExportDataAsMiStr",
    "MainMenuFileExportDataAsJsonMiStr",
    "MainMenuFileExportDataAsMinifiedMiStr",
    "MainMenuFileExportDataAsFormattedMiStr",
    "MainMenuFileExportDataAsMinifiedXmlMiStr",
    "MainMenuFileExportDataAsFormattedXmlMiStr",
    "MainMenuFileExportDataAsCsvMiStr",
    "MainMenuFileExportSelectionAsMiStr",
    "MainMenuFileExportSelectionAsJsonMiStr",
    "MainMenuFileExportSelectionAsMinifiedMiStr",
    "MainMenuFileExportSelectionAsFormattedMiStr",
    "MainMenuFileExportSelectionAsMinifiedXmlMiStr",
    "MainMenuFileExportSelectionAsFormattedXmlMiStr",
    "MainMenuFileExportSelectionAsCsvMiStr",
    "MainMenuFileCloseMiStr",
    "MainMenuEditFindMiStr",
    "MainMenuEditFindNextMiStr",
    "MainMenuEditFindPrevMiStr",
    "MainMenuEditCopyDataMiStr",
    "MainMenuEditCopyDataAsMiStr",
    "MainMenuEditCopyDataAsMinifiedMiStr",
    "MainMenuEditCopyDataAsFormattedMiStr",
    "MainMenuEditCopySelectionNameMiStr",
    "MainMenuEditCopySelectionValueMiStr",
    "MainMenuEditCopySelectionValueAsMiStr",
    "MainMenuEditCopySelectionValueAsMinifiedMiStr",
    "MainMenuEditCopySelectionValueAsFormattedMiStr",
    "MainMenuEditCopySelectionPathMIStr",
    "MainMenuEditPreferenceMiStr",
    "MainMenuViewEncreaseFontSizeMiStr",
    "MainMenuViewDecreaseFontSizeMiStr",
    "MainMenuViewDefaultFontSizeMiStr",
    "MainMenuViewShowStatusBarMiStr",
    "MainMenuViewHideStatusBarMiStr",
    "MainMenuViewShowNodePathMiStr",
    "MainMenuViewHideNodePathMiStr",
    "MainMenuViewExpandAllMiStr",
    "MainMenuViewRefreshDataMiStr",
    "MainMenuViewExpandNextLevelMiStr",
    "MainMenuViewCollapseAllMiStr",
    "MainMenuViewCollapseCurrentLevelMiStr",
    "MainMenuHelpCheckForUpdateMiStr",
    "MainMenuHelpUpdateAvailableMiMiStr",
    "MainMenuHelpReleaseNotesMiStr",
    "MainMenuHelpReleaseNotesMiURLStr",
    "MainMenuHelpContactSupportMiStr",
    "MainMenuHelpContactSupportMiURLStr",
    "MainMenuHelpTwitterMiStr",
    "MainMenuHelpTwitterMiURLStr",
    "MainMenuHelpLegalMiStr",
    "MainMenuHelpLegalMiURLStr",
    "MainMenuHelpAboutMiStr",
    "PreferenceFormCaptionStr",
    "PreferenceFormAutoRefreshLabel1Str",
    "PreferenceFormAutoRefreshLabel2Str",
    "PreferenceFormAutoRefreshItem1Str",
    "PreferenceFormAutoRefreshItem2Str",
    "PreferenceFormAutoRefreshItem3Str",
    "PreferenceFormAutoRefreshItem4Str",
    "PreferenceFormAppearanceLabelStr",
    "PreferenceFormEvenColorLabelStr",
    "PreferenceFormOddColorLabelStr",
    "PreferenceFormStatusBarCheckBoxStr",
    "PreferenceFormNodePathCheckBoxStr",
    "PreferenceFormUpdateLabelStr",
    "PreferenceFormUpdateCheckBoxStr",
    "PreferenceFormUpdateCheckButtonStr",
    "PreferenceFormUpdateReleaseNoteButtonStr",
    "PreferenceFormUpdateReleaseNoteButtonURLStr",
    "AboutFormCaptionStr",
    "AboutFormCopyRightStr",
    "AboutFormReportAnIssueStr",
    "AboutFormPrivacyPolicyStr",
    "AboutFormReportAnIssueURLStr",
    "AboutFormPrivacyPolicyURLStr",
};

}  // namespace

// The enumerator's value is the array index.
std::string_view UITextName(UIText id) { return kNames[id]; }

std::string UITextIdentifier(UIText id) {
  // kTranslationModule, a '.', and the name lower-cased with ToLowerAscii. This is the form that
  // Translate looks up first.
  return std::string(kTranslationModule) + "." + ToLowerAscii(kNames[id]);
}

UITextTable::UITextTable() {
  // A slot equal to its name means "no text of its own": TextOr then uses the caller's default.
  for (std::size_t i = 0; i < kUITextCount; ++i) texts_[i] = kNames[i];
}

void UITextTable::Translate(const POFile& po) {
  for (std::size_t i = 0; i < kUITextCount; ++i) {
    const auto id = static_cast<UIText>(i);
    // The identifier lookup comes first. The plain name as msgid is tried only when no entry
    // carries the identifier.
    const POFileItem* item = po.FindByIdentifier(UITextIdentifier(id));
    if (item == nullptr) item = po.FindByOriginal(kNames[i]);
    // Skipped entries leave the slot as it was: either its name, or a text an earlier Translate
    // put in. A later .po file therefore only overrides the texts it translates usably.
    if (item == nullptr || item->HasFlag("fuzzy") || item->HasFlag("badformat") ||
        item->Translation.empty())
      continue;
    texts_[i] = item->Translation;
  }
}

UITextTable& UITexts() {
  // A function-local static: it is built on the first call, and every later call returns the same
  // table.
  static UITextTable table;
  return table;
}

bool TranslateUnit(std::string_view module, std::string_view language) {
  if (ToLowerAscii(module) != kTranslationModule) return false;
  // Only the module is upper-cased. For ("VantrelViewerTranslationTools", "en") the name is
  // "VANTRELVIEWERTRANSLATIONTOOLS.en.po".
  const std::string resource_name = ToUpperAscii(module) + "." + std::string(language) + ".po";
  const EmbeddedResource* resource = FindEmbeddedResource(TranslationResources(), resource_name);
  if (resource == nullptr) return false;
  // The POFile is a temporary. Translate assigns its strings into the table's own std::string
  // slots, so the table keeps no reference to it.
  UITexts().Translate(POFile(resource->Text()));
  return true;
}

bool TranslateResources(std::string_view language) {
  return TranslateUnit(kTranslationModule, language);
}

std::string TextOr(std::string_view text, std::string_view name, std::string_view default_text) {
  // Text "MainFormCaption2Str" with the same name, or an empty text, gives `default_text`. Any
  // other text is returned as it is.
  return std::string(text.empty() || text == name ? default_text : text);
}

std::string TextOr(UIText id, std::string_view default_text) {
  // Reads the slot of `id` from the process-wide table and compares it with the id's own name.
  return TextOr(UITexts().Text(id), kNames[id], default_text);
}

}  // namespace app
