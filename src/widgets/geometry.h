// Plain rectangles in pixels, shared by forms, monitors, the canvas and the tree.
#pragma once

namespace widgets {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  // Half-open: the right and bottom edges are outside.
  bool Contains(int x, int y) const { return x >= left && x < right() && y >= top && y < bottom(); }
  bool operator==(const Rect&) const = default;
};

}  // namespace widgets
