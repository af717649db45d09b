/*
 * Holds a cairo image surface and its drawing context, fills the surface with a blended colour and
 * reads single pixels back. Both cairo objects live in one owner, so a creation that stops halfway
 * releases what it had made. Each fill ends with a flush, which lets the later direct reads see
 * its result.
 */
#include "platform/graphics/GRPixelContext.h"

#include <cairo.h>

#include <cstring>

// Either pointer may still be null when create gives up early, hence the tests in the destructor.
struct GRPixelContext::Surface {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Surface() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

namespace {

// Normal and values outside the enum both end at plain source-over.
cairo_operator_t operatorFor(GRBlendMode mode) {
    switch (mode) {
    case GRBlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case GRBlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case GRBlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case GRBlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case GRBlendMode::Normal: break;
    }
    return CAIRO_OPERATOR_OVER;
}

}  // namespace

std::unique_ptr<GRPixelContext> GRPixelContext::create(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    auto surface = std::make_unique<Surface>();
    surface->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    surface->cr = cairo_create(surface->surface);
    if (cairo_status(surface->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    std::unique_ptr<GRPixelContext> made(new GRPixelContext());
    made->surface_ = std::move(surface);
    made->width_ = width;
    made->height_ = height;
    return made;
}

GRPixelContext::~GRPixelContext() = default;

int GRPixelContext::bytesPerRow() const { return cairo_image_surface_get_stride(surface_->surface); }

void GRPixelContext::fill(double red, double green, double blue, double alpha, GRBlendMode mode) {
    // Save and restore keep this fill's operator and source colour from reaching the next one.
    cairo_t* cr = surface_->cr;
    cairo_save(cr);
    cairo_set_operator(cr, operatorFor(mode));
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_flush(surface_->surface);
}

// Outside the surface the answer is all zeros, the same as a fully transparent pixel.
GRPixel GRPixelContext::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const unsigned char* data = cairo_image_surface_get_data(surface_->surface);
    uint32_t word = 0;
    std::memcpy(&word, data + y * bytesPerRow() + x * 4, 4);
    // The word 0x80800000, half-opaque red, gives red 0x80, green 0, blue 0 and alpha 0x80.
    return {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word),
            static_cast<uint8_t>(word >> 24)};
}
