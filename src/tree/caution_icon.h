// Our own caution icon, drawn with cairo at any size: an amber warning triangle with rounded
// corners and a dark exclamation mark, on a transparent background.
#pragma once

#include <cairo.h>

namespace tree {

// Draws the icon into the square (x, y, size, size) of `cr`.
void DrawCautionIcon(cairo_t* cr, double x, double y, double size);

}  // namespace tree
