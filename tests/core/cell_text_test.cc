// The 2048-byte cap of a drawn cell and the decoding of \u escapes, piece by piece.
#include "core/cell_text.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

TEST(CellTextTest, CutAfter2047BytesWithMark) {
  const std::string label = "[0]  : ";
  const std::string value = "\"" + std::string(10000, 'a') + "\"";
  // Drawn whole: the cell is cut after its 2047th byte.
  const std::string cell = label + value;
  const std::string shown = ShownPiece(cell, cell.size(), 0, /*decode=*/true);
  EXPECT_EQ(shown.size(), 2047 + kCellCutMark.size());
  EXPECT_EQ(shown.substr(0, 2047), cell.substr(0, 2047));
  EXPECT_EQ(shown.substr(2047), "...\"");
  // Drawn as label then value: the value shows its first 2047 - (label length) bytes.
  EXPECT_EQ(ShownPiece(label, label.size(), 0, true), label);
  const std::string shown_value = ShownPiece(value, value.size(), label.size(), true);
  EXPECT_EQ(shown_value, value.substr(0, 2047 - label.size()) + "...\"");
  EXPECT_EQ(VisibleCellBytes(cell, cell.size()), 2047u);
}

TEST(CellTextTest, ExactlyTheCapIsNotCut) {
  const std::string cell(2048, 'b');
  EXPECT_FALSE(PieceIsCut(2048, 0));
  EXPECT_TRUE(PieceIsCut(2049, 0));
  EXPECT_TRUE(PieceIsCut(2048, 1));
  EXPECT_EQ(ShownPiece(cell, cell.size(), 0, false), cell);
  EXPECT_EQ(VisibleCellBytes(cell, cell.size()), 2048u);
}

TEST(CellTextTest, PieceStartingAtTheCutDrawsOnlyTheMark) {
  EXPECT_EQ(ShownPiece("\"abc\"", 5, 2047, true), "...\"");
  EXPECT_EQ(ShownPiece("\"abc\"", 5, 3000, true), "...\"");
  EXPECT_EQ(ShownPrefix("\"abc\"", 5, 2047, 3, true), "");
}

TEST(CellTextTest, EscapesAreDecodedOnlyWhenNotCut) {
  const std::string name = "a\\u0041";
  EXPECT_EQ(ShownPiece(name, name.size(), 0, false), "a\\u0041");
  EXPECT_EQ(ShownPiece(name, name.size(), 0, true), "aA");
  // Prefixes measure where a raw byte is drawn: after the escape, one character later.
  EXPECT_EQ(ShownPrefix(name, name.size(), 0, 1, true), "a");
  EXPECT_EQ(ShownPrefix(name, name.size(), 0, 7, true), "aA");
  // A cut piece is drawn raw, and so measured raw.
  const std::string long_value = "\"\\u0041" + std::string(5000, 'z') + "\"";
  const std::string shown = ShownPiece(long_value, long_value.size(), 0, true);
  EXPECT_EQ(shown.substr(0, 7), "\"\\u0041");
  EXPECT_EQ(ShownPrefix(long_value, long_value.size(), 0, 7, true), "\"\\u0041");
  EXPECT_EQ(ShownPrefix(long_value, long_value.size(), 0, 9999, true).size(), 2047u);
}

TEST(CellTextTest, CutNeverSplitsACharacter) {
  // 2046 ASCII bytes, then a 3-byte character across the cut.
  const std::string cell = std::string(2046, 'c') + "\xE2\x82\xAC" + std::string(100, 'd');
  EXPECT_EQ(CutPieceBytes(cell, 0), 2046u);
  EXPECT_EQ(ShownPiece(cell, cell.size(), 0, false), std::string(2046, 'c') + "...\"");
  EXPECT_EQ(VisibleCellBytes(cell, cell.size()), 2046u);
  // Bytes that are not UTF-8 at all keep the full cut (each shows as '?').
  const std::string junk(3000, '\x80');
  EXPECT_EQ(CutPieceBytes(junk, 0), 2047u);
}

TEST(CellTextTest, ShortRawStartIsEnoughForAnyLength) {
  // A 500 MB value is given as its first bytes only: the piece never reads further.
  const std::string start = "\"" + std::string(2100, 'v');
  const std::string shown = ShownPiece(start, 500'000'000, 10, true);
  EXPECT_EQ(shown.size(), 2037 + kCellCutMark.size());
}

}  // namespace
}  // namespace core
