/*
 * Turns small shapes, text, arcs and images into calls on a graphics context. Filled boxes and
 * circles end in fillRoundedRect, their outlines in strokeRoundedRect, and open lines, arcs,
 * chevrons and checkmarks in strokeRoundCapped, which rounds their ends. Those three save the
 * graphics state before they set a colour or line width and restore it afterwards, so the caller's
 * settings survive. Nothing is remembered between calls, and what is drawn later lies over what
 * came before, so the order of calls matters in the composed pictures.
 */
#include "platform/ui/UXAppearanceDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/UXTextLayout.h"

namespace kq::detail {

UXColorRef effectiveTintColor(const UXView& view)
{
    // Up through what holds each view, so a view shown outside the tree (a row, a table's header view, a
    // bar a controller draws) takes the tint of what shows it, as far as the window's.
    std::shared_ptr<UXView> holder;
    // The view's own tint is tried before its container's. `holder` owns the container while `v`
    // points at it, so the pointer stays valid even if nothing else keeps that view during the
    // walk.
    for (const UXView* v = &view; v; v = holder.get()) {
        if (auto tint = v->tintColor()) return tint;
        holder = v->_appearanceContainer();
    }
    return UXColor::systemBlueColor();
}

UXColorRef withAlpha(const UXColorRef& color, double alpha)
{
    // A null colour counts as black. The alphas multiply rather than replace: a colour of alpha
    // 0.5 taken at 0.4 comes out at 0.2.
    const UXColorRef base = color ? color : UXColor::blackColor();
    return UXColor::colorWithRedGreenBlueAlpha(base->red(), base->green(), base->blue(), base->alpha() * alpha);
}

void drawTextInRect(UXGraphicsContext& context, const std::string& text, const UXFontRef& font, const UXColorRef& color, GRRect rect,
                    UXTextAlignment alignment, UXLineBreakMode lineBreakMode)
{
    // Only empty text stops here; a null font or colour falls back to the default font and to
    // black below.
    if (text.empty()) return;
    UXTextAttributes attributes = UXTextAttributes::withFont(font ? font : UXAttributedString::defaultFont());
    attributes.foregroundColor = color ? color : UXColor::blackColor();
    attributes.paragraphStyle = UXParagraphStyle{alignment, lineBreakMode};
    context.drawText(UXAttributedString::initWithString(text, attributes), rect);
}

void drawWrappedTextInRect(UXGraphicsContext& context, const UXAttributedStringRef& text, GRRect rect)
{
    if (!text || text->length() == 0 || rect.width() <= 0) return;
    const auto first = text->attributesAtIndex(0);
    // The first run's font decides both the breaks and the step from line to line. A larger font
    // later in the text changes neither.
    const UXFontRef font = first.font ? first.font : UXAttributedString::defaultFont();
    double y = rect.y();
    for (const auto& line : UXBreakTextIntoLines(text->string(), font, rect.width())) {
        if (y + font->lineHeight() > rect.maxY() + 0.5) break;
        // The line's own runs: the text cut to its range, without the break it ends on.
        auto piece = UXMutableAttributedString::mutableCopyOf(*text);
        // The tail goes first, because cutting the head would shift the offsets. For the range at
        // 4 of length 3 in ten characters, {7, 3} is deleted and then {0, 4}, which leaves the
        // three wanted. The min calls keep a range that runs past the end inside the text.
        const size_t end = std::min(line.range.location + line.range.length, piece->length());
        piece->deleteCharactersInRange({end, piece->length() - end});
        piece->deleteCharactersInRange({0, std::min(line.range.location, piece->length())});
        // Nor the spaces it breaks after, which the break lets hang past the width.
        while (piece->length() > 0 && (piece->string().back() == '\n' || piece->string().back() == ' ')) piece->deleteCharactersInRange({piece->length() - 1, 1});
        // A blank line is left with no characters and draws nothing, but `y` still moves on, so
        // the gap it makes in the text is kept.
        if (piece->length() > 0) context.drawText(piece, {rect.x(), y, rect.width(), font->lineHeight()});
        y += font->lineHeight();
    }
}

size_t wrappedLineCount(const UXAttributedStringRef& text, double width)
{
    // Empty text, and a width that has no room for any, count as no lines.
    if (!text || text->length() == 0 || width <= 0) return 0;
    const auto first = text->attributesAtIndex(0);
    // This choice of font must stay the same as in drawWrappedTextInRect, or the count would no
    // longer agree with the lines drawn there.
    const UXFontRef font = first.font ? first.font : UXAttributedString::defaultFont();
    return UXBreakTextIntoLines(text->string(), font, width).size();
}

void fillRoundedRect(UXGraphicsContext& context, GRRect rect, double radius, const UXColorRef& color)
{
    // An empty box returns before the state is touched, so the save and restore below stay paired.
    // strokeRoundedRect does the same.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    context.saveGState();
    context.setFillColor(color);
    context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(rect, radius));
    context.restoreGState();
}

void fillBackdrop(UXGraphicsContext& context, GRRect rect, const UXColorRef& tint)
{
    // Wide enough that a 17-point line of text under it blurs into one soft band.
    constexpr double kBlurRadius = 16;
    // A missing tint counts as see-through here. The blur takes what is already in the context, so
    // it has to come before the tint is filled in.
    if (!tint || tint->alpha() < 1) context.blurBeneath(rect, kBlurRadius);
    fillRoundedRect(context, rect, 0, tint);
}

void strokeRoundedRect(UXGraphicsContext& context, GRRect rect, double radius, const UXColorRef& color, double width)
{
    if (rect.width() <= 0 || rect.height() <= 0) return;
    UXGraphicsPath path;
    path.addRoundedRectByRoundingCornersCornerRadii(rect, UXRectCornerAllCorners, {radius, radius});
    context.saveGState();
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    context.restoreGState();
}

void fillCircle(UXGraphicsContext& context, GRPoint center, double radius, const UXColorRef& color)
{
    // A circle is a square whose corner radius is half its side: centre (10, 10) with radius 4
    // gives the square at (6, 6) with side 8. A radius of 0 makes an empty square, which draws
    // nothing.
    fillRoundedRect(context, {center.x - radius, center.y - radius, 2 * radius, 2 * radius}, radius, color);
}

void strokeCircle(UXGraphicsContext& context, GRPoint center, double radius, const UXColorRef& color, double width)
{
    strokeRoundedRect(context, {center.x - radius, center.y - radius, 2 * radius, 2 * radius}, radius, color, width);
}

namespace {
void strokeRoundCapped(UXGraphicsContext& context, const UXGraphicsPath& path, const UXColorRef& color, double width)
{
    // The path is handed over whole and stroked once, so round caps appear at its two ends and not
    // at each inner point.
    context.saveGState();
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.setLineCap(UXLineCap::Round);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    context.restoreGState();
}

void strokePolyline(UXGraphicsContext& context, std::initializer_list<GRPoint> points, const UXColorRef& color, double width)
{
    UXGraphicsPath path;
    bool first = true;
    for (GRPoint p : points) {
        // The first point only sets where the line starts; each later one adds a segment from the
        // point before.
        if (first) path.moveToPoint(p);
        else path.addLineToPoint(p);
        first = false;
    }
    strokeRoundCapped(context, path, color, width);
}
}  // namespace

void strokeLine(UXGraphicsContext& context, GRPoint from, GRPoint to, const UXColorRef& color, double width)
{
    strokePolyline(context, {from, to}, color, width);
}

void strokeArc(UXGraphicsContext& context, GRPoint center, double radius, double from, double to, const UXColorRef& color, double width)
{
    // The angles are not wrapped, so `to` must be the larger. An arc that crosses the right-hand
    // side runs past a full turn, for example from 3π/2 to 5π/2.
    if (radius <= 0 || to <= from) return;
    UXGraphicsPath path;
    // π/36 is 5 degrees, and rounding up keeps each piece at or under that: an arc of 92 degrees
    // gets 19 pieces of about 4.8 degrees.
    const int pieces = std::max(1, int(std::ceil((to - from) / (std::numbers::pi / 36))));
    for (int i = 0; i <= pieces; ++i) {
        // Each angle is worked out from the start instead of by adding steps, so rounding errors
        // do not pile up. The loop includes `pieces` itself, as n pieces need n + 1 points.
        const double angle = from + (to - from) * i / pieces;
        const GRPoint p{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
        if (i == 0) path.moveToPoint(p);
        else path.addLineToPoint(p);
    }
    strokeRoundCapped(context, path, color, width);
}

void drawChevron(UXGraphicsContext& context, GRRect box, bool left, const UXColorRef& color, double width)
{
    // Only the two x positions swap with the direction. In a box 8 by 14 at the origin, pointing
    // right, the line runs (0, 0), (8, 7), (0, 14).
    const double tipX = left ? box.minX() : box.maxX(), backX = left ? box.maxX() : box.minX();
    strokePolyline(context, {{backX, box.minY()}, {tipX, box.midY()}, {backX, box.maxY()}}, color, width);
}

void drawCheckmark(UXGraphicsContext& context, GRRect box, const UXColorRef& color, double width)
{
    // Short stroke down, then the long one up: in a box 20 by 20 at the origin the points are (0,
    // 11), (7, 20) and (20, 0).
    strokePolyline(context,
                   {{box.minX(), box.minY() + box.height() * 0.55}, {box.minX() + box.width() * 0.35, box.maxY()}, {box.maxX(), box.minY()}},
                   color, width);
}

GRRect contentModeRect(GRSize size, GRRect bounds, UXViewContentMode mode)
{
    // An image without a size fills the bounds; this also keeps the divisions below from dividing
    // by zero.
    if (size.width <= 0 || size.height <= 0) return bounds;
    switch (mode) {
    case UXViewContentMode::ScaleAspectFit:
    case UXViewContentMode::ScaleAspectFill: {
        const double sx = bounds.width() / size.width, sy = bounds.height() / size.height;
        // An image of 200 by 100 in bounds of 100 by 100 has the ratios 0.5 and 1. Fit takes 0.5
        // and gives 100 by 50, placed 25 down; fill takes 1 and gives 200 by 100, starting 50 left
        // of the bounds. Nothing is clipped here, so that is left to the caller.
        const double scale = mode == UXViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const double w = size.width * scale, h = size.height * scale;
        return {bounds.midX() - w / 2, bounds.midY() - h / 2, w, h};
    }
    case UXViewContentMode::Center:
        return {bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height};
    case UXViewContentMode::Top:
        return {bounds.midX() - size.width / 2, bounds.minY(), size.width, size.height};
    case UXViewContentMode::ScaleToFill:
    case UXViewContentMode::Redraw:
        break;
    }
    // A mode without a case of its own ends here too, and stretches the image to the bounds.
    return bounds;
}

void drawImage(UXGraphicsContext& context, const UXImageRef& image, GRRect rect, const UXColorRef& tint)
{
    if (!image || rect.width() <= 0 || rect.height() <= 0) return;
    context.drawImageInTint(image, rect, tint);
}

void drawPlaceholderBox(UXGraphicsContext& context, GRRect bounds, const std::string& label)
{
    if (bounds.width() <= 0 || bounds.height() <= 0) return;
    const auto line = UXColor::colorWithWhiteAlpha(0.55, 1);
    fillRoundedRect(context, bounds, 0, UXColor::colorWithWhiteAlpha(0.86, 1));
    strokeRoundedRect(context, {bounds.x() + 0.5, bounds.y() + 0.5, bounds.width() - 1, bounds.height() - 1}, 0, line, 1);
    strokeLine(context, bounds.origin, {bounds.maxX(), bounds.maxY()}, line, 1);
    strokeLine(context, {bounds.maxX(), bounds.minY()}, {bounds.minX(), bounds.maxY()}, line, 1);
    // A quarter of the height, held between 9 and 15: a box 48 high gets 12, one 20 high gets 9
    // and one 200 high gets 15.
    const double size = std::clamp(bounds.height() / 4, 9.0, 15.0);
    const auto font = UXFont::systemFontOfSize(size);
    const GRRect band{bounds.x() + 4, bounds.midY() - font->lineHeight() / 2 - 2, bounds.width() - 8, font->lineHeight() + 4};
    // Filled after the diagonals, so the cross does not run through the label.
    fillRoundedRect(context, band, 3, UXColor::colorWithWhiteAlpha(0.96, 1));
    drawTextInRect(context, label, font, UXColor::colorWithWhiteAlpha(0.25, 1), band, UXTextAlignment::Center);
}

}  // namespace kq::detail
