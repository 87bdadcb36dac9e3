// The UI text table: TextOr, the embedded English texts and every text the program shows.
#include "app/model/translation_tools.h"

#include <gtest/gtest.h>

#include <set>

#include "app/model/embedded_resource.h"
#include "app/model/po_file.h"

namespace app {

std::span<const EmbeddedResource> TranslationResources();

namespace {

using namespace vantrelviewertranslationtools;

TEST(TextOr, FallsBackOnEmptyTextOrTheTextsOwnName) {
  struct Case {
    const char* text;
    const char* name;
    const char* default_text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "FooStr", "Default", "Default"},
      {"FooStr", "FooStr", "Default", "Default"},
      {"Translated", "FooStr", "Default", "Translated"},
      {"Default", "FooStr", "Default", "Default"},
      // The comparison with the name is exact.
      {"foostr", "FooStr", "Default", "foostr"},
      {"FooStr ", "FooStr", "Default", "FooStr "},
      {"", "", "Default", "Default"},
      {"x", "FooStr", "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "|" + c.name);
    EXPECT_EQ(TextOr(c.text, c.name, c.default_text), c.expected);
  }
}

TEST(UITextTable, NamesAndIdentifiers) {
  EXPECT_EQ(UITextName(MainFormErrorFileNotValidStr), "MainFormErrorFileNotValidStr");
  EXPECT_EQ(UITextIdentifier(MainFormErrorFileNotValidStr),
            "vantrelviewertranslationtools.mainformerrorfilenotvalidstr");
  EXPECT_EQ(UITextIdentifier(MainMenuEditCopySelectionPathMIStr),
            "vantrelviewertranslationtools.mainmenueditcopyselectionpathmistr");
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kUITextCount; ++i) {
    const auto id = static_cast<UIText>(i);
    EXPECT_TRUE(UITextName(id).ends_with("Str")) << UITextName(id);
    names.insert(UITextName(id));
  }
  EXPECT_EQ(names.size(), kUITextCount);
}

TEST(UITextTable, BeforeTranslationEveryTextIsItsNameAndShowsTheDefault) {
  const UITextTable table;
  for (std::size_t i = 0; i < kUITextCount; ++i) {
    const auto id = static_cast<UIText>(i);
    EXPECT_EQ(table.Text(id), UITextName(id));
    EXPECT_EQ(TextOr(table.Text(id), UITextName(id), "default"), "default");
  }
}

TEST(UITextTable, TranslateTakesIdentifierThenMsgidAndSkipsFlaggedOrEmpty) {
  const POFile po(R"(msgid ""
msgstr "Language: xx\n"

#: vantrelviewertranslationtools.mainformlabel2str
msgid "SomethingElse"
msgstr "by identifier"

#: other.module.mainformlabel3str
msgid "MainFormLabel3Str"
msgstr "by msgid"

#: VantrelViewerTranslationTools.MainMenuFileMiStr
msgid "MainMenuFileMiStr"
msgstr "upper-case reference"

#: vantrelviewertranslationtools.mainmenufileclosemistr
#, fuzzy
msgid "MainMenuFileCloseMiStr"
msgstr "fuzzy text"

#: vantrelviewertranslationtools.mainmenueditfindmistr
#, c-format, badformat
msgid "MainMenuEditFindMiStr"
msgstr "bad format"

#: vantrelviewertranslationtools.mainmenuviewexpandallmistr
msgid "MainMenuViewExpandAllMiStr"
msgstr ""

#: vantrelviewertranslationtools.nosuchtextstr
msgid "NoSuchTextStr"
msgstr "ignored"
)");
  UITextTable table;
  table.Translate(po);
  EXPECT_EQ(table.Text(MainFormLabel2Str), "by identifier");
  EXPECT_EQ(table.Text(MainFormLabel3Str), "by msgid");
  EXPECT_EQ(table.Text(MainMenuFileMiStr), "upper-case reference");
  EXPECT_EQ(table.Text(MainMenuFileCloseMiStr), "MainMenuFileCloseMiStr");
  EXPECT_EQ(table.Text(MainMenuEditFindMiStr), "MainMenuEditFindMiStr");
  EXPECT_EQ(table.Text(MainMenuViewExpandAllMiStr), "MainMenuViewExpandAllMiStr");
  EXPECT_EQ(table.Text(MainFormCaption2Str), "MainFormCaption2Str");
}

TEST(TranslateUnit, NeedsTheModuleAndAnEmbeddedLanguage) {
  const std::string before = UITexts().Text(MainFormCaption2Str);
  EXPECT_FALSE(TranslateUnit("someothermodule", "en"));
  EXPECT_FALSE(TranslateUnit(kTranslationModule, "de"));
  EXPECT_FALSE(TranslateUnit(kTranslationModule, ""));
  EXPECT_EQ(UITexts().Text(MainFormCaption2Str), before);
  EXPECT_TRUE(TranslateUnit("VantrelViewerTranslationTools", "EN"));
  EXPECT_TRUE(TranslateResources("en"));
  EXPECT_EQ(UITexts().Text(MainFormCaption2Str), "Vantrel JSON Viewer");
}

// Every UI text as the program shows it once the English texts are in, transcribed from the
// design's table. nullptr: the table holds no text of its own, so the caller's default shows.
// kChosen: a web address or the copyright line, which are ours to choose.
const char* const kChosen = "(chosen)";
struct Expected {
  UIText id;
  const char* shown;
};
const Expected kExpected[] = {
      {MainFormCaption2Str, "Vantrel JSON Viewer"},
      {MainFormLabel1Str, "Welcome to Vantrel JSON Viewer."},
      {MainFormLabel2Str, "Open"},
      {MainFormLabel3Str, ", paste or drag and drop .json file here."},
      {MainFormErrorFileNotValidStr, "This file is not valid JSON data."},
      {MainFormErrorFilesNotValidStr, "Some files are not in the correct JSON format and cannot be opened as a union."},
      {MainFormErrorNoFilesStr, "This directory is empty."},
      {MainFormErrorClipboardNotValidStr, nullptr},  // shows the caller's default
      {MainFormErrorCopyToClipboardStr, "Error in copying the result to clipboard."},
      {MainFormErrorExportToFileStr, "Error in exporting the result to file."},
      {MainFormForceUpdateMessageDlgTitleStr, "Version is out of date!"},
      {MainFormForceUpdateMessageDlgMsgStr, "Sorry, your version of the Vantrel JSON Viewer is no longer supported. Please update to the latest version."},
      {MainFormNoUpdateMessageDlgTitleStr, "Vantrel JSON Viewer update"},
      {MainFormNoUpdateMessageDlgMsgStr, "You have the latest version of the Vantrel JSON Viewer."},
      {MainFormSoftUpdateMessageDlgTitleStr, "A new version of Vantrel JSON Viewer is available"},
      {MainFormOpenFileNotFoundErrorTitleStr, "Error"},
      {MainFormOpenFileNotFoundErrorMsgStr, "File not found"},
      {MainMenuFileMiStr, "File"},
      {MainMenuFileNewWindowMiStr, "New Window"},
      {MainMenuFileOpenMiStr, "Open..."},
      {MainMenuFileOpenDirectoryMiStr, "Open Folder..."},
      {MainMenuFileOpenRecentMiStr, "Open Recent"},
      {MainMenuFileExportDataAsMiStr, "Export Data As"},
      {MainMenuFileExportDataAsJsonMiStr, "JSON"},
      {MainMenuFileExportDataAsMinifiedMiStr, "Minified JSON"},
      {MainMenuFileExportDataAsFormattedMiStr, "Formated JSON"},
      {MainMenuFileExportDataAsMinifiedXmlMiStr, "Minified XML"},
      {MainMenuFileExportDataAsFormattedXmlMiStr, "Formatted XML"},
      {MainMenuFileExportDataAsCsvMiStr, "CSV"},
      {MainMenuFileExportSelectionAsMiStr, "Export Selection As"},
      {MainMenuFileExportSelectionAsJsonMiStr, "JSON"},
      {MainMenuFileExportSelectionAsMinifiedMiStr, "Minified JSON"},
      {MainMenuFileExportSelectionAsFormattedMiStr, "Formatted JSON"},
      {MainMenuFileExportSelectionAsMinifiedXmlMiStr, "Minified XML"},
      {MainMenuFileExportSelectionAsFormattedXmlMiStr, "Formatted XML"},
      {MainMenuFileExportSelectionAsCsvMiStr, "CSV"},
      {MainMenuFileCloseMiStr, "Close"},
      {MainMenuEditFindMiStr, "Find"},
      {MainMenuEditFindNextMiStr, "Find Next"},
      {MainMenuEditFindPrevMiStr, "Find Previous"},
      {MainMenuEditCopyDataMiStr, "Copy Data"},
      {MainMenuEditCopyDataAsMiStr, "Copy Data As"},
      {MainMenuEditCopyDataAsMinifiedMiStr, "Minified Data"},
      {MainMenuEditCopyDataAsFormattedMiStr, "Formatted Data"},
      {MainMenuEditCopySelectionNameMiStr, "Copy Selection Name"},
      {MainMenuEditCopySelectionValueMiStr, "Copy Selection Value"},
      {MainMenuEditCopySelectionValueAsMiStr, "Copy Selection Value As"},
      {MainMenuEditCopySelectionValueAsMinifiedMiStr, "Minified Value"},
      {MainMenuEditCopySelectionValueAsFormattedMiStr, "Formatted Value"},
      {MainMenuEditCopySelectionPathMIStr, "Copy Selection Path"},
      {MainMenuEditPreferenceMiStr, "Preference"},
      {MainMenuViewEncreaseFontSizeMiStr, "Increase Font Size"},
      {MainMenuViewDecreaseFontSizeMiStr, "Decrease Font Size"},
      {MainMenuViewDefaultFontSizeMiStr, "Default Font Size"},
      {MainMenuViewShowStatusBarMiStr, "Show Status Bar"},
      {MainMenuViewHideStatusBarMiStr, "Hide Status Bar"},
      {MainMenuViewShowNodePathMiStr, "Show Node Path"},
      {MainMenuViewHideNodePathMiStr, "Hide Node Path"},
      {MainMenuViewExpandAllMiStr, "Expand All"},
      {MainMenuViewRefreshDataMiStr, nullptr},  // shows the caller's default
      {MainMenuViewExpandNextLevelMiStr, "Expand Next Level"},
      {MainMenuViewCollapseAllMiStr, "Collapse All"},
      {MainMenuViewCollapseCurrentLevelMiStr, "Collapse Current Level"},
      {MainMenuHelpCheckForUpdateMiStr, "Check For Update"},
      {MainMenuHelpUpdateAvailableMiMiStr, nullptr},  // shows the caller's default
      {MainMenuHelpReleaseNotesMiStr, "Release Notes"},
      {MainMenuHelpReleaseNotesMiURLStr, kChosen},
      {MainMenuHelpContactSupportMiStr, "Contact Support"},
      {MainMenuHelpContactSupportMiURLStr, kChosen},
      {MainMenuHelpTwitterMiStr, "X"},
      {MainMenuHelpTwitterMiURLStr, kChosen},
      {MainMenuHelpLegalMiStr, "Legal"},
      {MainMenuHelpLegalMiURLStr, kChosen},
      {MainMenuHelpAboutMiStr, "About"},
      {PreferenceFormCaptionStr, "Preferences"},
      {PreferenceFormAutoRefreshLabel1Str, "Load: "},
      {PreferenceFormAutoRefreshLabel2Str, "Auto-refresh file on changes"},
      {PreferenceFormAutoRefreshItem1Str, "Never"},
      {PreferenceFormAutoRefreshItem2Str, "Needs confirmation"},
      {PreferenceFormAutoRefreshItem3Str, "On focus"},
      {PreferenceFormAutoRefreshItem4Str, "Always"},
      {PreferenceFormAppearanceLabelStr, "Appearance: "},
      {PreferenceFormEvenColorLabelStr, "Even rows color"},
      {PreferenceFormOddColorLabelStr, "Odd rows color"},
      {PreferenceFormStatusBarCheckBoxStr, "Status bar"},
      {PreferenceFormNodePathCheckBoxStr, "Node path"},
      {PreferenceFormUpdateLabelStr, "Update: "},
      {PreferenceFormUpdateCheckBoxStr, "Automatically check for update"},
      {PreferenceFormUpdateCheckButtonStr, "Check For Update"},
      {PreferenceFormUpdateReleaseNoteButtonStr, "Release Notes…"},
      {PreferenceFormUpdateReleaseNoteButtonURLStr, kChosen},
      {AboutFormCaptionStr, "About"},
      {AboutFormCopyRightStr, kChosen},
      {AboutFormReportAnIssueStr, "Report an issue"},
      {AboutFormPrivacyPolicyStr, "Privacy Policy"},
      {AboutFormReportAnIssueURLStr, kChosen},
      {AboutFormPrivacyPolicyURLStr, kChosen},
};

TEST(EnglishTexts, EveryTextIsShownByteExact) {
  ASSERT_TRUE(TranslateResources("en"));
  ASSERT_EQ(std::size(kExpected), kUITextCount);
  std::set<int> seen;
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(std::string(UITextName(e.id)));
    seen.insert(e.id);
    const std::string shown = TextOr(e.id, "<caller's default>");
    if (e.shown == nullptr) {
      EXPECT_EQ(shown, "<caller's default>");
    } else if (e.shown == kChosen) {
      EXPECT_FALSE(shown.empty());
      EXPECT_NE(shown, "<caller's default>");
      if (UITextName(e.id).ends_with("URLStr")) {
        EXPECT_TRUE(shown.starts_with("https://")) << shown;
      }
    } else {
      EXPECT_EQ(shown, e.shown);
    }
  }
  EXPECT_EQ(seen.size(), kUITextCount);
}

TEST(EnglishTexts, TheEmbeddedFileHoldsOneEntryPerTextButTwo) {
  const EmbeddedResource* resource =
      FindEmbeddedResource(TranslationResources(), "VANTRELVIEWERTRANSLATIONTOOLS.EN.PO");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->Data[resource->Size], 0);
  const POFile po(resource->Text());
  ASSERT_FALSE(po.Items().empty());
  const POFileItem& header = po.Items().front();
  EXPECT_EQ(header.Original, "");
  EXPECT_NE(header.Translation.find("Content-Type: text/plain; charset=UTF-8\n"), std::string::npos);
  EXPECT_NE(header.Translation.find("Language: en\n"), std::string::npos);

  std::set<std::string> identifiers;
  for (std::size_t i = 1; i < po.Items().size(); ++i) {
    const POFileItem& item = po.Items()[i];
    EXPECT_TRUE(identifiers.insert(item.IdentifierLow).second) << item.IdentifierLow;
    EXPECT_TRUE(item.Flags.empty());
  }
  EXPECT_EQ(identifiers.size(), kUITextCount - 2);
  for (std::size_t i = 0; i < kUITextCount; ++i) {
    const auto id = static_cast<UIText>(i);
    const POFileItem* item = po.FindByIdentifier(UITextIdentifier(id));
    const bool absent = id == MainFormErrorClipboardNotValidStr || id == MainMenuViewRefreshDataMiStr;
    EXPECT_EQ(item == nullptr, absent) << UITextName(id);
    if (item != nullptr) {
      EXPECT_EQ(item->Original, UITextName(id));
    }
  }
}

TEST(EnglishTexts, SpecialCases) {
  ASSERT_TRUE(TranslateResources("en"));
  EXPECT_EQ(TextOr(MainFormErrorClipboardNotValidStr, "Clipboard string is not a valid JSON"),
            "Clipboard string is not a valid JSON");
  EXPECT_EQ(TextOr(MainMenuViewRefreshDataMiStr, "Refresh Data"), "Refresh Data");
  // This one is in the file, translated to its own name.
  EXPECT_EQ(UITexts().Text(MainMenuHelpUpdateAvailableMiMiStr), "MainMenuHelpUpdateAvailableMiMiStr");
  EXPECT_EQ(TextOr(MainMenuHelpUpdateAvailableMiMiStr, "Update Available"), "Update Available");
  EXPECT_EQ(TextOr(MainMenuFileExportDataAsFormattedMiStr, "x"), "Formated JSON");
  EXPECT_EQ(TextOr(MainMenuFileExportSelectionAsFormattedMiStr, "x"), "Formatted JSON");
  EXPECT_EQ(TextOr(PreferenceFormUpdateReleaseNoteButtonStr, "Release notes"),
            "Release Notes\xE2\x80\xA6");
}

}  // namespace
}  // namespace app
