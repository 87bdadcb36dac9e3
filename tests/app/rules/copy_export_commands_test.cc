// The copy and export routing: each command reaches the provider with the right node, format
// and layout.
#include "app/rules/copy_export_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace app {
namespace {

using core::TVFormat;
using core::TVTextFormat;
using enum CommandId;
using enum CopyExportAction;
using enum CopyExportTarget;

// Each row pairs a menu command with its expected route: export or copy, the document root or the
// focused node, the output format, and the text layout. "Data" items target the root and
// "Selection" items target the focused node.
TEST(CopyExportCommandsTest, EveryItemRoutesAsTheMenuSays) {
  const struct {
    CommandId id;
    CopyExportAction action;
    CopyExportTarget target;
    TVFormat format;
    TVTextFormat text;
  } expected[] = {
      {kFileExportDataAsJsonMi, kExport, kRoot, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {kFileExportDataAsMinifiedMi, kExport, kRoot, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {kFileExportDataAsFormattedMi, kExport, kRoot, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
      {kFileExportDataAsMinifiedXmlMi, kExport, kRoot, TVFormat::vfXML, TVTextFormat::vtfMinified},
      {kFileExportDataAsFormattedXmlMi, kExport, kRoot, TVFormat::vfXML, TVTextFormat::vtfFormatted},
      {kFileExportDataAsCsvMi, kExport, kRoot, TVFormat::vfCSV, TVTextFormat::vtfSimple},
      {kFileExportSelectionAsJsonMi, kExport, kFocused, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {kFileExportSelectionAsMinifiedMi, kExport, kFocused, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {kFileExportSelectionAsFormattedMi, kExport, kFocused, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
      {kFileExportSelectionAsMinifiedXmlMi, kExport, kFocused, TVFormat::vfXML, TVTextFormat::vtfMinified},
      {kFileExportSelectionAsFormattedXmlMi, kExport, kFocused, TVFormat::vfXML, TVTextFormat::vtfFormatted},
      {kFileExportSelectionAsCsvMi, kExport, kFocused, TVFormat::vfCSV, TVTextFormat::vtfSimple},
      {kEditCopyDataMi, kCopy, kRoot, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {kEditCopyDataAsMinifiedMi, kCopy, kRoot, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {kEditCopyDataAsFormattedMi, kCopy, kRoot, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
      {kEditCopySelectionValueMi, kCopy, kFocused, TVFormat::vfJSON, TVTextFormat::vtfSimple},
      {kEditCopySelectionValueAsMinifiedMi, kCopy, kFocused, TVFormat::vfJSON, TVTextFormat::vtfMinified},
      {kEditCopySelectionValueAsFormattedMi, kCopy, kFocused, TVFormat::vfJSON, TVTextFormat::vtfFormatted},
  };
  // Requiring the route table to be exactly as long as this list means a route added without an
  // expected row fails here. Together with the distinct-ids check, that keeps the two lists one to
  // one.
  ASSERT_EQ(std::size(expected), kCopyExportRoutes.size());
  for (const auto& e : expected) {
    // The id is cast to int only for the failure messages.
    const int id = static_cast<int>(e.id);
    // A null result means the command has no route. ASSERT ends the test before the pointer is
    // dereferenced.
    const CopyExportRoute* c = CopyExportRouteOf(e.id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(c->Id, e.id) << id;
    EXPECT_EQ(c->Action, e.action) << id;
    EXPECT_EQ(c->Target, e.target) << id;
    EXPECT_EQ(c->Format, e.format) << id;
    EXPECT_EQ(c->TextFormat, e.text) << id;
  }
}

TEST(CopyExportCommandsTest, IdsAreDistinctAndOthersAreNotRouted) {
  std::set<CommandId> ids;
  // Inserting into a set collapses duplicates, so equal sizes prove that no command id appears
  // twice in the route table.
  for (const CopyExportRoute& c : kCopyExportRoutes) ids.insert(c.Id);
  EXPECT_EQ(ids.size(), kCopyExportRoutes.size());
  // Of all the other commands, the menus that hold these included, none is routed.
  for (size_t i = 0; i < kCommandCount; ++i) {
    const auto id = static_cast<CommandId>(i);
    EXPECT_EQ(CopyExportRouteOf(id) != nullptr, ids.count(id) == 1) << i;
  }
  // The submenu parents that hold the routed items, and the copy-name item, have no route of their
  // own.
  EXPECT_EQ(CopyExportRouteOf(kEditCopySelectionNameMi), nullptr);
  EXPECT_EQ(CopyExportRouteOf(kFileExportDataAsMi), nullptr);
  // Nothing copies CSV or XML onto the clipboard.
  for (const CopyExportRoute& c : kCopyExportRoutes) {
    // Only copy routes are checked. Export routes may use CSV or XML.
    if (c.Action == kCopy) {
      EXPECT_EQ(c.Format, TVFormat::vfJSON) << static_cast<int>(c.Id);
    }
  }
}

}  // namespace
}  // namespace app
