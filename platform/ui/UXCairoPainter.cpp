#include "platform/ui/UXCairoPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXFontFace.h"
#include "platform/ui/UXTextLayout.h"

namespace kq::detail {

void selectCairoFont(cairo_t* cr, const UXFontRef& font)
{
    // Unhinted metrics keep every advance the table's, at any size.
    static cairo_font_options_t* const options = [] {
        cairo_font_options_t* made = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(made, CAIRO_HINT_METRICS_OFF);
        return made;
    }();
    cairo_select_font_face(cr, kPictureFaceFamily, CAIRO_FONT_SLANT_NORMAL,
                           drawsBold(font->weight()) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, font->pointSize() * kPictureFaceWidth, font->pointSize());
    cairo_set_font_matrix(cr, &size);
    cairo_set_font_options(cr, options);
}

void setCairoColor(cairo_t* cr, UXColorRef color, double alpha)
{
    if (!color) color = UXColor::blackColor();
    cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha() * alpha);
}

void cairoRoundedRect(cairo_t* cr, GRRect r, double radius, uint64_t corners)
{
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    corners &= UXRectCornerAllCorners;
    if (radius <= 0 || corners == 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    // Clockwise from the top-right corner; a corner left out of the mask stays square.
    auto corner = [&](uint64_t which, double x, double y, double cx, double cy, double from) {
        if (corners & which) cairo_arc(cr, cx, cy, radius, from, from + std::numbers::pi / 2);
        else cairo_line_to(cr, x, y);
    };
    cairo_new_sub_path(cr);
    corner(UXRectCornerTopRight, r.maxX(), r.minY(), r.maxX() - radius, r.minY() + radius, -std::numbers::pi / 2);
    corner(UXRectCornerBottomRight, r.maxX(), r.maxY(), r.maxX() - radius, r.maxY() - radius, 0);
    corner(UXRectCornerBottomLeft, r.minX(), r.maxY(), r.minX() + radius, r.maxY() - radius, std::numbers::pi / 2);
    corner(UXRectCornerTopLeft, r.minX(), r.minY(), r.minX() + radius, r.minY() + radius, std::numbers::pi);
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



// One piece of a line in one run's font and colour.
struct TextPiece {
    std::string text;
    UXFontRef font;
    UXColorRef color;
    double width = 0;
};


double advanceOf(cairo_t* cr, const TextPiece& piece)
{
    selectCairoFont(cr, piece.font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, piece.text.c_str(), &extents);
    return extents.x_advance;
}

size_t utf8Length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The text's lines (explicit breaks), each cut into pieces where the run changes.
std::vector<std::vector<TextPiece>> piecesOfLines(const UXAttributedString& text)
{
    const auto runs = text.runs();
    const std::string& s = text.string();
    std::vector<std::vector<TextPiece>> lines(1);
    size_t unit = 0, run = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t length = std::min(utf8Length(static_cast<unsigned char>(s[i])), s.size() - i);
        while (run + 1 < runs.size() && unit >= runs[run].range.location + runs[run].range.length) ++run;
        if (s[i] == '\n') {
            lines.emplace_back();
        } else {
            const auto& attributes = runs.empty() ? UXTextAttributes{} : runs[run].attributes;
            UXFontRef font = attributes.font ? attributes.font : UXAttributedString::defaultFont();
            auto& line = lines.back();
            if (line.empty() || line.back().font != font || line.back().color != attributes.foregroundColor)
                line.push_back({{}, font, attributes.foregroundColor});
            line.back().text.append(s, i, length);
        }
        unit += length == 4 ? 2 : 1;
        i += length;
    }
    return lines;
}

// Drops whole characters from the end (or the start) of a line until it, and an ellipsis where it
// truncates, fit `width`: no glyph is ever cut through.
void truncateLine(cairo_t* cr, std::vector<TextPiece>& line, double width, bool head, bool withEllipsis = true)
{
    TextPiece ellipsis{withEllipsis ? "\u2026" : "", line.empty() ? UXAttributedString::defaultFont() : (head ? line.front() : line.back()).font,
                       line.empty() ? nullptr : (head ? line.front() : line.back()).color};
    ellipsis.width = withEllipsis ? advanceOf(cr, ellipsis) : 0;
    auto total = [&] {
        double sum = ellipsis.width;
        for (const auto& piece : line) sum += piece.width;
        return sum;
    };
    while (!line.empty() && total() > width) {
        TextPiece& piece = head ? line.front() : line.back();
        if (piece.text.empty()) {
            if (head) line.erase(line.begin());
            else line.pop_back();
            continue;
        }
        if (head) {
            piece.text.erase(0, std::min(utf8Length(static_cast<unsigned char>(piece.text[0])), piece.text.size()));
        } else {
            size_t last = piece.text.size() - 1;
            while (last > 0 && (static_cast<unsigned char>(piece.text[last]) & 0xC0) == 0x80) --last;
            piece.text.erase(last);
        }
        piece.width = advanceOf(cr, piece);
    }
    if (!withEllipsis) return;
    if (head) line.insert(line.begin(), ellipsis);
    else line.push_back(ellipsis);
}

// As a label sets it: the block of lines centred vertically, each line placed
// by the paragraph's alignment, each run in its own font and colour. A line
// wider than the rectangle is cut with an ellipsis where the paragraph
// truncates, else clipped at the rectangle's sides.
void paintNaturalText(cairo_t* cr, const UXDrawOperation& op, double alpha)
{
    auto attributes = op.text->attributesAtIndex(0);
    const auto paragraph = attributes.paragraphStyle;
    const UXTextAlignment alignment = paragraph ? paragraph->alignment : UXTextAlignment::Natural;
    auto lines = piecesOfLines(*op.text);
    double lineHeight = 0, ascender = 0;
    for (const auto& line : lines)
        for (const auto& piece : line) {
            lineHeight = std::max(lineHeight, piece.font->lineHeight());
            ascender = std::max(ascender, piece.font->ascender());
        }
    if (lineHeight == 0) {
        const auto font = attributes.font ? attributes.font : UXAttributedString::defaultFont();
        lineHeight = font->lineHeight();
        ascender = font->ascender();
    }
    const double width = op.rect.width();
    const bool clips = paragraph && width > 0;
    const UXLineBreakMode mode = paragraph ? paragraph->lineBreakMode : UXLineBreakMode::ByWordWrapping;
    const bool truncates = mode == UXLineBreakMode::ByTruncatingHead || mode == UXLineBreakMode::ByTruncatingTail ||
                           mode == UXLineBreakMode::ByTruncatingMiddle;
    if (clips) {
        cairo_rectangle(cr, op.rect.x(), op.rect.y() - lineHeight, width, op.rect.height() + 2 * lineHeight);
        cairo_clip(cr);
    }
    double y = op.rect.y() + (op.rect.height() - static_cast<double>(lines.size()) * lineHeight) / 2 + ascender;
    for (auto& line : lines) {
        double lineWidth = 0, laidOut = 0;
        for (auto& piece : line) {
            lineWidth += piece.width = advanceOf(cr, piece);
            laidOut += UXAttributedString::initWithString(piece.text, UXTextAttributes::withFont(piece.font))->size().width;
        }
        // The metrics decide what fits, as they sized the frame; they are the face's own, so a line
        // that fits by them is drawn whole (fitted where a character the face lacks drew wider than
        // measured); one that does not loses whole characters, with an ellipsis where the paragraph truncates.
        double squeeze = 1;
        if (clips && lineWidth > width + 0.5) {
            if (laidOut <= width + 0.5) {
                squeeze = width / lineWidth;
            } else {
                truncateLine(cr, line, width, mode == UXLineBreakMode::ByTruncatingHead, truncates);
                lineWidth = 0;
                for (const auto& piece : line) lineWidth += piece.width;
            }
        }
        const double shown = lineWidth * squeeze;
        double x = op.rect.x();
        if (alignment == UXTextAlignment::Center) x += (width - shown) / 2;
        else if (alignment == UXTextAlignment::Right) x += width - shown;
        for (const auto& piece : line) {
            selectCairoFont(cr, piece.font);
            setCairoColor(cr, piece.color, alpha);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, squeeze, 1);
            cairo_move_to(cr, 0, 0);
            cairo_show_text(cr, piece.text.c_str());
            cairo_restore(cr);
            x += piece.width * squeeze;
        }
        y += lineHeight;
    }
}

// An image's own pixels over its size in points.
void paintBitmap(cairo_t* cr, const UXImage& image, double alpha)
{
    const auto& bitmap = image.bitmap();
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0 || bitmap->pixels.size() < size_t(bitmap->width) * bitmap->height * 4)
        return;
    const GRSize size = image.size();
    const int stride = int(bitmap->width) * 4;
    // Cairo only reads a source surface.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap->pixels.data()),
                                                                   bitmap->opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                                   int(bitmap->width), int(bitmap->height), stride);
    cairo_save(cr);
    if (size.width > 0 && size.height > 0) cairo_scale(cr, size.width / bitmap->width, size.height / bitmap->height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, bitmap->width, bitmap->height);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

// Softens the pixels under `rect` (user space) as a backdrop's blur leaves them: a mean of blocks a
// quarter of the radius wide, smoothed once more across and down, spread back over the blocks by
// linear interpolation. Text there keeps no more than a soft shape. Only image surfaces (pictures)
// have pixels at hand.
void blurBeneath(cairo_t* cr, GRRect rect, double radius)
{
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    double xs[4] = {rect.minX(), rect.maxX(), rect.minX(), rect.maxX()}, ys[4] = {rect.minY(), rect.minY(), rect.maxY(), rect.maxY()};
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        left = std::min(left, xs[i] + offsetX), right = std::max(right, xs[i] + offsetX);
        top = std::min(top, ys[i] + offsetY), bottom = std::max(bottom, ys[i] + offsetY);
    }
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int x0 = std::max(0, int(std::floor(left))), y0 = std::max(0, int(std::floor(top)));
    const int x1 = std::min(width, int(std::ceil(right))), y1 = std::min(height, int(std::ceil(bottom)));
    const int block = std::max(1, int(std::lround(radius / 4)));
    if (x1 - x0 < 2 || y1 - y0 < 2) return;
    cairo_surface_flush(target);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    // The block means, four channels each.
    const int bw = (x1 - x0 + block - 1) / block, bh = (y1 - y0 + block - 1) / block;
    // Whole-number sums, block by block along each row (a picture's frame paints two bars, so this runs often).
    std::vector<uint32_t> sums(size_t(bw) * size_t(bh) * 4, 0), counts(size_t(bw) * size_t(bh), 0);
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = pixels + size_t(y) * size_t(stride);
        const size_t by = size_t((y - y0) / block) * size_t(bw);
        for (int bx = 0, x = x0; x < x1; ++bx) {
            uint32_t* sum = &sums[(by + size_t(bx)) * 4];
            const int end = std::min(x1, x + block);
            counts[by + size_t(bx)] += uint32_t(end - x);
            for (; x < end; ++x) {
                const unsigned char* p = row + x * 4;
                sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += p[3];
            }
        }
    }
    std::vector<float> means(sums.size());
    for (size_t b = 0; b < counts.size(); ++b)
        for (int c = 0; c < 4; ++c) means[b * 4 + size_t(c)] = float(sums[b * 4 + size_t(c)]) / float(counts[b]);
    // A three-block mean across, then down, edges held.
    std::vector<float> smooth(means.size());
    auto at = [&](const std::vector<float>& from, int bx, int by, int c) {
        bx = std::clamp(bx, 0, bw - 1), by = std::clamp(by, 0, bh - 1);
        return from[(size_t(by) * size_t(bw) + size_t(bx)) * 4 + size_t(c)];
    };
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
            for (int c = 0; c < 4; ++c)
                smooth[(size_t(by) * size_t(bw) + size_t(bx)) * 4 + size_t(c)] = (at(means, bx - 1, by, c) + at(means, bx, by, c) + at(means, bx + 1, by, c)) / 3;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
            for (int c = 0; c < 4; ++c)
                means[(size_t(by) * size_t(bw) + size_t(bx)) * 4 + size_t(c)] = (at(smooth, bx, by - 1, c) + at(smooth, bx, by, c) + at(smooth, bx, by + 1, c)) / 3;
    // Back over the pixels, between the blocks' centres: each column's two blocks and weight found once.
    struct Span {
        size_t first, second;
        float weight;
    };
    auto spans = [block](int from, int to, int count) {
        std::vector<Span> out;
        out.reserve(size_t(to - from));
        for (int i = from; i < to; ++i) {
            const double f = (i - from + 0.5) / block - 0.5;
            const int b = int(std::floor(f));
            out.push_back({size_t(std::clamp(b, 0, count - 1)), size_t(std::clamp(b + 1, 0, count - 1)), float(f - b)});
        }
        return out;
    };
    const auto across = spans(x0, x1, bw), down = spans(y0, y1, bh);
    // Down first, once a row for each block column, then across for each pixel: the same blend, a third of the work.
    std::vector<float> blended(size_t(bw) * 4);
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = pixels + size_t(y) * size_t(stride);
        const Span& v = down[size_t(y - y0)];
        const float* upper = &means[v.first * size_t(bw) * 4];
        const float* lower = &means[v.second * size_t(bw) * 4];
        for (size_t i = 0; i < blended.size(); ++i) blended[i] = upper[i] * (1 - v.weight) + lower[i] * v.weight;
        for (int x = x0; x < x1; ++x) {
            const Span& h = across[size_t(x - x0)];
            const float* left = &blended[h.first * 4];
            const float* right = &blended[h.second * 4];
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = static_cast<unsigned char>(std::clamp(left[c] * (1 - h.weight) + right[c] * h.weight + 0.5f, 0.f, 255.f));
        }
    }
    cairo_surface_mark_dirty(target);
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
            cairo_new_path(cr);
            cairoRoundedRect(cr, op.path->bounds(), op.path->cornerRadius());
            if (op.evenOddHole) cairoRoundedRect(cr, op.evenOddHole->bounds(), op.evenOddHole->cornerRadius());
            cairo_set_fill_rule(cr, op.evenOddHole ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            // Copy is bounded in cairo: inside the path the colour replaces what was drawn, outside nothing changes.
            if (op.blendMode == int64_t(UXBlendMode::Copy)) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            setCairoColor(cr, op.color, alpha);
            cairo_fill(cr);
        }
        break;
    case UXDrawOperation::Kind::DrawText:
        if (op.text && op.text->length() > 0) {
            if (placement == CairoTextPlacement::Natural) {
                paintNaturalText(cr, op, alpha);
                break;
            }
            auto attributes = op.text->attributesAtIndex(0);
            auto font = attributes.font ? attributes.font : UXAttributedString::defaultFont();
            selectCairoFont(cr, font);
            setCairoColor(cr, attributes.foregroundColor, alpha);
            paintFixedMetricsText(cr, op, font, attributes.paragraphStyle ? attributes.paragraphStyle->alignment : UXTextAlignment::Natural);
        }
        break;
    case UXDrawOperation::Kind::BlurBeneath:
        blurBeneath(cr, op.rect, op.lineWidth);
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
            // A template image drawn with a colour shows only its shape, in that colour.
            const bool tinted = op.color && op.image->renderingMode() == 2;
            // Destination-in keeps what lies beneath at the image's alpha, within the image's rectangle.
            const bool keeps = !tinted && op.blendMode == int64_t(UXBlendMode::DestinationIn);
            // An image whose own record blends (a flat-tinted one) combines only with what it draws itself, never
            // with what the record it is drawn in holds beneath it.
            const bool apart = !tinted && !keeps && recordBlends(op.image->operations());
            if (tinted || keeps || apart) {
                // A group is as large as the clip: held to the image's rectangle (a point more for a tinted shape's
                // smoothed edge) it is not a whole picture to clear for every tinted icon.
                const double margin = tinted ? 1 : 0;
                cairo_rectangle(cr, op.rect.x() - margin, op.rect.y() - margin, op.rect.width() + 2 * margin,
                                op.rect.height() + 2 * margin);
                cairo_clip(cr);
                cairo_push_group(cr);
            }
            cairo_save(cr);
            cairo_translate(cr, op.rect.x(), op.rect.y());
            GRSize size = op.image->size();
            if (size.width > 0 && size.height > 0) cairo_scale(cr, op.rect.width() / size.width, op.rect.height() / size.height);
            paintBitmap(cr, *op.image, alpha * op.alpha);
            paintRecord(cr, *op.image, alpha * op.alpha, placement);
            cairo_restore(cr);
            if (keeps) {
                cairo_pattern_t* image = cairo_pop_group(cr);
                cairo_rectangle(cr, op.rect.x(), op.rect.y(), op.rect.width(), op.rect.height());
                cairo_clip(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
                cairo_set_source(cr, image);
                cairo_paint(cr);
                cairo_pattern_destroy(image);
            }
            if (apart) {
                cairo_pop_group_to_source(cr);
                cairo_paint(cr);
            }
            if (tinted) {
                cairo_pattern_t* shape = cairo_pop_group(cr);
                setCairoColor(cr, op.color, 1);
                cairo_mask(cr, shape);
                cairo_pattern_destroy(shape);
            }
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
