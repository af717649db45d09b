/*
 * Paints a circle and then a tick into a bitmap of the style's size at the asked scale, and wraps
 * that bitmap as an image measured in points. Fill, outline and tick go down in that order, so
 * each lies over the one before; a part without a colour is left out.
 */
#include "platform/ui/UXCheckImage.h"

#include <cairo.h>

#include <cmath>

#include "platform/ui/UXCairoBitmap.h"
#include "platform/ui/UXScreen.h"

namespace {

void setSource(cairo_t* cr, const UXColorRef& color) {
    cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha());
}

}  // namespace

UXImageRef UXCheckImageDraw(const UXCheckImageStyle& style, double scale) {
    if (scale <= 0) scale = UXScreen::mainScreen()->scale();
    auto bitmap = UXCairoDrawBitmap(style.size, scale, [&style](cairo_t* cr) {
        const GRRect& c = style.circle;
        cairo_new_path(cr);
        cairo_arc(cr, c.origin.x + c.size.width / 2, c.origin.y + c.size.height / 2,
                  std::min(c.size.width, c.size.height) / 2, 0, 2 * M_PI);
        // Both paints preserve the path, so the outline follows the very circle that was filled.
        // The stroke is centred on the edge: a width of 2 reaches 1 point outside `circle`.
        if (style.fill) {
            setSource(cr, style.fill);
            cairo_fill_preserve(cr);
        }
        if (style.outline) {
            setSource(cr, style.outline);
            cairo_set_line_width(cr, style.outlineWidth);
            cairo_stroke_preserve(cr);
        }
        // Drops the preserved circle; otherwise the tick's stroke would trace it again in the
        // tick's colour.
        cairo_new_path(cr);
        if (style.tick.size() > 1 && style.tickColor) {
            cairo_move_to(cr, style.tick[0].x, style.tick[0].y);
            for (size_t i = 1; i < style.tick.size(); ++i) cairo_line_to(cr, style.tick[i].x, style.tick[i].y);
            setSource(cr, style.tickColor);
            cairo_set_line_width(cr, style.tickWidth);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
    });
    return bitmap ? UXImage::imageWithBitmap(bitmap, {}, style.size) : nullptr;
}
