// What the JSON tree paints, checked on its pixels: row backgrounds by visible row, the three view
// modes with the value-kind colours, the dark twins, search matches (the current one by the
// view's current result), the horizontal follow-up of a match, the 2048-byte cap, tree lines
// around the focused node, tooltips, and a level of ten million rows.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/cell_text.h"
#include "tree/tree_fixture.h"
#include "widgets/gtk_environment.h"
#include "widgets/screen.h"
#include "widgets/theme.h"
#include "widgets/work_area.h"

namespace tree_test {
namespace {

using core::Node;
using core::TVViewMode;
using widgets::Rect;
using widgets_test::HoverUntilTooltip;
using widgets_test::HoverUntilTooltipIs;
using widgets_test::Pump;
using widgets_test::ShownTooltip;
namespace c = colors;

// Where a cell's text lies in a row: from the cell's left edge to the row's end.
Rect CellArea(TreeFixture& t, int64_t row, int level) {
  const Rect r = t.RowRect(row);
  return {t.CellX(level), r.top, r.width - t.CellX(level), r.height};
}

TEST(PaintingTest, RowBackgroundsFollowVisibleRows) {
  TreeFixture t;
  ASSERT_TRUE(t.Load(R"([{"x": 1, "y": 2}, 3, 4])"));
  ASSERT_TRUE(t.tree().SetExpanded(t.Node({0}), true));
  Snapshot shot(t.tree());
  const int x = shot.width() - 3;
  // Rows read even, odd, even, odd, even from the top, whatever their depth.
  const widgets::ColorValue expected[] = {c::kEven, c::kOdd, c::kEven, c::kOdd, c::kEven};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(shot.At(x, t.RowY(row)), expected[row]) << row;

  // Equal colours: every row gets it. kNoColor: the widget's own background.
  core::TreeColors& colors = t.tree().Colors;
  colors.At(core::TreeColor::kContentOdd, false) = c::kEven;
  EXPECT_EQ(Snapshot(t.tree()).At(x, t.RowY(1)), c::kEven);
  colors.At(core::TreeColor::kContentEven, false) = widgets::kNoColor;
  colors.At(core::TreeColor::kContentOdd, false) = widgets::kNoColor;
  EXPECT_EQ(Snapshot(t.tree()).At(x, t.RowY(1)), t.tree().BackgroundColor());
}

class ModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.Load(R"({"s": "str", "n": 12, "b": true, "z": null, "o": {"k": 1}, "q": 'x'})"));
  }
  // Pixels of `color` in the text cell of row `row` (a top-level node).
  int Ink(int64_t row, widgets::ColorValue color) {
    Snapshot shot(t.tree());
    return shot.Count(CellArea(t, row, 0), color, 40);
  }
  TreeFixture t;
};

TEST_F(ModesTest, NameValueColoursTheValueByKind) {
  t.view().ViewMode = TVViewMode::vvmNameValue;
  const struct {
    int row;
    widgets::ColorValue value;
  } rows[] = {{0, c::kString}, {1, c::kNumber}, {2, c::kBoolean},
              {3, c::kBoolean}, {4, c::kObject}, {5, c::kTextHigh}};
  const widgets::ColorValue kinds[] = {c::kString, c::kNumber, c::kBoolean, c::kObject};
  for (const auto& r : rows) {
    EXPECT_GT(Ink(r.row, c::kTextHigh), 0) << r.row;  // the label
    for (widgets::ColorValue kind : kinds)
      if (kind == r.value)
        EXPECT_GT(Ink(r.row, kind), 0) << r.row;
      else
        EXPECT_EQ(Ink(r.row, kind), 0) << r.row << " " << std::hex << kind;
  }
  // An expanded object shows only its label.
  ASSERT_TRUE(t.tree().SetExpanded(t.Node({4}), true));
  EXPECT_EQ(Ink(4, c::kObject), 0);
  Screenshot("mode-name-value");
}

TEST_F(ModesTest, SimpleDrawsInTheTextColourAndColouredInTheKindsColour) {
  t.view().ViewMode = TVViewMode::vvmSimple;
  EXPECT_EQ(Ink(1, c::kNumber), 0);
  EXPECT_GT(Ink(1, t.tree().TextColor()), 0);
  Screenshot("mode-simple");
  t.view().ViewMode = TVViewMode::vvmSimpleColored;
  EXPECT_GT(Ink(1, c::kNumber), 0);
  EXPECT_GT(Ink(0, c::kString), 0);
  EXPECT_EQ(Ink(1, c::kTextHigh), 0);
  Screenshot("mode-simple-colored");
}

TEST_F(ModesTest, DarkThemeTakesTheDarkTwins) {
  widgets::SetThemeColorsForTesting(widgets::ThemeColors{0x202020, 0xE8E8E8});
  ASSERT_TRUE(widgets::IsDarkTheme());
  t.view().ViewMode = TVViewMode::vvmNameValue;
  t.tree().SetFocusedNode(nullptr);
  Snapshot shot(t.tree());
  const int x = shot.width() - 3;
  EXPECT_EQ(shot.At(x, t.RowY(0)), c::kEvenDark);
  EXPECT_EQ(shot.At(x, t.RowY(1)), c::kOddDark);
  EXPECT_GT(shot.Count(CellArea(t, 1, 0), c::kNumberDark, 40), 0);
  EXPECT_EQ(shot.Count(CellArea(t, 1, 0), c::kNumber, 40), 0);
  EXPECT_GT(shot.Count(CellArea(t, 1, 0), c::kTextHighDark, 40), 0);
  EXPECT_GT(shot.Count(CellArea(t, 0, 0), c::kStringDark, 40), 0);
  t.Find("12");
  Snapshot found(t.tree());
  EXPECT_GT(found.Count(CellArea(t, 1, 0), c::kFocusedDark, 0), 0);
  EXPECT_EQ(found.Count(CellArea(t, 1, 0), c::kFocused, 0), 0);
  Screenshot("dark-theme");
  widgets::SetThemeColorsForTesting(std::nullopt);
}

// x-extents of the runs of `color` in a row's cell, left to right.
std::vector<std::pair<int, int>> Runs(const Snapshot& shot, const Rect& cell,
                                      widgets::ColorValue color) {
  std::vector<std::pair<int, int>> runs;
  const int y = cell.top + 2;  // above the glyphs, where only the fills show
  for (int x = cell.left; x < cell.right(); ++x) {
    if (shot.At(x, y) != color) continue;
    if (!runs.empty() && runs.back().second == x)
      runs.back().second = x + 1;
    else
      runs.push_back({x, x + 1});
  }
  return runs;
}

TEST(PaintingTest, CurrentMatchIsTheViewsCurrentResult) {
  TreeFixture t;
  ASSERT_TRUE(t.Load(R"({"alpha": "abc abc", "beta": "xabcx"})"));
  t.view().ViewMode = TVViewMode::vvmNameValue;
  t.Find("abc");
  ASSERT_EQ(t.view().FindCount(), 3);
  ASSERT_EQ(t.view().FindResultIndex(), 0);
  t.tree().SetFocusedNode(nullptr);  // no selection over the fills
  auto check = [&](int current_row, int current_run) {
    Snapshot shot(t.tree());
    for (int row = 0; row < 2; ++row) {
      const auto focused = Runs(shot, CellArea(t, row, 0), c::kFocused);
      const auto normal = Runs(shot, CellArea(t, row, 0), c::kMatch);
      if (row != current_row) {
        EXPECT_TRUE(focused.empty()) << row;
        EXPECT_EQ(normal.size(), row == 0 ? 2u : 1u) << row;
        continue;
      }
      ASSERT_EQ(focused.size(), 1u) << row;
      if (row == 0) {
        ASSERT_EQ(normal.size(), 1u);
        // The current match is the first or the second "abc" of alpha's value.
        if (current_run == 0)
          EXPECT_LT(focused[0].first, normal[0].first);
        else
          EXPECT_GT(focused[0].first, normal[0].first);
      }
    }
  };
  check(0, 0);
  t.view().FindNext();
  check(0, 1);
  t.view().FindNext();
  check(1, 0);
}

TEST(PaintingTest, SeparatorIsNeverHighlighted) {
  TreeFixture t;
  ASSERT_TRUE(t.Load(R"({"k": "v"})"));
  t.Find(":");
  ASSERT_EQ(t.view().FindCount(), 1);
  t.tree().SetFocusedNode(nullptr);
  Snapshot shot(t.tree());
  EXPECT_EQ(shot.Count(t.RowRect(0), c::kFocused, 0), 0);
  EXPECT_EQ(shot.Count(t.RowRect(0), c::kMatch, 0), 0);
}

TEST(PaintingTest, CurrentMatchIsScrolledIntoViewHorizontally) {
  TreeFixture t(500, 300);
  // Two long values: the first match lies far to the right, the second at the left.
  const std::string pad(1500, 'x');
  ASSERT_TRUE(t.Load("{\"far\": \"" + pad + "MATCH\", \"near\": \"MATCH" + pad + "\"}"));
  t.Find("MATCH", core::vsfoCaseSensitive);
  ASSERT_EQ(t.view().FindCount(), 2);
  widgets_test::PumpUntil([&] { return t.tree().HorizontalOffset() > 0; });
  widgets_test::Pump(30);
  EXPECT_GT(t.tree().HorizontalOffset(), 1000);
  EXPECT_FALSE(t.tree().KeepMatchVisible());  // the scroll ends the follow-up
  {
    Snapshot shot(t.tree());
    EXPECT_GT(shot.Count(t.RowRect(0), c::kFocused, 0), 0);
  }
  Screenshot("match-far-right");
  // The next match lies left of the view: back to the left.
  t.view().FindNext();
  widgets_test::PumpUntil([&] { return t.tree().HorizontalOffset() < 100; });
  EXPECT_LT(t.tree().HorizontalOffset(), 100);
  Snapshot shot(t.tree());
  EXPECT_GT(shot.Count(t.RowRect(1), c::kFocused, 0), 0);
}

TEST(PaintingTest, SelectNodeCentresAndThenKeepsTheMatchVisible) {
  TreeFixture t;
  std::string doc = "[";
  for (int i = 0; i < 200; ++i) doc += i ? ",1" : "1";
  ASSERT_TRUE(t.Load(doc + "]"));
  t.tree().SelectNode(t.Node({150}));
  EXPECT_EQ(t.tree().FocusedNode(), t.Node({150}));
  const int64_t page = t.tree().PageRows();
  EXPECT_EQ(t.tree().TopRow(), 150 - (page - 1) / 2);
  EXPECT_TRUE(t.tree().KeepMatchVisible());
  t.tree().SetTopRow(0);
  EXPECT_FALSE(t.tree().KeepMatchVisible());
  t.tree().SelectNode(nullptr);
  EXPECT_EQ(t.tree().FocusedNode(), t.Node({150}));
}

TEST(PaintingTest, LongValuesAreCutAndMatchesBehindTheCutShowOnTheMark) {
  TreeFixture t(600, 300);
  const std::string big(3'000'000, 'v');
  ASSERT_TRUE(t.Load("{\"big\": \"" + big + "\", \"x\": 1}"));
  t.view().ViewMode = TVViewMode::vvmNameValue;
  EXPECT_EQ(t.tree().CellText(t.Node({0})).size(), core::kMaxCellBytes);
  // The scroll range covers the drawn text only.
  Snapshot first(t.tree());
  GtkAdjustment* h = t.tree().HorizontalAdjustment();
  EXPECT_LT(gtk_adjustment_get_upper(h), 2100 * 12);
  // A match a megabyte into the value: shown on the cut mark, as the current one.
  const std::string doc = "{\"big\": \"" + big.substr(0, 1'000'000) + "FIND" + big + "\"}";
  ASSERT_TRUE(t.Load(doc));
  t.Find("FIND", core::vsfoCaseSensitive);
  ASSERT_EQ(t.view().FindCount(), 1);
  widgets_test::PumpUntil([&] { return t.tree().HorizontalOffset() > 0; });
  t.tree().SetFocusedNode(nullptr);
  Snapshot shot(t.tree());
  EXPECT_EQ(Runs(shot, t.RowRect(0), c::kFocused).size(), 1u);
  Screenshot("cut-mark");
}

TEST(PaintingTest, TreeLinesOfTheFocusedBranch) {
  TreeFixture t;
  ASSERT_TRUE(t.Load(R"({"a": {"x": 1, "y": 2, "z": 3}, "b": 1, "c": 2})"));
  ASSERT_TRUE(t.tree().SetExpanded(t.Node({0}), true));
  // Rows: a, a.x, a.y, a.z, b, c. Level-1 lines run at ButtonX(1), level-0 lines at ButtonX(0).
  t.tree().SetFocusedNode(t.Node({0, 1}));
  EXPECT_EQ(t.tree().FocusedLevel(), 1u);
  EXPECT_EQ(t.tree().FocusedParent(), t.Node({0}));
  {
    Snapshot shot(t.tree());
    EXPECT_EQ(shot.At(t.ButtonX(1), t.RowTop(1) + 2), c::kMedium);
    EXPECT_EQ(shot.At(t.ButtonX(1), t.RowTop(3) + 2), c::kMedium);
    EXPECT_EQ(shot.At(t.ButtonX(0), t.RowTop(4) + 2), c::kLines);
    EXPECT_EQ(shot.At(t.ButtonX(0), t.RowTop(2) + 2), c::kLines);
  }
  // A top-level focus: the top-level lines take the medium colour, the others do not.
  t.tree().SetFocusedNode(t.Node({1}));
  EXPECT_EQ(t.tree().FocusedParent(), t.store().Root());
  Snapshot shot(t.tree());
  EXPECT_EQ(shot.At(t.ButtonX(0), t.RowTop(4) + 2), c::kMedium);
  EXPECT_EQ(shot.At(t.ButtonX(0), t.RowTop(2) + 2), c::kMedium);
  EXPECT_EQ(shot.At(t.ButtonX(1), t.RowTop(2) + 2), c::kLines);
}

// On a dense screen the indent, the margins and the expand button grow together: the button
// keeps its stub of tree line on its right and the text its gap after that, as at 96 pixels per
// inch.
TEST(PaintingTest, IndentButtonAndLinesScaleWithTheDensity) {
  for (const int ppi : {96, 120, 144}) {
    SCOPED_TRACE(ppi);
    widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, ppi}});
    const auto scaled = [ppi](int design) { return widgets::ScaleToDPI(design, ppi); };
    TreeFixture t;
    ASSERT_TRUE(t.Load(R"({"a": {"x": 1}, "b": 2})"));
    t.tree().SetFocusedNode(nullptr);
    Snapshot shot(t.tree());
    const int y = t.RowY(0);
    // Along the row's middle: the button's box (its border colour), then the stub, then the
    // background up to the label's first ink.
    constexpr widgets::ColorValue kButtonBorder = 0x808080;
    int box_left = -1, box_right = -1;
    for (int x = 0; x < t.CellX(0); ++x)
      if (shot.At(x, y) == kButtonBorder) {
        if (box_left < 0) box_left = x;
        box_right = x;
      }
    ASSERT_GE(box_left, 0);
    int stub = 0;
    while (shot.At(box_right + 1 + stub, y) == c::kLines) ++stub;
    const widgets::ColorValue background = shot.At(box_right + 1 + stub, y);
    int ink = box_right + 1 + stub;
    for (; ink < shot.width(); ++ink) {
      bool found = false;
      for (int dy = -t.tree().DefaultNodeHeight() / 3; dy <= t.tree().DefaultNodeHeight() / 3; ++dy)
        found |= shot.At(ink, y + dy) != background;
      if (found) break;
    }
    EXPECT_NEAR(box_right - box_left + 1, scaled(9), 1);
    EXPECT_GE(stub, scaled(4));
    EXPECT_GE(ink - (box_right + 1 + stub), scaled(4));
    EXPECT_EQ(t.tree().Indent(), scaled(18));
    Screenshot("density-" + std::to_string(ppi));
  }
  widgets::SetFakeMonitorsForTesting({});
}

// Publishes a work area on the root window, as a desktop with panels does, for the life of the
// object.
class PublishedWorkArea {
 public:
  explicit PublishedWorkArea(const Rect& r) {
    const long v[4] = {r.left, r.top, r.width, r.height};
    gdk_property_change(gdk_get_default_root_window(), gdk_atom_intern("_NET_WORKAREA", FALSE),
                        gdk_atom_intern("CARDINAL", FALSE), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(v), 4);
    gdk_flush();
  }
  ~PublishedWorkArea() {
    gdk_property_delete(gdk_get_default_root_window(), gdk_atom_intern("_NET_WORKAREA", FALSE));
    gdk_flush();
  }
};

// The tooltip window's rectangle on the screen.
Rect TooltipRect() {
  GtkWindow* w = widgets_test::ShownTooltipWindow();
  if (!w || !GTK_WIDGET(w)->window) return {};
  gint x = 0, y = 0;
  gdk_window_get_origin(GTK_WIDGET(w)->window, &x, &y);
  return {x, y, GTK_WIDGET(w)->allocation.width, GTK_WIDGET(w)->allocation.height};
}

TEST(PaintingTest, TooltipShowsTheStartOfTheValueInsideTheWorkArea) {
  g_object_set(gtk_settings_get_default(), "gtk-tooltip-timeout", 20, "gtk-tooltip-browse-timeout",
               20, nullptr);
  TreeFixture t;
  // A compact GeoJSON-like container of 8 MB, and a container of 300,000 short lines.
  std::string coordinates = "[";
  while (coordinates.size() < (8 << 20)) coordinates += "[-122.4194155,37.7749295],";
  coordinates += "[0,0]]";
  std::string lines = "[";
  for (int i = 0; i < 300000; ++i) lines += "\n1,";
  ASSERT_TRUE(t.Load("{\"short\": \"a\\u0041 <b>x</b>\", \"obj\": {\"k\": [1, 2]}, \"big\": " +
                     coordinates + ", \"lines\": " + lines + "2]}"));
  EXPECT_EQ(t.tree().TooltipText(t.Node({0})), "\"a\\u0041 <b>x</b>\"");
  EXPECT_EQ(t.tree().TooltipText(t.Node({1})), "{\"k\": [1, 2]}");
  // Only the start of a large value is copied out of the document.
  const std::string tip = t.tree().TooltipText(t.Node({2}));
  EXPECT_EQ(tip.size(), tree::TVJSONViewer::kMaxTooltipBytes + 3);
  EXPECT_EQ(tip.substr(tip.size() - 3), "...");

  // Plain text: the markup-like bytes show as they are.
  EXPECT_TRUE(HoverUntilTooltip(t.area(), t.CellX(0) + 5, t.RowY(0), "\"a\\u0041 <b>x</b>\""))
      << ShownTooltip();
  Screenshot("tooltip");

  // A desktop whose panels leave 1280 x 600 pixels from y = 100.
  const Rect area{0, 100, 1280, 600};
  PublishedWorkArea published(area);
  ASSERT_EQ(widgets::WorkAreaOf({0, 0, 1280, 1024}), area);  // all four values are read
  for (int row : {2, 3}) {
    SCOPED_TRACE(row);
    const std::string start = coordinates.substr(0, 40);
    ASSERT_TRUE(HoverUntilTooltipIs(t.area(), t.CellX(0) + 5, t.RowY(row), [&](const std::string& s) {
      return s.size() > 100 && s.substr(s.size() - 3) == "..." &&
             s.compare(0, 8, row == 2 ? start : lines, 0, 8) == 0;
    })) << ShownTooltip().substr(0, 200);
    Pump(50);
    const Rect r = TooltipRect();
    EXPECT_GE(r.left, area.left);
    EXPECT_GE(r.top, area.top);
    EXPECT_LE(r.right(), area.right());
    EXPECT_LE(r.bottom(), area.bottom());
    EXPECT_GT(r.height, area.height / 2);  // as much of the value as the area holds
    Screenshot(row == 2 ? "tooltip-long" : "tooltip-tall");
  }
  // The long line is broken after commas, never inside a number.
  EXPECT_TRUE(HoverUntilTooltipIs(t.area(), t.CellX(0) + 5, t.RowY(2), [&](const std::string& s) {
    return s.compare(0, 8, coordinates, 0, 8) == 0;
  }));
  const std::string wide = ShownTooltip();
  size_t breaks = 0;
  for (size_t at = wide.find('\n'); at != std::string::npos; at = wide.find('\n', at + 1)) {
    ++breaks;
    EXPECT_EQ(wide[at - 1], ',') << wide.substr(0, at + 1);
  }
  EXPECT_GT(breaks, 10u);
  std::string joined = wide.substr(0, wide.size() - 3);
  joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
  EXPECT_EQ(coordinates.compare(0, joined.size(), joined), 0);
}

// Pixels of the tip window as the screen shows them that differ from its background (the
// colour of its top-left corner) by more than a little: the ink of the painted text.
int TooltipInk() {
  GtkWindow* w = widgets_test::ShownTooltipWindow();
  if (!w || !GTK_WIDGET_MAPPED(GTK_WIDGET(w))) return 0;
  GdkWindow* window = GTK_WIDGET(w)->window;
  gint width = 0, height = 0;
  gdk_drawable_get_size(window, &width, &height);
  GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, window, nullptr, 0, 0, 0, 0, width,
                                                 height);
  if (!shot) return 0;
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  int ink = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(p[c] - pixels[c]));
      if (diff > 64) ++ink;
    }
  }
  g_object_unref(shot);
  return ink;
}

// Tips of values from a few kilobytes (a window as large as the work area) to many megabytes
// stay on screen and get painted while the pointer rests on the row: the window never lies under
// the pointer, where the row would lose the pointer and the tip would be hidden and shown again.
TEST(PaintingTest, TooltipOfALargeValueStaysWhileThePointerRests) {
  g_object_set(gtk_settings_get_default(), "gtk-tooltip-timeout", 20, "gtk-tooltip-browse-timeout",
               20, nullptr);
  TreeFixture t(700, 500);
  std::string words;
  while (words.size() < 7000) words += "word" + std::to_string(words.size()) + " ";
  std::string numbers = "[";
  while (numbers.size() < 100000) numbers += std::to_string(numbers.size()) + ",";
  numbers += "0]";
  std::string huge(50 << 20, 'x');
  for (size_t i = 0; i < huge.size(); i += 64) huge[i] = ' ';
  ASSERT_TRUE(t.Load("[\"" + words + "\", " + numbers + ", \"" + huge + "\"]"));
  huge.clear();
  huge.shrink_to_fit();
  // Only the start of the 50 MB value is copied out for its tip.
  EXPECT_EQ(t.tree().TooltipText(t.Node({2})).size(), tree::TVJSONViewer::kMaxTooltipBytes + 3);

  const Rect screen{0, 0, gdk_screen_width(), gdk_screen_height()};
  // The window in the top left corner of the screen, then in the bottom right one: the tips go
  // below, beside or above the pointer, and where no side holds them, they are made smaller.
  const struct {
    Rect form;
    int row;
  } cases[] = {{{0, 0, 700, 500}, 1},
               {{screen.width - 700, screen.height - 500, 700, 500}, 0},
               {{screen.width - 700, screen.height - 500, 700, 500}, 1},
               {{screen.width - 700, screen.height - 500, 700, 500}, 2}};
  for (const auto& [form, row] : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row << ", window at " << form.left << ","
                                    << form.top);
    t.form().SetBounds(form);
    const std::string start =
        t.tree().TooltipText(t.Node({static_cast<uint32_t>(row)})).substr(0, 6);
    ASSERT_TRUE(HoverUntilTooltipIs(t.area(), t.CellX(0) + 40, t.RowY(row),
                                    [&](const std::string& s) {
                                      return s.size() > 1000 && s.compare(0, 6, start) == 0;
                                    }))
        << ShownTooltip().substr(0, 100);
    GtkWidget* tip = GTK_WIDGET(widgets_test::ShownTooltipWindow());
    int unmaps = 0;
    const gulong id = g_signal_connect(tip, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer n) {
      ++*static_cast<int*>(n);
    }), &unmaps);
    Pump(300);  // the pointer rests; a tip hidden here would come back within 40 ms
    g_signal_handler_disconnect(tip, id);
    EXPECT_EQ(unmaps, 0);
    ASSERT_TRUE(GTK_WIDGET_MAPPED(tip));
    const Rect r = TooltipRect();
    gint px = 0, py = 0;
    gdk_display_get_pointer(gdk_display_get_default(), nullptr, &px, &py, nullptr);
    EXPECT_FALSE(r.Contains(px, py))
        << px << "," << py << " in " << r.left << "," << r.top << " " << r.width << "x" << r.height;
    EXPECT_GE(r.left, screen.left);
    EXPECT_GE(r.top, screen.top);
    EXPECT_LE(r.right(), screen.right());
    EXPECT_LE(r.bottom(), screen.bottom());
    EXPECT_GT(TooltipInk(), 1000);
    Screenshot("tooltip-rests-" + std::to_string(form.top) + "-" + std::to_string(row));
  }
}

TEST(PaintingTest, TenMillionTopLevelRows) {
  TreeFixture t;
  const uint32_t count = 10'000'000;
  std::string doc;
  doc.reserve(count * 2 + 2);
  doc += '[';
  for (uint32_t i = 0; i < count; ++i) doc += i ? ",7" : "7";
  doc += ']';
  ASSERT_TRUE(t.Load(doc));
  doc.clear();
  doc.shrink_to_fit();
  ASSERT_EQ(t.store().VisibleRowCount(), count);
  widgets_test::SendKey(t.area(), GDK_End);
  Node* last = t.tree().FocusedNode();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Index(), count - 1);
  EXPECT_EQ(t.tree().TopRow(), count - t.tree().PageRows());
  EXPECT_EQ(t.tree().CellText(last), "[9999999]  : 7");
  const auto start = std::chrono::steady_clock::now();
  Snapshot shot(t.tree());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("paint_ms_at_end", static_cast<int>(ms));
  EXPECT_GT(shot.Count(t.RowRect(t.store().RowOf(last)), t.tree().TextColor(), 40), 0);
  Screenshot("ten-million");
}

}  // namespace
}  // namespace tree_test
