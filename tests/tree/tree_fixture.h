// A main-window stand-in for the tree control tests: a plain form whose client area hosts the
// view's tree control, the JSON format registered as the program registers it (with a provider
// that counts and can refuse its scans), distinctive colours, and pixel checks on the painted
// rows. GTK is initialised by the shared test environment (tests/widgets/gtk_environment.cc).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/json_document.h"
#include "core/json_provider.h"
#include "core/view.h"
#include "tree/json_viewer.h"
#include "widgets/application.h"
#include "widgets/form.h"
#include "widgets/geometry.h"

namespace tree_test {

// The JSON provider, counting the scans of nodes other than the root; a test can refuse a scan or
// let it list the children and then report a failure, and can run code inside a scan.
class CountingProvider : public core::TVJSONProvider {
 public:
  bool InitChildren(core::Node* node) override;

  int scans = 0;                // non-root InitChildren calls
  bool refuse = false;          // refuse without listing anything
  bool fail_after_listing = false;  // list the children, then report failure
  std::function<void(core::Node*)> during_scan;
};

// Colours every test can tell apart on the screen ($BBGGRR).
namespace colors {
inline constexpr widgets::ColorValue kEven = 0xF4F4F4, kOdd = 0xD8F0D8;
inline constexpr widgets::ColorValue kLines = 0x909090, kMedium = 0x2060E0;
inline constexpr widgets::ColorValue kFocused = 0x00A5FF, kMatch = 0x80FFFF;
inline constexpr widgets::ColorValue kString = 0x008000, kObject = 0x800080, kBoolean = 0x0000D0,
                                     kNumber = 0xD00000, kTextHigh = 0x202020;
inline constexpr widgets::ColorValue kEvenDark = 0x202020, kOddDark = 0x303848;
inline constexpr widgets::ColorValue kLinesDark = 0x707070, kMediumDark = 0x40C0F0;
inline constexpr widgets::ColorValue kFocusedDark = 0x005090, kMatchDark = 0x505000;
inline constexpr widgets::ColorValue kStringDark = 0x60E060, kObjectDark = 0xF080F0,
                                     kBooleanDark = 0x8080FF, kNumberDark = 0xFFA060,
                                     kTextHighDark = 0xF0F0F0;
}  // namespace colors

// The painted client area of the tree, for pixel checks.
class Snapshot {
 public:
  explicit Snapshot(tree::TVJSONViewer& tree);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  // The colour at (x, y) as $BBGGRR.
  widgets::ColorValue At(int x, int y) const;
  // Pixels inside `r` whose colour is within `tolerance` (per channel) of `color`.
  int Count(const widgets::Rect& r, widgets::ColorValue color, int tolerance = 24) const;
  int width() const { return width_; }
  int height() const { return height_; }
  void SavePng(const std::string& path) const;

 private:
  cairo_surface_t* image_;
  int width_, height_;
};

class TreeFixture {
 public:
  TreeFixture(int width = 700, int height = 400);
  ~TreeFixture();

  // Closes the view and loads `text` as a document file; the tree shows its top level.
  bool Load(const std::string& text);
  tree::TVJSONViewer& tree() { return *tree_; }
  core::TVView& view() { return *view_; }
  CountingProvider& provider() { return *provider_; }
  core::NodeStore& store() { return tree_->Store(); }
  core::Node* Node(std::initializer_list<uint32_t> path) { return At(store(), path); }
  widgets::Form& form() { return *form_; }
  GtkWidget* area() { return tree_->Area(); }

  // Geometry of a row: y of its middle, x of a node's expand button and of its text cell.
  int RowY(int64_t row) const;
  int RowTop(int64_t row) const;
  int ButtonX(int level) const;
  int CellX(int level) const;
  widgets::Rect RowRect(int64_t row) const;
  // Runs a search and waits for it to end.
  void Find(const std::string& value, core::TVStringFinderOptions options = 0);

  void SetColors();

 private:
  widgets::Application app_;
  TempFolder folder_;
  std::unique_ptr<widgets::Form> form_;
  std::unique_ptr<core::TVView> view_;
  tree::TVJSONViewer* tree_ = nullptr;
  CountingProvider* provider_ = nullptr;
};

// Writes a screenshot of the whole screen to /tmp/tree-NAME.png (for a person to look at) when
// VIEWER_SCREENSHOTS is set.
void Screenshot(const std::string& name);

}  // namespace tree_test
