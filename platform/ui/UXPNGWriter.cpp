#include "platform/ui/UXPNGWriter.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXCairoPainter.h"
#include "platform/ui/UXGradientLayer.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTextLayer.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewTree.h"

namespace {

using kq::detail::cairoRoundedRect;
using kq::detail::setCairoColor;

// Paints a record drawn now into a context of `size` (a record that blends
// combines only with what it draws itself, as a layer's does).
template <class Draw>
void paintDrawn(cairo_t* cr, GRSize size, double alpha, Draw&& draw)
{
    kq::detail::pushGraphicsContext(std::make_unique<UXGraphicsContext>(size, false, 1));
    draw(*UXGraphicsGetCurrentContext());
    const auto context = kq::detail::popGraphicsContext();
    if (!context || context->operations().empty()) return;
    const auto& operations = context->operations();
    const bool blends = kq::detail::recordBlends(operations);
    if (blends) cairo_push_group(cr);
    kq::detail::paintOperations(cr, operations, alpha);
    if (blends) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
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

void paintLayerBackground(cairo_t* cr, UXColorRef background, GRSize size, double radius, double alpha)
{
    if (!background || background->alpha() == 0) return;
    cairoRoundedRect(cr, {0, 0, size.width, size.height}, radius);
    setCairoColor(cr, background, alpha);
    cairo_fill(cr);
}

void paintBorder(cairo_t* cr, const UXLayer& layer, GRSize size, double radius, double alpha)
{
    const double width = layer.borderWidth();
    if (width <= 0 || size.width <= 0 || size.height <= 0) return;
    // The border lies inside the bounds.
    cairoRoundedRect(cr, {width / 2, width / 2, size.width - width, size.height - width}, std::max(0.0, radius - width / 2));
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

// A layer that is not a view's own, with what lies in it.
void paintLayer(cairo_t* cr, const UXLayer& layer, GRPoint superOrigin, double alpha)
{
    if (layer.isHidden() || layer._isViewLayer()) return;
    alpha *= layer.opacity();
    if (alpha < 0.01) return;
    const GRSize size = layer.bounds().size;
    cairo_save(cr);
    enterLayer(cr, layer, superOrigin);
    paintLayerBackground(cr, layer.backgroundColor(), size, layer.cornerRadius(), alpha);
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
        cairoRoundedRect(cr, {0, 0, size.width, size.height}, layer.cornerRadius());
        cairo_clip(cr);
    }
    paintSublayers(cr, layer, layer.bounds().origin, alpha);
    paintBorder(cr, layer, size, layer.cornerRadius(), alpha);
    cairo_restore(cr);
}

void paintSublayers(cairo_t* cr, const UXLayer& layer, GRPoint origin, double alpha)
{
    for (const auto& sublayer : layer.sublayers()) paintLayer(cr, *sublayer, origin, alpha);
}

void paintView(cairo_t* cr, UXView& view, GRPoint superOrigin, double alpha);

// A view, its kind's look, its subviews and what lies over them, in its own
// coordinates. `alpha` is what its superviews leave of it.
void paintViewContent(cairo_t* cr, UXView& view, double alpha)
{
    const GRSize size = view.bounds().size;
    const auto& layer = view._layerIfMade();
    const double radius = std::max(view.cornerRadius(), layer ? layer->cornerRadius() : 0.0);
    paintLayerBackground(cr, view.backgroundColor() ? view.backgroundColor() : layer ? layer->backgroundColor() : nullptr, size,
                         radius, alpha);
    if (layer && layer->contents()) paintImageFilling(cr, layer->contents(), size, alpha);
    if (auto contents = view.contents()) paintRecordOf(cr, *contents, alpha);
    paintDrawn(cr, size, alpha, [&](UXGraphicsContext& context) { view._drawAppearanceInContext(context); });
    if (layer) paintSublayers(cr, *layer, {0, 0}, alpha);

    cairo_save(cr);
    if (UXPictureClipsContent(view)) {
        cairoRoundedRect(cr, {0, 0, size.width, size.height}, radius);
        cairo_clip(cr);
    }
    const GRPoint origin = view.bounds().origin;
    for (const auto& sub : view.subviews())
        if (!view._drawsSubviewItself(*sub)) paintView(cr, *sub, origin, alpha);
    view._forEachDetachedSubviewForPicture([&](UXView& shown, GRPoint from) {
        UXTestDriver::display(shown);
        paintView(cr, shown, from, alpha);
    });
    cairo_restore(cr);

    paintDrawn(cr, size, alpha, [&](UXGraphicsContext& context) { view._drawOverSubviewsInContext(context); });
    if (auto controller = view._viewDelegate(); controller && controller->viewIfLoaded().get() == &view) {
        paintDrawn(cr, size, alpha, [&](UXGraphicsContext& context) { controller->_drawOverViewInContext(context); });
        controller->_forEachViewOverViewForPicture([&](UXView& shown, GRPoint from) {
            UXTestDriver::display(shown);
            paintView(cr, shown, from, alpha);
        });
    }
    if (layer) paintBorder(cr, *layer, size, radius, alpha);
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
    paintViewContent(cr, view, alpha);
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

UXImageRef UXViewPictureImage(UXView& view)
{
    UXTestDriver::display(view);
    const GRSize size = view.bounds().size;
    const int width = std::max(1, static_cast<int>(size.width)), height = std::max(1, static_cast<int>(size.height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    if (!view.isHidden()) paintViewContent(cr, view, view.alpha());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = uint32_t(width);
    bitmap->height = uint32_t(height);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    bitmap->pixels.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap->pixels.data() + size_t(y) * size_t(width) * 4, pixels + size_t(y) * size_t(stride), size_t(width) * 4);
    cairo_surface_destroy(surface);
    return UXImage::imageWithBitmap(bitmap, {}, {double(width), double(height)});
}

void UXReleasePictureCaches()
{
    cairo_debug_reset_static_data();
    FcFini();
}

bool UXWriteViewPNG(UXView& view, const std::string& path, std::string& error)
{
    const auto png = UXImagePNGRepresentation(UXViewPictureImage(view));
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
    tree << UXViewTreeText(view);
    tree.close();
    if (!tree || std::rename((treePath + ".partial").c_str(), treePath.c_str()) != 0) {
        std::remove((treePath + ".partial").c_str());
        error = "cannot write the picture's view tree " + treePath;
        return false;
    }
    return true;
}
