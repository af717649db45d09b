#pragma once

// Shapes the toolkit and the services that draw pictures with cairo share.
// Include only where cairo is linked.

#include <cairo.h>

#include <cmath>

// Adds a closed rectangle with quarter-circle corners of `radius` to the path.
inline void UXCairoAddRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}
