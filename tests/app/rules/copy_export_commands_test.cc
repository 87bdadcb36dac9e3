// The copy and export routing: each menu item reaches the provider with the right node, format
// and layout.
#include "app/rules/copy_export_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace app {
namespace {

using core::TVFormat;
using core::TVTextFormat;
using enum TCopyExportAction;
using enum TCopyExportTarget;

TEST(CopyExportCommandsTest, EveryItemRoutesAsTheMenuSays) {
  const struct {
    const char* item;
    TCopyExportAction action;
    TCopyExportTarget target;
    TVFormat format;
    TVTextFormat text;
  } expected[] = {
      {"FileExportDataAsJsonMi", ceaExport, cetRoot, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {"FileExportDataAsMinifiedMi", ceaExport, cetRoot, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {"FileExportDataAsFormattedMi", ceaExport, cetRoot, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
      {"FileExportDataAsMinifiedXmlMi", ceaExport, cetRoot, TVFormat::vfXML, TVTextFormat::vtfMinified},
      {"FileExportDataAsFormattedXmlMi", ceaExport, cetRoot, TVFormat::vfXML, TVTextFormat::vtfFormatted},
      {"FileExportDataAsCsvMi", ceaExport, cetRoot, TVFormat::vfCSV, TVTextFormat::vtfSimple},
      {"FileExportSelectionAsJsonMi", ceaExport, cetFocused, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {"FileExportSelectionAsMinifiedMi", ceaExport, cetFocused, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {"FileExportSelectionAsFormattedMi", ceaExport, cetFocused, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
      {"FileExportSelectionAsMinifiedXmlMi", ceaExport, cetFocused, TVFormat::vfXML, TVTextFormat::vtfMinified},
      {"FileExportSelectionAsFormattedXmlMi", ceaExport, cetFocused, TVFormat::vfXML, TVTextFormat::vtfFormatted},
      {"FileExportSelectionAsCsvMi", ceaExport, cetFocused, TVFormat::vfCSV, TVTextFormat::vtfSimple},
      {"EditCopyDataMi", ceaCopy, cetRoot, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {"EditCopyDataAsMinifiedMi", ceaCopy, cetRoot, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {"EditCopyDataAsFormattedMi", ceaCopy, cetRoot, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
      {"EditCopySelectionValueMi", ceaCopy, cetFocused, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {"EditCopySelectionValueAsMinifiedMi", ceaCopy, cetFocused, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {"EditCopySelectionValueAsFormattedMi", ceaCopy, cetFocused, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
  };
  ASSERT_EQ(std::size(expected), kCopyExportCommands.size());
  for (const auto& e : expected) {
    const TCopyExportCommand* c = FindCopyExportCommand(e.item);
    ASSERT_NE(c, nullptr) << e.item;
    EXPECT_EQ(c->Action, e.action) << e.item;
    EXPECT_EQ(c->Target, e.target) << e.item;
    EXPECT_EQ(c->Format, e.format) << e.item;
    EXPECT_EQ(c->TextFormat, e.text) << e.item;
    EXPECT_EQ(c->Handler, std::string(e.item) + "Click") << e.item;
  }
}

TEST(CopyExportCommandsTest, ItemsAreDistinctAndOthersAreNotRouted) {
  std::set<std::string_view> items;
  for (const TCopyExportCommand& c : kCopyExportCommands) items.insert(c.Item);
  EXPECT_EQ(items.size(), kCopyExportCommands.size());
  EXPECT_EQ(FindCopyExportCommand("EditCopySelectionNameMi"), nullptr);
  EXPECT_EQ(FindCopyExportCommand("EditCopySelectionPathMI"), nullptr);
  EXPECT_EQ(FindCopyExportCommand(""), nullptr);
  // Nothing copies CSV or XML onto the clipboard.
  for (const TCopyExportCommand& c : kCopyExportCommands) {
    if (c.Action == ceaCopy) {
      EXPECT_EQ(c.Format, TVFormat::vfJSON) << c.Item;
    }
  }
}

}  // namespace
}  // namespace app
