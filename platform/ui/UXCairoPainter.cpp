#include "platform/ui/UXCairoPainter.h"

#include <algorithm>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXTextLayout.h"

namespace kq::detail {

void setCairoColor(cairo_t* cr, UXColorRef color, double alpha)
{
    if (!color) color = UXColor::blackColor();
    cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha() * alpha);
}

void cairoRoundedRect(cairo_t* cr, GRRect r, double radius)
{
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -std::numbers::pi / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, std::numbers::pi / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void cairoAddPath(cairo_t* cr, const UXGraphicsPath& path)
{
    // A quarter ellipse by one cubic curve (the usual 0.5523 handle length).
    constexpr double k = 0.5522847498;
    for (const auto& e : path.elements()) {
        const GRRect& r = e.rect;
        switch (e.kind) {
        case UXGraphicsPath::ElementKind::MoveTo: cairo_move_to(cr, e.point.x, e.point.y); break;
        case UXGraphicsPath::ElementKind::LineTo: cairo_line_to(cr, e.point.x, e.point.y); break;
        case UXGraphicsPath::ElementKind::Rect: cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height()); break;
        case UXGraphicsPath::ElementKind::RoundedRect: {
            auto rx = [&](uint32_t corner) { return (e.corners & corner) ? e.radii.width : 0.0; };
            auto ry = [&](uint32_t corner) { return (e.corners & corner) ? e.radii.height : 0.0; };
            cairo_new_sub_path(cr);
            cairo_move_to(cr, r.minX() + rx(UXRectCornerTopLeft), r.minY());
            cairo_line_to(cr, r.maxX() - rx(UXRectCornerTopRight), r.minY());
            cairo_curve_to(cr, r.maxX() - rx(UXRectCornerTopRight) * (1 - k), r.minY(), r.maxX(),
                           r.minY() + ry(UXRectCornerTopRight) * (1 - k), r.maxX(), r.minY() + ry(UXRectCornerTopRight));
            cairo_line_to(cr, r.maxX(), r.maxY() - ry(UXRectCornerBottomRight));
            cairo_curve_to(cr, r.maxX(), r.maxY() - ry(UXRectCornerBottomRight) * (1 - k),
                           r.maxX() - rx(UXRectCornerBottomRight) * (1 - k), r.maxY(), r.maxX() - rx(UXRectCornerBottomRight),
                           r.maxY());
            cairo_line_to(cr, r.minX() + rx(UXRectCornerBottomLeft), r.maxY());
            cairo_curve_to(cr, r.minX() + rx(UXRectCornerBottomLeft) * (1 - k), r.maxY(), r.minX(),
                           r.maxY() - ry(UXRectCornerBottomLeft) * (1 - k), r.minX(), r.maxY() - ry(UXRectCornerBottomLeft));
            cairo_line_to(cr, r.minX(), r.minY() + ry(UXRectCornerTopLeft));
            cairo_curve_to(cr, r.minX(), r.minY() + ry(UXRectCornerTopLeft) * (1 - k), r.minX() + rx(UXRectCornerTopLeft) * (1 - k),
                           r.minY(), r.minX() + rx(UXRectCornerTopLeft), r.minY());
            cairo_close_path(cr);
            break;
        }
        case UXGraphicsPath::ElementKind::Close: cairo_close_path(cr); break;
        }
    }
}

bool recordBlends(const std::vector<UXDrawOperation>& operations)
{
    return std::any_of(operations.begin(), operations.end(), [](const UXDrawOperation& op) {
        return op.blendMode != int64_t(UXBlendMode::Normal) || (op.image && recordBlends(op.image->operations()));
    });
}

namespace {

void setMatrix(cairo_t* cr, const cairo_matrix_t& base, const GRAffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_set_matrix(cr, &base);
    cairo_transform(cr, &m);
}

// The source and operator of a path stroke or fill. Destination-in keeps what
// lies beneath at the source's alpha, only where the shape is drawn; cairo's
// own destination-in also clears everything outside the shape, so it is
// painted as the bounded destination-out of the remaining alpha.
void setShapeSource(cairo_t* cr, const UXDrawOperation& op, double alpha)
{
    UXColorRef color = op.color ? op.color : UXColor::blackColor();
    if (op.blendMode == int64_t(UXBlendMode::DestinationIn)) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        cairo_set_source_rgba(cr, 0, 0, 0, 1 - color->alpha() * op.alpha);
        (void)alpha;
        return;
    }
    setCairoColor(cr, color, alpha * op.alpha);
}

// Lines as the layout manager breaks them at the record's width, the block
// centred vertically as a label sets it, each line stretched or squeezed to
// its fixed-metrics width.
void paintFixedMetricsText(cairo_t* cr, const UXDrawOperation& op, const UXFontRef& font, UXTextAlignment alignment)
{
    const auto lines = UXBreakTextIntoLines(op.text->string(), font, op.rect.width());
    const double block = static_cast<double>(lines.size()) * font->lineHeight();
    double y = op.rect.y() + (op.rect.height() - block) / 2 + font->ascender();
    for (const auto& line : lines) {
        double x = op.rect.x();
        if (alignment == UXTextAlignment::Center) x += (op.rect.width() - line.width) / 2;
        else if (alignment == UXTextAlignment::Right) x += op.rect.width() - line.width;
        cairo_text_extents_t extents;
        cairo_text_extents(cr, line.text.c_str(), &extents);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        if (extents.x_advance > 0 && line.width > 0) cairo_scale(cr, line.width / extents.x_advance, 1);
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, line.text.c_str());
        cairo_restore(cr);
        y += font->lineHeight();
    }
}


void paintOperation(cairo_t* cr, const UXDrawOperation& op, double alpha, CairoTextPlacement placement)
{
    cairo_save(cr);
    cairo_matrix_t base;
    cairo_get_matrix(cr, &base);
    for (const auto& clip : op.clips) {
        setMatrix(cr, base, clip.transform);
        cairo_new_path(cr);
        cairoAddPath(cr, clip.path);
        cairo_clip(cr);
    }
    setMatrix(cr, base, op.transform);
    switch (op.kind) {
    case UXDrawOperation::Kind::StrokeShape:
        cairo_new_path(cr);
        cairoAddPath(cr, op.shape);
        cairo_set_line_width(cr, op.lineWidth);
        cairo_set_line_cap(cr, op.lineCap == UXLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                               : op.lineCap == UXLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                 : CAIRO_LINE_CAP_BUTT);
        cairo_set_dash(cr, op.dashLengths.data(), int(op.dashLengths.size()), op.dashPhase);
        setShapeSource(cr, op, alpha);
        cairo_stroke(cr);
        break;
    case UXDrawOperation::Kind::FillShape:
        cairo_new_path(cr);
        cairoAddPath(cr, op.shape);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        setShapeSource(cr, op, alpha);
        cairo_fill(cr);
        break;
    case UXDrawOperation::Kind::FillPath:
        if (op.path) {
            cairoRoundedRect(cr, op.path->bounds(), op.path->cornerRadius());
            setCairoColor(cr, op.color, alpha);
            cairo_fill(cr);
        }
        break;
    case UXDrawOperation::Kind::DrawText:
        if (op.text && op.text->length() > 0) {
            // As a label sets it: the block of lines centred vertically, each
            // line placed by the paragraph's alignment.
            auto attributes = op.text->attributesAtIndex(0);
            auto font = attributes.font ? attributes.font : UXAttributedString::defaultFont();
            cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL,
                                   font->weight() >= UXFontWeight::Semibold ? CAIRO_FONT_WEIGHT_BOLD
                                                                            : CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, font->pointSize());
            setCairoColor(cr, attributes.foregroundColor, alpha);
            auto alignment = attributes.paragraphStyle ? attributes.paragraphStyle->alignment : UXTextAlignment::Natural;
            if (placement == CairoTextPlacement::FixedMetrics) {
                paintFixedMetricsText(cr, op, font, alignment);
                break;
            }
            std::vector<std::string> lines;
            const std::string& text = op.text->string();
            for (size_t start = 0;;) {
                size_t end = text.find('\n', start);
                lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos) break;
                start = end + 1;
            }
            double block = static_cast<double>(lines.size()) * font->lineHeight();
            double y = op.rect.y() + (op.rect.height() - block) / 2 + font->ascender();
            for (const auto& line : lines) {
                cairo_text_extents_t extents;
                cairo_text_extents(cr, line.c_str(), &extents);
                double x = op.rect.x();
                if (alignment == UXTextAlignment::Center) x += (op.rect.width() - extents.x_advance) / 2;
                else if (alignment == UXTextAlignment::Right) x += op.rect.width() - extents.x_advance;
                cairo_move_to(cr, x, y);
                cairo_show_text(cr, line.c_str());
                y += font->lineHeight();
            }
        }
        break;
    case UXDrawOperation::Kind::StrokeLine:
        cairo_move_to(cr, op.from.x, op.from.y);
        cairo_line_to(cr, op.to.x, op.to.y);
        cairo_set_line_width(cr, op.lineWidth);
        setCairoColor(cr, op.color, alpha);
        cairo_stroke(cr);
        break;
    case UXDrawOperation::Kind::LinearGradient: {
        cairo_pattern_t* pattern = cairo_pattern_create_linear(op.from.x, op.from.y, op.to.x, op.to.y);
        for (auto [offset, color] : {std::pair{0.0, op.color}, std::pair{1.0, op.endColor}}) {
            if (!color) color = UXColor::blackColor();
            cairo_pattern_add_color_stop_rgba(pattern, offset, color->red(), color->green(), color->blue(),
                                              color->alpha() * alpha);
        }
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        cairo_pattern_destroy(pattern);
        break;
    }
    case UXDrawOperation::Kind::DrawImage:
        if (op.image) {
            cairo_translate(cr, op.rect.x(), op.rect.y());
            GRSize size = op.image->size();
            if (size.width > 0 && size.height > 0) cairo_scale(cr, op.rect.width() / size.width, op.rect.height() / size.height);
            paintRecord(cr, *op.image, alpha * op.alpha, placement);
        }
        break;
    }
    cairo_restore(cr);
}

}  // namespace

void paintOperations(cairo_t* cr, const std::vector<UXDrawOperation>& operations, double alpha,
                     CairoTextPlacement placement)
{
    for (const auto& op : operations) paintOperation(cr, op, alpha, placement);
}

void paintRecord(cairo_t* cr, const UXImage& image, double alpha, CairoTextPlacement placement)
{
    paintOperations(cr, image.operations(), alpha, placement);
}


}  // namespace kq::detail
