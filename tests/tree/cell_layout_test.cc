// Where a cell's bytes are drawn: one Pango layout per piece, shaped only as far as can be seen,
// exact wherever it must be. Pango lays text out without a display.
#include "tree/cell_layout.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>

#include "core/cell_text.h"

namespace tree {
namespace {

class CellLayoutTest : public ::testing::Test {
 protected:
  CellLayoutTest() : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {}
  ~CellLayoutTest() override { g_object_unref(context_); }

  // Width of `text` laid out alone, and where byte `index` of it begins.
  int Width(const std::string& text) { return X(text, text.size()); }
  int X(const std::string& text, size_t index) {
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int x = 0;
    if (index >= text.size()) {
      int h = 0;
      pango_layout_get_pixel_size(layout, &x, &h);
    } else {
      PangoRectangle pos;
      pango_layout_index_to_pos(layout, static_cast<int>(index), &pos);
      x = PANGO_PIXELS(pos.x);
    }
    g_object_unref(layout);
    return x;
  }
  static core::NodeTexts Member(std::string_view name, std::string_view scalar) {
    core::NodeTexts t;
    t.Name = name;
    t.Scalar = scalar;
    t.Kind = core::ValueKindOf(scalar);
    return t;
  }

  PangoContext* context_;
};

TEST_F(CellLayoutTest, WholeCellAndSplitCellPlaceBytesAlike) {
  const core::NodeTexts t = Member("name", "\"value\"");
  CellLayout layout(context_);
  layout.Set(t, /*split=*/false, true, true, 10000);
  const std::string cell = "name : \"value\"";
  for (size_t p : {0u, 3u, 7u, 10u, 14u}) EXPECT_EQ(layout.XAt(p, false), X(cell, p)) << p;
  // Label then value: the value starts where the label ends.
  layout.Set(t, /*split=*/true, true, true, 10000);
  EXPECT_EQ(layout.XAt(7, true), Width("name : "));
  EXPECT_EQ(layout.XAt(9, true), Width("name : ") + X("\"value\"", 2));
  // An expanded container's label alone: bytes of the value fall at the label's end.
  layout.Set(t, true, /*show_value=*/false, true, 10000);
  EXPECT_EQ(layout.XAt(9, true), Width("name : "));
}

TEST_F(CellLayoutTest, DecodedEscapesMoveWhatFollows) {
  const core::NodeTexts t = Member("a\\u0041b", "1");
  CellLayout layout(context_);
  layout.Set(t, false, true, /*decode=*/true, 10000);
  EXPECT_EQ(layout.XAt(7, true), Width("aA"));  // the raw 'b'
  layout.Set(t, false, true, /*decode=*/false, 10000);
  EXPECT_EQ(layout.XAt(7, true), Width("a\\u0041"));
}

TEST_F(CellLayoutTest, LongTextIsShapedOnlyAsFarAsItShows) {
  const std::string value = "\"" + std::string(1500, 'x') + "\"";
  const core::NodeTexts t = Member("k", value);
  const std::string cell = "k : " + value;
  CellLayout layout(context_);
  layout.Set(t, false, true, true, /*visible_width=*/100);
  // Inside the visible part, exact; far right, exact when asked so, and never inside the window
  // when approximate.
  EXPECT_EQ(layout.XAt(10, false), X(cell, 10));
  EXPECT_GE(layout.XAt(1200, false), 100);
  EXPECT_EQ(layout.XAt(1200, true), X(cell, 1200));
  EXPECT_EQ(layout.XAt(1200, false), X(cell, 1200));  // now shaped
}

TEST_F(CellLayoutTest, CutCellEndsInTheMarkAndIsNotDecoded) {
  const std::string value = "\"\\u0041" + std::string(3000, 'y') + "\"";
  const core::NodeTexts t = Member("k", value);
  CellLayout layout(context_);
  layout.Set(t, false, true, /*decode=*/true, 100000);
  const std::string drawn = ("k : " + value).substr(0, 2047);
  EXPECT_EQ(layout.XAt(2047, true), X(drawn + "...\"", 2047));
  EXPECT_EQ(layout.XAt(9, true), X(drawn, 9));  // the escape is drawn raw
  EXPECT_EQ(layout.EllipsisWidth(), Width("..."));
}

}  // namespace
}  // namespace tree
