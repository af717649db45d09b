/*
 * Draws single lines of attributed text on a Cairo image surface and hands out the result as an
 * image. The context is scaled once at construction, so drawing works in points while the surface
 * holds pixels. Each line drawn is also recorded as an operation, and image() passes that list on
 * with a copy of the pixels.
 */
#include "platform/ui/UXTextCanvas.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXCairoPainter.h"
#include "platform/ui/UXScreen.h"

struct UXTextCanvas::Surface {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Surface()
    {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

namespace {

// The longest prefix of whole characters (in UTF-16 units) that, with an
// ellipsis, fits `width`; the whole text when it fits as it stands.
UXAttributedStringRef fitted(const UXAttributedStringRef& text, double width)
{
    if (text->size().width <= width) return text;
    auto characters = kq::detail::decodeUTF8(text->string());
    size_t units = text->length();
    for (size_t count = characters.size(); count-- > 0;) {
        // Runs and ranges count UTF-16 units, so a character outside the basic plane takes off 2:
        // "a😀" has 3 units, and the first cut leaves 1 and tries "a…".
        units -= kq::detail::utf16Units(characters[count]);
        // The ellipsis takes the attributes of the last unit kept.
        auto attributes = text->attributesAtIndex(units > 0 ? units - 1 : 0);
        auto cut = UXMutableAttributedString::initWithString(text->substringWithRange({0, units}) + "\u2026", attributes);
        // Keep each run's own attributes on the kept part.
        for (const auto& run : text->runs())
            if (run.range.location < units)
                cut->setAttributesRange(run.attributes,
                                        {run.range.location, std::min(run.range.end(), units) - run.range.location});
        // A bare ellipsis is accepted even when it is too wide, since nothing is left to cut.
        if (cut->size().width <= width || units == 0) return cut->immutableCopy();
    }
    return text;
}

// Cairo and fontconfig keep font caches for the process; handing them back at
// exit keeps leak checkers quiet, as the PNG writer does after each picture.
void releaseFontCachesAtExit()
{
    // A static initialiser runs once, so the exit handler is registered once however many canvases
    // are made.
    static bool registered = [] {
        std::atexit([] {
            // Cairo's font caches hold fontconfig objects, so they are released before fontconfig
            // shuts down.
            cairo_debug_reset_static_data();
            FcFini();
        });
        return true;
    }();
    (void)registered;
}

}  // namespace

UXTextCanvas::UXTextCanvas(GRSize size, bool opaque, double scale)
    : surface_(std::make_unique<Surface>()), size_(size), opaque_(opaque),
      scale_(scale > 0 ? scale : UXScreen::mainScreen()->scale())
{
    releaseFontCachesAtExit();
    // Rounded up so that a partial pixel is kept, and at least 1: 10.3 points at scale 2 need 21
    // pixels, and an empty size still gets a surface.
    int width = std::max(1, int(std::ceil(size.width * scale_)));
    int height = std::max(1, int(std::ceil(size.height * scale_)));
    surface_->surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    surface_->cr = cairo_create(surface_->surface);
    cairo_scale(surface_->cr, scale_, scale_);
}

UXTextCanvas::~UXTextCanvas() = default;

// Returns the distance from the baseline to the rectangle's bottom. Null or empty text draws and
// records nothing and returns the full height.
double UXTextCanvas::drawTextInRect(const UXAttributedStringRef& text, GRRect rect)
{
    if (!text || text->length() == 0) return rect.height();
    auto line = fitted(text, rect.width());
    UXFontRef lineFont;
    for (const auto& run : line->runs()) {
        auto font = run.attributes.font ? run.attributes.font : UXAttributedString::defaultFont();
        // All runs share one baseline, set by the tallest ascender. With ascenders 10 and 14 in a
        // rectangle at y 20 and 20 high, the baseline is 34 and the result 6.
        if (!lineFont || font->ascender() > lineFont->ascender()) lineFont = font;
    }
    if (!lineFont) lineFont = UXAttributedString::defaultFont();
    double baseline = rect.y() + lineFont->ascender();
    cairo_t* cr = surface_->cr;
    // A Cairo clip can only shrink, so without this save and its restore later lines would be cut
    // to this rectangle too.
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    double x = rect.x();
    for (const auto& run : line->runs()) {
        auto font = run.attributes.font ? run.attributes.font : UXAttributedString::defaultFont();
        auto color = run.attributes.foregroundColor;
        // A run without a colour is drawn in opaque black.
        cairo_set_source_rgba(cr, color ? color->red() : 0, color ? color->green() : 0, color ? color->blue() : 0,
                              color ? color->alpha() : 1);
        kq::detail::selectCairoFont(cr, font);
        std::string part = line->substringWithRange(run.range);
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, part.c_str());
        x += font->widthOfText(part);
    }
    cairo_restore(cr);
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::DrawText;
    op.rect = rect;
    // Records the line as drawn, ellipsis included, not the text passed in.
    op.text = line;
    operations_.push_back(std::move(op));
    return rect.maxY() - baseline;
}

UXImageRef UXTextCanvas::image() const
{
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface_->surface);
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = uint32_t(cairo_image_surface_get_width(surface_->surface));
    bitmap->height = uint32_t(cairo_image_surface_get_height(surface_->surface));
    bitmap->scale = scale_;
    bitmap->opaque = opaque_;
    int stride = cairo_image_surface_get_stride(surface_->surface);
    const unsigned char* data = cairo_image_surface_get_data(surface_->surface);
    bitmap->pixels.resize(size_t(bitmap->width) * bitmap->height * 4);
    // Copied row by row because the stride may be wider than the pixels. Both surface formats use
    // 4 bytes a pixel, and later drawing leaves this copy alone.
    for (uint32_t row = 0; row < bitmap->height; ++row)
        std::memcpy(bitmap->pixels.data() + size_t(row) * bitmap->width * 4, data + size_t(row) * stride,
                    size_t(bitmap->width) * 4);
    return UXImage::imageWithBitmap(std::move(bitmap), operations_, size_);
}
