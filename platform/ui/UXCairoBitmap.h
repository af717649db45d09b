#pragma once

// Bitmaps the toolkit and its tools draw with cairo: one way from an image
// surface to a bitmap's tightly packed rows, so every picture made this way
// keeps the same pixels.

#include <functional>
#include <memory>

#include "platform/ui/GRGeometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
struct KQBitmap;

// A transparent ARGB bitmap of `size` points at `scale` pixels a point, with what `draw` paints on a context
// measured in points; none when either side comes to no pixel.
std::shared_ptr<KQBitmap> UXCairoDrawBitmap(GRSize size, double scale, const std::function<void(cairo_t*)>& draw);

// What an ARGB32 or RGB24 image surface holds (flushed first), `scale` pixels a point; opaque for RGB24.
// The caller keeps and destroys the surface.
std::shared_ptr<KQBitmap> UXCairoSurfaceBitmap(cairo_surface_t* surface, double scale);
