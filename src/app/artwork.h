// The viewer's own artwork, drawn with cairo when it is needed, so no image file ships: the
// emblem (a rounded blue tile holding a pair of braces around a small tree of rows) that is the
// application icon and the welcome page's picture, and the About window's logo (the emblem over
// the product's name). Main thread only (GDK pixbufs).
#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <string_view>

namespace app {

// Name under which the platform knew the application icon; the icon is made from the emblem.
inline constexpr std::string_view kApplicationIconName = "0_MAINICONWIN";

// Draws the emblem into the square (x, y, size, size) of `cr`. `dark` lightens the tile for a
// dark background.
void DrawEmblem(cairo_t* cr, double x, double y, double size, bool dark);

// The emblem as a pixbuf of `size` x `size` pixels (new reference; the caller unrefs it).
GdkPixbuf* EmblemPixbuf(int size, bool dark = false);

// The About logo: 87 x 73 pixels, or 174 x 146 when `twice`; `dark` draws it for a dark
// background (light lettering). New reference; the caller unrefs it.
GdkPixbuf* AboutLogoPixbuf(bool dark, bool twice);

// Installs the application icon (the emblem at the usual icon sizes) as every window's default.
void InstallApplicationIcon();

}  // namespace app
