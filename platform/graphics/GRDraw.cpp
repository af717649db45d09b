/*
 * Converts between packed RGB bytes, cairo's 32-bit pixel words and the rows of a BGRA buffer.
 * Scaled drawing copies the image into a cairo surface, paints it onto a black canvas and copies
 * the canvas back to packed bytes; the two buffer functions only reorder channels, without
 * scaling. Surfaces and buffers are stepped by their own row length, which may include padding,
 * while the RGB data has no gaps and is followed by one running pointer.
 */
#include "platform/graphics/GRDraw.h"

#include <cairo.h>

#include <cstring>

namespace {
// The image as a cairo RGB24 surface (the caller destroys it).
cairo_surface_t* surfaceOf(const GRImage& image) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(image.width()), int(image.height()));
    // cairo never returns a null surface; a failed one carries an error status, which the caller
    // checks before it draws.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* rgb = image.pixels().data();
    for (size_t y = 0; y < image.height(); ++y) {
        // Pixels are written as native-endian words, not as bytes: red 10, green 20 and blue 30
        // make 0xFF0A141E.
        auto* row = reinterpret_cast<uint32_t*>(data + y * size_t(stride));
        for (size_t x = 0; x < image.width(); ++x, rgb += 3)
            row[x] = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    }
    // Tells cairo that the pixels were changed directly, so that it does not rely on anything it
    // cached before.
    cairo_surface_mark_dirty(surface);
    return surface;
}
}  // namespace

GRImageRef GRImageCreateByDrawing(const GRImage& image, size_t canvasWidth, size_t canvasHeight, double x, double y,
                                  double width, double height) {
    // The upper bound keeps the sizes within cairo's int and limits memory: 16384 by 16384 takes 1
    // GiB as a canvas and another 768 MiB as RGB.
    if (canvasWidth == 0 || canvasHeight == 0 || canvasWidth > 16384 || canvasHeight > 16384) return nullptr;
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(canvasWidth), int(canvasHeight));
    cairo_surface_t* source = surfaceOf(image);
    // Stays null if either surface failed. Both are destroyed at the end in either case, which
    // cairo allows for a surface in an error state.
    GRImageRef result;
    if (cairo_surface_status(canvas) == CAIRO_STATUS_SUCCESS && cairo_surface_status(source) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(canvas);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        // A rectangle without area leaves the canvas black. A scale factor of 0 would also make
        // the matrix impossible to invert and put cr into an error state.
        if (width > 0 && height > 0) {
            // From here on, image pixel coordinates cover the target rectangle: an image 100 wide
            // drawn at x 20 with width 50 is scaled by 0.5, so its right edge lands at 20 + 50 =
            // 70.
            cairo_translate(cr, x, y);
            cairo_scale(cr, width / double(image.width()), height / double(image.height()));
            cairo_set_source_surface(cr, source, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
            // Repeats the border pixels outwards; otherwise the filter would mix them with
            // transparency and darken the edges over the black canvas.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, double(image.width()), double(image.height()));
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        // Pending drawing must reach memory before the pixels are read directly.
        cairo_surface_flush(canvas);
        const uint8_t* data = cairo_image_surface_get_data(canvas);
        const int stride = cairo_image_surface_get_stride(canvas);
        KQData rgb(canvasWidth * canvasHeight * 3);
        uint8_t* out = rgb.data();
        for (size_t row = 0; row < canvasHeight; ++row) {
            const auto* words = reinterpret_cast<const uint32_t*>(data + row * size_t(stride));
            for (size_t col = 0; col < canvasWidth; ++col) {
                *out++ = uint8_t(words[col] >> 16);
                *out++ = uint8_t(words[col] >> 8);
                *out++ = uint8_t(words[col]);
            }
        }
        result = GRImage::createWithRGBPixels(canvasWidth, canvasHeight, std::move(rgb));
    }
    cairo_surface_destroy(source);
    cairo_surface_destroy(canvas);
    return result;
}

bool GRImageDrawIntoBGRABuffer(const GRImage& image, GRPixelBuffer& buffer) {
    // The loops below run by the image's size alone, so this check is what keeps the writes within
    // the buffer.
    if (buffer.pixelFormatType() != GRPixelFormat32BGRA || buffer.width() != image.width() ||
        buffer.height() != image.height())
        return false;
    uint8_t* base = buffer._planeData(0);
    const uint8_t* rgb = image.pixels().data();
    for (size_t y = 0; y < image.height(); ++y) {
        uint8_t* row = base + y * buffer.bytesPerRow();
        for (size_t x = 0; x < image.width(); ++x, rgb += 3) {
            row[x * 4 + 0] = rgb[2];
            row[x * 4 + 1] = rgb[1];
            row[x * 4 + 2] = rgb[0];
            // With full alpha, premultiplied and plain colours are equal, so the channels need no
            // multiplication.
            row[x * 4 + 3] = 255;
        }
    }
    return true;
}

GRImageRef GRImageCreateFromBGRABuffer(GRPixelBuffer& buffer) {
    if (buffer.pixelFormatType() != GRPixelFormat32BGRA) return nullptr;
    // Alpha is dropped and the colours are taken as stored, so a translucent premultiplied pixel
    // comes out as if laid over black.
    KQData rgb(buffer.width() * buffer.height() * 3);
    uint8_t* out = rgb.data();
    const uint8_t* base = buffer._planeData(0);
    for (size_t y = 0; y < buffer.height(); ++y) {
        const uint8_t* row = base + y * buffer.bytesPerRow();
        for (size_t x = 0; x < buffer.width(); ++x) {
            *out++ = row[x * 4 + 2];
            *out++ = row[x * 4 + 1];
            *out++ = row[x * 4 + 0];
        }
    }
    return GRImage::createWithRGBPixels(buffer.width(), buffer.height(), std::move(rgb));
}
