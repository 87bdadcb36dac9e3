/*
 * Builds the harness the tree tests share. The constructor registers the JSON format and replaces
 * its provider factory with one that makes a CountingProvider and keeps a pointer to it. It then
 * builds a form and a view, takes the view's viewer as the tree, and gives it fixed test colours.
 * Snapshot paints the tree's client area into an image so tests can read and count pixel colours.
 * The row geometry helpers turn row numbers and nesting levels into client coordinates from the
 * tree's top row, indent and horizontal offset. Load and Find pump the main loop after acting, so
 * painting and scans have run before a test looks.
 */
#include "tree/tree_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/format_registry.h"
#include "core/json_format.h"
#include "widgets/color.h"
#include "widgets/gtk_environment.h"

namespace tree_test {

// The root's scan passes straight through without counting or hooks, so loading a document leaves
// scans at 0 and refuse never blocks the top level. For any other node, during_scan runs before
// the refusal check, so it also runs on a refused scan, and fail_after_listing lets the base class
// list the children before failure is reported.
bool CountingProvider::InitChildren(core::Node* node) {
  if (node->IsRoot()) return TVJSONProvider::InitChildren(node);
  ++scans;
  if (during_scan) during_scan(node);
  if (refuse) return false;
  const bool ok = TVJSONProvider::InitChildren(node);
  return ok && !fail_after_listing;
}

// --- Snapshot ---------------------------------------------------------------------------------

Snapshot::Snapshot(tree::TVJSONViewer& tree)
    : width_(tree.ClientWidth()), height_(tree.ClientHeight()) {
  // RGB24 stores each pixel in 32 bits with the top byte unused, which At relies on when it reads
  // four bytes per pixel.
  image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  cairo_t* cr = cairo_create(image_);
  // The whole client rectangle is painted at the image origin, so snapshot coordinates are the
  // tree's client coordinates.
  tree.PaintTo(cr, {0, 0, width_, height_});
  cairo_destroy(cr);
  // Cairo requires a flush before the surface's data is read directly, as At does.
  cairo_surface_flush(image_);
}

Snapshot::~Snapshot() { cairo_surface_destroy(image_); }

widgets::ColorValue Snapshot::At(int x, int y) const {
  // Points off the image give kNoColor rather than a read outside the buffer.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return widgets::kNoColor;
  const unsigned char* data = cairo_image_surface_get_data(image_);
  uint32_t pixel;
  // Rows lie stride bytes apart, which can be more than width * 4. In the native 32-bit value red
  // is bits 16-23, green 8-15 and blue 0-7, so 0x00D8F0D8 gives red 0xD8, green 0xF0 and blue
  // 0xD8.
  std::memcpy(&pixel, data + y * cairo_image_surface_get_stride(image_) + x * 4, 4);
  return widgets::ColorFromRGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

int Snapshot::Count(const widgets::Rect& r, widgets::ColorValue color, int tolerance) const {
  int n = 0;
  // The rectangle is clipped to the image, so a partly off-screen row counts only its visible
  // pixels.
  for (int y = std::max(0, r.top); y < std::min(height_, r.bottom()); ++y)
    for (int x = std::max(0, r.left); x < std::min(width_, r.right()); ++x) {
      const widgets::ColorValue c = At(x, y);
      // A pixel counts only when all three channels are within tolerance: with the default 24,
      // 0xE0E0E0 matches kEven (0xF4F4F4) because every channel differs by 20.
      if (std::abs(widgets::Red(c) - widgets::Red(color)) <= tolerance &&
          std::abs(widgets::Green(c) - widgets::Green(color)) <= tolerance &&
          std::abs(widgets::Blue(c) - widgets::Blue(color)) <= tolerance)
        ++n;
    }
  return n;
}

void Snapshot::SavePng(const std::string& path) const {
  cairo_surface_write_to_png(image_, path.c_str());
}

// --- TreeFixture --------------------------------------------------------------------------------

TreeFixture::TreeFixture(int width, int height) {
  // The format and the tree control are registered before the factory entry is changed, so the
  // replacement is made on the registered entry.
  core::RegisterJsonFormat();
  tree::RegisterJsonTreeControl();
  // The factory captures this and overwrites provider_ each time it makes a provider, so
  // provider() names the most recently made one.
  core::FormatClassRegistry::Entry(core::TVFormat::vfJSON).Provider = [this] {
    auto p = std::make_unique<CountingProvider>();
    provider_ = p.get();
    return std::unique_ptr<core::TVProvider>(std::move(p));
  };
  form_ = std::make_unique<widgets::Form>();
  form_->SetCaption("Tree control test");
  form_->SetBounds({0, 0, width, height});
  view_ = std::make_unique<core::TVView>(form_->Client());
  // A constructor cannot use a fatal gtest assertion, so a failed Init is reported and
  // construction goes on.
  EXPECT_TRUE(view_->Init(core::TVFormat::vfJSON));
  // The cast relies on the JSON format's viewer being a TVJSONViewer.
  tree_ = static_cast<tree::TVJSONViewer*>(view_->Viewer());
  SetColors();
  form_->Show();
  // Synthetic keys in the tests are sent to the drawing area, which needs the focus to handle
  // them.
  gtk_widget_grab_focus(tree_->Area());
  widgets_test::Pump(40);
}

TreeFixture::~TreeFixture() {
  // The view goes first because it was built on the form's client area.
  view_.reset();
  form_.reset();
  // Unregistering drops the factory that captured this fixture, so a later fixture registers
  // afresh.
  core::UnregisterJsonFormat();
  widgets_test::Pump(10);
}

void TreeFixture::SetColors() {
  using namespace colors;
  using core::TreeColor;
  struct Pair {
    TreeColor color;
    widgets::ColorValue light, dark;
  };
  const Pair pairs[] = {
      {TreeColor::kContentEven, kEven, kEvenDark},
      {TreeColor::kContentOdd, kOdd, kOddDark},
      {TreeColor::kTreeLines, kLines, kLinesDark},
      {TreeColor::kSearchResultsFocused, kFocused, kFocusedDark},
      {TreeColor::kSearchResults, kMatch, kMatchDark},
      {TreeColor::kString, kString, kStringDark},
      {TreeColor::kObject, kObject, kObjectDark},
      {TreeColor::kBoolean, kBoolean, kBooleanDark},
      {TreeColor::kNumber, kNumber, kNumberDark},
      {TreeColor::kTextMedium, kMedium, kMediumDark},
      {TreeColor::kTextHigh, kTextHigh, kTextHighDark},
  };
  for (const Pair& p : pairs) {
    // Both the light and the dark slot are set, so either mode paints the distinctive colours.
    tree_->Colors.At(p.color, false) = p.light;
    tree_->Colors.At(p.color, true) = p.dark;
  }
  tree_->Repaint();
}

bool TreeFixture::Load(const std::string& text) {
  // The old document is closed first, so the new file loads into an empty view.
  view_->Close();
  // Every load rewrites doc.json in the fixture's own temporary folder.
  const bool ok = view_->LoadFromFile(folder_.Write("doc.json", text));
  widgets_test::Pump(20);
  return ok;
}

int TreeFixture::RowTop(int64_t row) const {
  // For row 7 with top row 5 and rows 18 pixels high, the top is (7 - 5) * 18 = 36; rows above the
  // top row give negative values.
  return static_cast<int>(row - tree_->TopRow()) * tree_->DefaultNodeHeight();
}
int TreeFixture::RowY(int64_t row) const { return RowTop(row) + tree_->DefaultNodeHeight() / 2; }
int TreeFixture::ButtonX(int level) const {
  // With margin 4, indent 16, level 1 and no horizontal offset, the button's centre is 4 + 16 + 8
  // = 28.
  return tree_->Margin() + level * tree_->Indent() + tree_->Indent() / 2 -
         tree_->HorizontalOffset();
}
int TreeFixture::CellX(int level) const {
  // The text cell starts one indent past the node's button column, plus the text margin.
  return tree_->Margin() + (level + 1) * tree_->Indent() + tree_->TextMargin() -
         tree_->HorizontalOffset();
}
widgets::Rect TreeFixture::RowRect(int64_t row) const {
  return {0, RowTop(row), tree_->ClientWidth(), tree_->DefaultNodeHeight()};
}

void TreeFixture::Find(const std::string& value, core::TVStringFinderOptions options) {
  view_->Find(value, options);
  // Waits up to 5000 for the search to end, then pumps so the repaint of its results runs.
  EXPECT_TRUE(widgets_test::PumpUntil([&] { return !view_->FindRunning(); }, 5000));
  widgets_test::Pump(10);
}

void Screenshot(const std::string& name) {
  // Without the variable nothing is drawn or captured.
  if (!std::getenv("VIEWER_SCREENSHOTS")) return;
  // Settings changed without a repaint (a view mode) show only after one.
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    gtk_widget_queue_draw(GTK_WIDGET(l->data));
  g_list_free(tops);
  gdk_flush();
  widgets_test::Pump(50);
  // The external import command grabs the root window, i.e. the whole screen.
  const std::string cmd = "import -window root /tmp/tree-" + name + ".png";
  if (std::system(cmd.c_str()) != 0) {
    // A missing picture only costs the person looking; the test goes on.
  }
}

}  // namespace tree_test
