#include "platform/ui/UXPNGWriter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXCairoPainter.h"
#include "platform/ui/UXGradientLayer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLayoutCheck.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTextLayer.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewTree.h"

namespace {

using kq::detail::cairoRoundedRect;
using kq::detail::setCairoColor;

// The ink a picture's check reads (UXLayoutCheck.h, rule 5): for each label with text, image view and
// button title, the pixels of its rectangle just before it draws its own content (what lies behind
// it) and just after, kept until the picture is done. A pixel is its ink where what it drew and what
// the finished picture shows there both differ from what lay behind by the check's contrast. Only a
// picture written with its tree measures; the picture alone (benchmarks, the car screen) pays nothing.
struct InkPatch {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<uint32_t> behind, own;
    // Where the view draws while it is painted: the picture, or the group a blend is composed in
    // (its pixel is the picture's pixel moved by the group's offset).
    cairo_surface_t* drawnOn = nullptr;
    int drawnX = 0, drawnY = 0;
};

struct InkMeter {
    cairo_surface_t* surface = nullptr;
    std::map<const UXView*, InkPatch> patches;
    // The current page's view (layout check rule 11): all it and its content drew past its own background.
    const UXView* page = nullptr;
    InkPatch pagePatch;
    std::map<const UXView*, std::vector<std::string>> texts;
};

InkMeter* activeMeter = nullptr;  // the main thread's, while a picture with its tree is painted

// The rectangle in the surface's pixels that `rect` (in the current user space) covers within the clip.
bool devicePatch(cairo_t* cr, GRRect rect, InkPatch& patch)
{
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const double ux0 = std::max(rect.minX(), cx0), uy0 = std::max(rect.minY(), cy0);
    const double ux1 = std::min(rect.maxX(), cx1), uy1 = std::min(rect.maxY(), cy1);
    if (ux1 <= ux0 || uy1 <= uy0) return false;
    double xs[4] = {ux0, ux1, ux0, ux1}, ys[4] = {uy0, uy0, uy1, uy1};
    double x0 = 1e12, y0 = 1e12, x1 = -1e12, y1 = -1e12;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        x0 = std::min(x0, xs[i]), y0 = std::min(y0, ys[i]), x1 = std::max(x1, xs[i]), y1 = std::max(y1, ys[i]);
    }
    cairo_surface_t* surface = activeMeter->surface;
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    patch.x0 = std::clamp(int(std::floor(x0)), 0, w);
    patch.y0 = std::clamp(int(std::floor(y0)), 0, h);
    patch.width = std::clamp(int(std::ceil(x1)), 0, w) - patch.x0;
    patch.height = std::clamp(int(std::ceil(y1)), 0, h) - patch.y0;
    patch.drawnOn = surface;
    cairo_surface_t* group = cairo_get_group_target(cr);
    if (group && group != surface && cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE) {
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(group, &ox, &oy);
        const int gx = patch.x0 + int(std::lround(ox)), gy = patch.y0 + int(std::lround(oy));
        if (gx >= 0 && gy >= 0 && gx + patch.width <= cairo_image_surface_get_width(group) &&
            gy + patch.height <= cairo_image_surface_get_height(group)) {
            patch.drawnOn = group;
            patch.drawnX = gx - patch.x0;
            patch.drawnY = gy - patch.y0;
        }
    }
    return patch.width > 0 && patch.height > 0;
}

std::vector<uint32_t> pixelsOf(const InkPatch& patch, cairo_surface_t* surface, int dx = 0, int dy = 0)
{
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint32_t> out(size_t(patch.width) * size_t(patch.height));
    for (int y = 0; y < patch.height; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(patch.width),
                    data + size_t(patch.y0 + dy + y) * size_t(stride) + size_t(patch.x0 + dx) * 4, size_t(patch.width) * 4);
    return out;
}

// The patch in the finished picture.
std::vector<uint32_t> pixelsOf(const InkPatch& patch) { return pixelsOf(patch, activeMeter->surface); }

// The patch where the view is drawing now.
std::vector<uint32_t> drawnPixelsOf(const InkPatch& patch) { return pixelsOf(patch, patch.drawnOn, patch.drawnX, patch.drawnY); }

// A patch over `rect` (the current user space) holding what lies behind it now; empty outside the clip.
InkPatch patchBehind(cairo_t* cr, GRRect rect)
{
    InkPatch patch;
    if (!devicePatch(cr, rect, patch)) return InkPatch{};
    patch.behind = drawnPixelsOf(patch);
    return patch;
}

// Starts measuring `view` over `rect` (its own coordinates): what lies behind it now.
void beginInk(cairo_t* cr, const UXView& view, GRRect rect) { activeMeter->patches[&view] = patchBehind(cr, rect); }

// What `view` has drawn of its own since beginInk.
void endInk(const UXView& view)
{
    auto found = activeMeter->patches.find(&view);
    if (found != activeMeter->patches.end() && found->second.width > 0) found->second.own = drawnPixelsOf(found->second);
}

// Relative luminance of a premultiplied pixel seen over white (a picture's clear parts show white).
double luminance(uint32_t pixel)
{
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            table[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    const uint32_t a = pixel >> 24;
    auto channel = [&](int shift) {
        // Premultiplied over white: the colour's share plus white where it is clear.
        const uint32_t c = std::min<uint32_t>(255, ((pixel >> shift) & 0xFF) + (255 - a));
        return linear[c];
    };
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

// A pixel's channel (0 to 255) seen over white, as `luminance` sees it.
int overWhite(uint32_t pixel, int shift)
{
    return int(std::min<uint32_t>(255, ((pixel >> shift) & 0xFF) + (255 - (pixel >> 24))));
}

bool contrasts(uint32_t a, uint32_t b)
{
    if (a == b) return false;
    const double la = luminance(a), lb = luminance(b);
    if ((std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05) >= UXLayoutCheckInkContrast) return true;
    // A strong colour stands out by its hue where its lightness is close to what lies behind it (a lime
    // glyph on white): half a channel's range apart counts as ink too.
    for (int shift : {16, 8, 0})
        if (std::abs(overWhite(a, shift) - overWhite(b, shift)) >= UXLayoutCheckInkChannelDifference) return true;
    return false;
}

// The pixels of a patch where what was drawn and the finished picture both differ from what lay behind.
int inkOf(const InkPatch& patch)
{
    int count = 0;
    if (patch.width > 0 && patch.own.size() == patch.behind.size()) {
        const auto final = pixelsOf(patch);
        for (size_t i = 0; i < final.size(); ++i)
            if (contrasts(patch.own[i], patch.behind[i]) && contrasts(final[i], patch.behind[i])) ++count;
    }
    return count;
}

// Each measured view's ink in the finished picture, and what the current page drew.
UXPictureInk finishedInk(const InkMeter& meter)
{
    UXPictureInk ink;
    for (const auto& [view, patch] : meter.patches) ink.pixels[view] = inkOf(patch);
    ink.page = meter.page;
    ink.pageDrawn = inkOf(meter.pagePatch);
    ink.texts = meter.texts;
    return ink;
}

// Whether a picture measures the view's own ink: a label with text or an image view.
bool measuresOwnInk(const UXView& view)
{
    if (!activeMeter) return false;
    if (kq::as<const UXImageView>(&view)) return true;
    auto* label = kq::as<const UXLabel>(&view);
    return label && label->text() && label->text()->find_first_not_of(" \t\n") != std::string::npos;
}

// The label a button draws as its title, when it shows a title.
const UXView* drawnTitleOf(UXView& view)
{
    auto* button = activeMeter ? kq::as<UXButton>(&view) : nullptr;
    if (!button) return nullptr;
    const auto title = button->titleForState(button->state());
    if (!title || title->find_first_not_of(" \t\n") == std::string::npos) return nullptr;
    for (const auto& sub : view.subviews())
        if (kq::as<UXLabel>(sub.get()) && view._drawsSubviewItself(*sub)) return sub->isHidden() ? nullptr : sub.get();
    return nullptr;
}

// The image view a button draws its image for (one it has made), when it shows an image.
const UXView* drawnImageOf(UXView& view)
{
    auto* button = activeMeter ? kq::as<UXButton>(&view) : nullptr;
    if (!button || !button->currentImage()) return nullptr;
    for (const auto& sub : view.subviews())
        if (kq::as<UXImageView>(sub.get()) && view._drawsSubviewItself(*sub)) return sub->isHidden() ? nullptr : sub.get();
    return nullptr;
}

// Paints a record drawn now into a context of `size` (a record that blends
// combines only with what it draws itself, as a layer's does).
template <class Draw>
std::vector<UXDrawOperation> recorded(GRSize size, Draw&& draw)
{
    kq::detail::pushGraphicsContext(std::make_unique<UXGraphicsContext>(size, false, 1));
    draw(*UXGraphicsGetCurrentContext());
    const auto context = kq::detail::popGraphicsContext();
    return context ? context->operations() : std::vector<UXDrawOperation>{};
}

template <class Operations>
void paintOperationsOf(cairo_t* cr, const Operations& operations, double alpha)
{
    if (operations.empty()) return;
    const bool blends = kq::detail::recordBlends(operations);
    if (blends) cairo_push_group(cr);
    kq::detail::paintOperations(cr, operations, alpha);
    if (blends) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
}

template <class Draw>
void paintDrawn(cairo_t* cr, GRSize size, double alpha, Draw&& draw)
{
    paintOperationsOf(cr, recorded(size, std::forward<Draw>(draw)), alpha);
}

// The texts `view` draws itself among `operations` (but the one at `skipped`), for its tree's draws=: a
// label's text is its text= already.
void noteDrawnTexts(const UXView& view, const std::vector<UXDrawOperation>& operations, size_t skipped = SIZE_MAX)
{
    if (!activeMeter || kq::as<const UXLabel>(&view)) return;
    for (size_t i = 0; i < operations.size(); ++i)
        if (i != skipped && operations[i].kind == UXDrawOperation::Kind::DrawText && operations[i].text)
            activeMeter->texts[&view].push_back(operations[i].text->string());
}

// Paints what `draw` draws of `view`'s own, noting its texts.
template <class Draw>
void paintOwnDrawn(cairo_t* cr, const UXView& view, GRSize size, double alpha, Draw&& draw)
{
    const auto operations = recorded(size, std::forward<Draw>(draw));
    noteDrawnTexts(view, operations);
    paintOperationsOf(cr, operations, alpha);
}

void paintRecordOf(cairo_t* cr, const UXImage& record, double alpha)
{
    const bool blends = kq::detail::recordBlends(record.operations());
    if (blends) cairo_push_group(cr);
    kq::detail::paintRecord(cr, record, alpha);
    if (blends) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
}

// An image filling `size`: its pixels and its record.
void paintImageFilling(cairo_t* cr, const UXImageRef& image, GRSize size, double alpha)
{
    paintDrawn(cr, size, alpha, [&](UXGraphicsContext& context) { context.drawImage(image, {{0, 0}, size}); });
}

void addShapePath(cairo_t* cr, const UXShapePath& path)
{
    for (const auto& segment : path.segments()) {
        switch (segment.kind) {
        case UXShapePath::Segment::Kind::Move: cairo_move_to(cr, segment.point.x, segment.point.y); break;
        case UXShapePath::Segment::Kind::Line: cairo_line_to(cr, segment.point.x, segment.point.y); break;
        case UXShapePath::Segment::Kind::Arc:
            // The toolkit's clockwise runs with growing angles in its top-down coordinates, as cairo's does.
            if (segment.clockwise) cairo_arc(cr, segment.point.x, segment.point.y, segment.radius, segment.startAngle, segment.endAngle);
            else cairo_arc_negative(cr, segment.point.x, segment.point.y, segment.radius, segment.startAngle, segment.endAngle);
            break;
        case UXShapePath::Segment::Kind::Close: cairo_close_path(cr); break;
        }
    }
}

void paintGradient(cairo_t* cr, const UXGradientLayer& layer, GRSize size, double alpha)
{
    const auto& colors = layer.colors();
    if (colors.empty()) return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(layer.startPoint().x * size.width, layer.startPoint().y * size.height,
                                                           layer.endPoint().x * size.width, layer.endPoint().y * size.height);
    const auto& locations = layer.locations();
    for (size_t i = 0; i < colors.size(); ++i) {
        const double at = locations.size() == colors.size() ? locations[i]
                          : colors.size() == 1             ? 0
                                                           : double(i) / double(colors.size() - 1);
        const UXColorRef color = colors[i] ? colors[i] : UXColor::clearColor();
        cairo_pattern_add_color_stop_rgba(pattern, at, color->red(), color->green(), color->blue(), color->alpha() * alpha);
    }
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void paintTextLayer(cairo_t* cr, const UXTextLayer& layer, GRSize size, double alpha)
{
    if (layer.string().empty()) return;
    UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::systemFontOfSize(layer.fontSize()));
    attributes.foregroundColor = layer.foregroundColor() ? layer.foregroundColor() : UXColor::whiteColor();
    const std::string& mode = layer.alignmentMode();
    attributes.paragraphStyle = UXParagraphStyle{mode == "center" ? UXTextAlignment::Center
                                                 : mode == "right" ? UXTextAlignment::Right
                                                                   : UXTextAlignment::Left,
                                                 UXLineBreakMode::ByTruncatingTail};
    auto text = UXAttributedString::initWithString(layer.string(), attributes);
    // A text layer sets its text from the top.
    const double height = std::min(size.height, attributes.font->lineHeight());
    paintDrawn(cr, size, alpha, [&](UXGraphicsContext& context) { context.drawText(text, {0, 0, size.width, height}); });
}

// A layer's rounded corners: its radius, on the corners its mask names.
struct Corners {
    double radius = 0;
    uint64_t masked = UXRectCornerAllCorners;
};

void paintLayerBackground(cairo_t* cr, UXColorRef background, GRSize size, Corners corners, double alpha)
{
    if (!background || background->alpha() == 0) return;
    cairoRoundedRect(cr, {0, 0, size.width, size.height}, corners.radius, corners.masked);
    setCairoColor(cr, background, alpha);
    cairo_fill(cr);
}

void paintBorder(cairo_t* cr, const UXLayer& layer, GRSize size, Corners corners, double alpha)
{
    const double width = layer.borderWidth();
    if (width <= 0 || size.width <= 0 || size.height <= 0) return;
    // The border lies inside the bounds.
    cairoRoundedRect(cr, {width / 2, width / 2, size.width - width, size.height - width}, std::max(0.0, corners.radius - width / 2),
                     corners.masked);
    cairo_set_line_width(cr, width);
    setCairoColor(cr, layer.borderColor() ? layer.borderColor() : UXColor::blackColor(), alpha);
    cairo_stroke(cr);
}

// Moves the origin to a layer's top-left corner inside its superlayer.
void enterLayer(cairo_t* cr, const UXLayer& layer, GRPoint superOrigin)
{
    const GRRect bounds = layer.bounds();
    cairo_translate(cr, layer.position().x - superOrigin.x, layer.position().y - superOrigin.y);
    const auto& m = layer.transform().m;
    if (!layer.transform().isIdentity()) {
        // Row vectors: x' = x m11 + y m21 + m41, y' = x m12 + y m22 + m42 (depth is dropped).
        cairo_matrix_t affine;
        cairo_matrix_init(&affine, m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]);
        cairo_transform(cr, &affine);
    }
    cairo_translate(cr, -layer.anchorPoint().x * bounds.width(), -layer.anchorPoint().y * bounds.height());
}

void paintSublayers(cairo_t* cr, const UXLayer& layer, GRPoint origin, double alpha);

bool composesByXor(const UXLayer* layer)
{
    return layer && !layer->isHidden() && layer->compositingFilter() == std::optional<std::string>(UXCompositingFilterXor);
}

// Paints what `paint` draws as one group: by xor over the siblings drawn before it when `byXor`, else
// normally. A group of siblings is composed apart (`isolate`) when one of them combines by xor, so the cut
// shows the views beneath and not a hole in the picture.
template <class Paint>
void paintGrouped(cairo_t* cr, bool group, bool byXor, Paint&& paint)
{
    if (!group) return paint();
    cairo_push_group(cr);
    paint();
    cairo_pop_group_to_source(cr);
    if (byXor) cairo_set_operator(cr, CAIRO_OPERATOR_XOR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// A layer that is not a view's own, with what lies in it.
void paintLayer(cairo_t* cr, const UXLayer& layer, GRPoint superOrigin, double alpha)
{
    if (layer.isHidden() || layer._isViewLayer()) return;
    alpha *= layer.opacity();
    if (alpha < 0.01) return;
    const bool byXor = composesByXor(&layer);
    paintGrouped(cr, byXor, byXor, [&] {
        const GRSize size = layer.bounds().size;
        const Corners corners{layer.cornerRadius(), layer.maskedCorners()};
        cairo_save(cr);
        enterLayer(cr, layer, superOrigin);
        paintLayerBackground(cr, layer.backgroundColor(), size, corners, alpha);
        if (layer.contents()) paintImageFilling(cr, layer.contents(), size, alpha);
        if (auto label = layer._undrawnContentLabel())
            paintDrawn(cr, size, alpha, [&](UXGraphicsContext& context) { kq::detail::drawPlaceholderBox(context, {{0, 0}, size}, *label); });
        if (auto* gradient = kq::as<const UXGradientLayer>(&layer)) paintGradient(cr, *gradient, size, alpha);
        if (auto* text = kq::as<const UXTextLayer>(&layer)) paintTextLayer(cr, *text, size, alpha);
        if (auto* shape = kq::as<const UXShapeLayer>(&layer); shape && shape->path()) {
            cairo_new_path(cr);
            addShapePath(cr, *shape->path());
            if (shape->fillColor()) {
                setCairoColor(cr, shape->fillColor(), alpha);
                cairo_fill_preserve(cr);
            }
            if (shape->strokeColor()) {
                setCairoColor(cr, shape->strokeColor(), alpha);
                cairo_set_line_width(cr, 1);
                cairo_stroke_preserve(cr);
            }
            cairo_new_path(cr);
        }
        if (layer.masksToBounds()) {
            cairoRoundedRect(cr, {0, 0, size.width, size.height}, corners.radius, corners.masked);
            cairo_clip(cr);
        }
        paintSublayers(cr, layer, layer.bounds().origin, alpha);
        paintBorder(cr, layer, size, corners, alpha);
        cairo_restore(cr);
    });
}

void paintSublayers(cairo_t* cr, const UXLayer& layer, GRPoint origin, double alpha)
{
    const auto& sublayers = layer.sublayers();
    const bool isolate = std::any_of(sublayers.begin(), sublayers.end(), [](const auto& sub) { return composesByXor(sub.get()); });
    paintGrouped(cr, isolate, false, [&] {
        for (const auto& sublayer : sublayers) paintLayer(cr, *sublayer, origin, alpha);
    });
}

void paintView(cairo_t* cr, UXView& view, GRPoint superOrigin, double alpha);

// A view, its kind's look, its subviews and what lies over them, in its own
// coordinates. `alpha` is what its superviews leave of it.
void paintViewContent(cairo_t* cr, UXView& view, double alpha)
{
    const GRSize size = view.bounds().size;
    const auto& layer = view._layerIfMade();
    // The view's radius or its layer's, on the corners the layer's mask names.
    const Corners corners{std::max(view.cornerRadius(), layer ? layer->cornerRadius() : 0.0),
                          layer ? layer->maskedCorners() : uint64_t(UXRectCornerAllCorners)};
    paintLayerBackground(cr, view.backgroundColor() ? view.backgroundColor() : layer ? layer->backgroundColor() : nullptr, size,
                         corners, alpha);
    // The current page is measured past its own background: a page of one colour and nothing else draws nothing.
    const bool page = activeMeter && activeMeter->page == &view;
    if (page) activeMeter->pagePatch = patchBehind(cr, {{0, 0}, size});
    const bool measured = measuresOwnInk(view);
    if (measured) beginInk(cr, view, {{0, 0}, size});
    if (layer && layer->contents()) paintImageFilling(cr, layer->contents(), size, alpha);
    if (auto contents = view.contents()) {
        noteDrawnTexts(view, contents->operations());
        paintRecordOf(cr, *contents, alpha);
    }
    const UXView* title = drawnTitleOf(view);
    const UXView* image = drawnImageOf(view);
    if (title || image) {
        // A button's title and image are measured apart from the rest of its look (a filled background is no ink of
        // theirs): the title is its last text, the image the last image drawn before it.
        const auto operations = recorded(size, [&](UXGraphicsContext& context) { view._drawAppearanceInContext(context); });
        size_t text = operations.size();
        for (size_t i = operations.size(); title && i-- > 0;)
            if (operations[i].kind == UXDrawOperation::Kind::DrawText) {
                text = i;
                break;
            }
        size_t picture = text;
        for (size_t i = text; image && i-- > 0;)
            if (operations[i].kind == UXDrawOperation::Kind::DrawImage) {
                picture = i;
                break;
            }
        // The title is its label's text.
        noteDrawnTexts(view, operations, title ? text : SIZE_MAX);
        auto paintRange = [&](size_t from, size_t to) {
            paintOperationsOf(cr, std::vector<UXDrawOperation>(operations.begin() + std::ptrdiff_t(from), operations.begin() + std::ptrdiff_t(to)),
                              alpha);
        };
        paintRange(0, picture);
        if (picture < text) {
            beginInk(cr, *image, image->frame());
            paintRange(picture, picture + 1);
            endInk(*image);
            paintRange(picture + 1, text);
        }
        if (title) {
            beginInk(cr, *title, static_cast<UXButton&>(view)._titleRectForPicture());
            paintRange(text, operations.size());
            endInk(*title);
        }
    } else {
        paintOwnDrawn(cr, view, size, alpha, [&](UXGraphicsContext& context) { view._drawAppearanceInContext(context); });
    }
    if (measured) endInk(view);
    if (layer) paintSublayers(cr, *layer, {0, 0}, alpha);

    cairo_save(cr);
    if (UXPictureClipsContent(view)) {
        cairoRoundedRect(cr, {0, 0, size.width, size.height}, corners.radius, corners.masked);
        cairo_clip(cr);
    }
    const GRPoint origin = view.bounds().origin;
    const auto& subviews = view.subviews();
    const bool isolate =
        std::any_of(subviews.begin(), subviews.end(), [](const auto& sub) { return composesByXor(sub->_layerIfMade().get()); });
    paintGrouped(cr, isolate, false, [&] {
        for (const auto& sub : subviews)
            if (!view._drawsSubviewItself(*sub)) paintView(cr, *sub, origin, alpha);
    });
    view._forEachDetachedSubviewForPicture([&](UXView& shown, GRPoint from) {
        UXTestDriver::display(shown);
        paintView(cr, shown, from, alpha);
    });
    cairo_restore(cr);

    paintOwnDrawn(cr, view, size, alpha, [&](UXGraphicsContext& context) { view._drawOverSubviewsInContext(context); });
    if (auto controller = view._viewDelegate(); controller && controller->viewIfLoaded().get() == &view) {
        paintOwnDrawn(cr, view, size, alpha, [&](UXGraphicsContext& context) { controller->_drawOverViewInContext(context); });
        controller->_forEachViewOverViewForPicture([&](UXView& shown, GRPoint from) {
            UXTestDriver::display(shown);
            paintView(cr, shown, from, alpha);
        });
    }
    if (layer) paintBorder(cr, *layer, size, corners, alpha);
    if (page && activeMeter->pagePatch.width > 0) activeMeter->pagePatch.own = drawnPixelsOf(activeMeter->pagePatch);
}

// A subview placed by its centre, bounds and transform in its superview,
// whose own coordinates start at `superOrigin` (its bounds' origin).
void paintView(cairo_t* cr, UXView& view, GRPoint superOrigin, double alpha)
{
    if (view.isHidden()) return;
    const auto& layer = view._layerIfMade();
    if (layer && layer->isHidden()) return;
    alpha *= view.alpha() * (layer ? layer->opacity() : 1.0);
    if (alpha < 0.01) return;
    cairo_save(cr);
    cairo_translate(cr, view.center().x - superOrigin.x, view.center().y - superOrigin.y);
    if (const GRAffineTransform t = view.transform(); !t.isIdentity()) {
        cairo_matrix_t affine;
        cairo_matrix_init(&affine, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(cr, &affine);
    }
    cairo_translate(cr, -view.bounds().width() / 2, -view.bounds().height() / 2);
    const bool byXor = composesByXor(layer.get());
    paintGrouped(cr, byXor, byXor, [&] { paintViewContent(cr, view, alpha); });
    cairo_restore(cr);
}

}  // namespace

bool UXPictureClipsContent(const UXView& view)
{
    if (view.clipsToBounds()) return true;
    if (const auto& layer = view._layerIfMade(); layer && layer->masksToBounds()) return true;
    // Scroll views show their content only inside their bounds.
    return kq::as<const UXScrollView>(&view) && view.bounds().width() > 0 && view.bounds().height() > 0;
}

namespace {

// The picture's pixels; `finished` runs while the surface still holds them.
template <class Finished>
UXImageRef paintPicture(UXView& view, Finished&& finished)
{
    UXTestDriver::display(view);
    const GRSize size = view.bounds().size;
    const int width = std::max(1, static_cast<int>(size.width)), height = std::max(1, static_cast<int>(size.height));
    // Painted straight into the picture's own pixels (four bytes a pixel is the surface's row length), cleared once.
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = uint32_t(width);
    bitmap->height = uint32_t(height);
    bitmap->pixels.resize(size_t(width) * size_t(height) * 4);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(bitmap->pixels.data(), CAIRO_FORMAT_ARGB32, width, height,
                                                                   width * 4);
    if (activeMeter) activeMeter->surface = surface;
    cairo_t* cr = cairo_create(surface);
    if (!view.isHidden()) paintViewContent(cr, view, view.alpha());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    finished();
    cairo_surface_destroy(surface);
    return UXImage::imageWithBitmap(bitmap, {}, {double(width), double(height)});
}

}  // namespace

UXImageRef UXViewPictureImage(UXView& view)
{
    return paintPicture(view, [] {});
}

void UXReleasePictureCaches()
{
    cairo_debug_reset_static_data();
    FcFini();
}

bool UXWriteViewPNG(UXView& view, const std::string& path, std::string& error)
{
    InkMeter meter;
    meter.page = UXViewTreeCurrentPageView(view);
    activeMeter = &meter;
    UXPictureInk ink;
    const auto png = UXImagePNGRepresentation(paintPicture(view, [&] { ink = finishedInk(meter); }));
    activeMeter = nullptr;
    UXReleasePictureCaches();
    std::string temporary = path + ".partial";
    bool written = false;
    if (png) {
        if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
            written = std::fwrite(png->data(), 1, png->size(), file) == png->size();
            written = std::fclose(file) == 0 && written;
        }
    }
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write the picture " + path;
        return false;
    }
    // The tree the picture shows goes beside it, so a check reads its layout without the pixels.
    const std::string treePath = UXViewTreePathForPicture(path);
    std::ofstream tree(treePath + ".partial", std::ios::binary | std::ios::trunc);
    tree << UXViewTreeText(view, &ink);
    tree.close();
    if (!tree || std::rename((treePath + ".partial").c_str(), treePath.c_str()) != 0) {
        std::remove((treePath + ".partial").c_str());
        error = "cannot write the picture's view tree " + treePath;
        return false;
    }
    return true;
}
