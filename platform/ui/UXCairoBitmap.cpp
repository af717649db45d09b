/*
 * Paints through a cairo context onto a temporary image surface, then copies the pixels into a
 * bitmap that owns them, so the surface can go at once.
 */
#include "platform/ui/UXCairoBitmap.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/fs/KQBitmapStore.h"

std::shared_ptr<KQBitmap> UXCairoDrawBitmap(GRSize size, double scale, const std::function<void(cairo_t*)>& draw)
{
    // Each side rounds to the nearest pixel: 10.3 points at scale 1.5 is 15.45, so 15; 0.3 points
    // at scale 1 gives 0 and no bitmap.
    const int width = int(std::lround(size.width * scale));
    const int height = int(std::lround(size.height * scale));
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    draw(cr);
    cairo_destroy(cr);
    auto bitmap = UXCairoSurfaceBitmap(surface, scale);
    cairo_surface_destroy(surface);
    return bitmap;
}

std::shared_ptr<KQBitmap> UXCairoSurfaceBitmap(cairo_surface_t* surface, double scale)
{
    cairo_surface_flush(surface);
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = uint32_t(cairo_image_surface_get_width(surface));
    bitmap->height = uint32_t(cairo_image_surface_get_height(surface));
    bitmap->scale = scale;
    bitmap->opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    // ARGB32 and RGB24 both take four bytes a pixel, so 15 pixels make a 60-byte row.
    const size_t row = size_t(bitmap->width) * 4;
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    bitmap->pixels.resize(row * bitmap->height);
    // Row by row, since cairo's stride may be longer than the packed row.
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::memcpy(bitmap->pixels.data() + size_t(y) * row, pixels + size_t(y) * size_t(stride), row);
    return bitmap;
}
