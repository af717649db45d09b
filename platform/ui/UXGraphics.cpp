/*
 * Records drawing instead of painting it: each call on a UXGraphicsContext appends a
 * UXDrawOperation stamped with the transform, clips and style it needs from the current state. A
 * stack of contexts, shared by the whole process, decides where UXGraphicsGetCurrentContext draws,
 * so begins and ends must pair up. A UXImage holds such a list of operations, or a bitmap, or
 * both, and the factories that vary an existing image work on a copy. The codecs go between PNG or
 * JPEG bytes and bitmaps of 32-bit cairo pixels. Lookup by name tries files, then glyphs, then the
 * toolkit's carried images, and ends in a logged placeholder.
 */
#include "platform/ui/UXGraphics.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"

#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQShared.h"
#include "platform/graphics/GRImage.h"
#include "platform/graphics/GRPNG.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXBackIndicator.h"
#include "platform/ui/UXCairoBitmap.h"
#include "platform/ui/UXCairoPainter.h"
#include "platform/ui/UXCairoShapes.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXGlyphs.h"

namespace kq::detail {
namespace {

// Main-thread only, like the toolkit's; the mutex just keeps a stray caller from corrupting it.
struct ContextStack {
    std::mutex mutex;
    // The innermost context is last. An entry may be null, which stands for a begin that could not
    // make a context and still awaits its end.
    std::vector<std::unique_ptr<UXGraphicsContext>> contexts;
};

ContextStack& contextStack()
{
    // Allocated once and not freed, so the pointer the reset hook captures stays valid for the
    // life of the process. The hook empties the stack but keeps the object.
    static ContextStack* stack = [] {
        auto* made = new ContextStack();
        addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->contexts.clear();
        });
        return made;
    }();
    return *stack;
}

}  // namespace
}  // namespace kq::detail

void UXBezierPath::fill() const
{
    // With no current context, or a null slot on top of the stack, the fill is dropped silently.
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) context->fillPath(*this);
}

// A null colour goes back to the default: the fills then record black with colorWasChosen false.
void UXGraphicsContext::setFillColor(UXColorRef color) { state_.fill = std::move(color); }

void UXGraphicsContext::setStrokeColor(UXColorRef color) { state_.stroke = std::move(color); }

void UXGraphicsContext::setLineWidth(GRFloat width) { state_.lineWidth = width; }

// Records the segment directly and leaves the path under construction alone. Of the stroke style
// only the width and colour are taken; dashes and cap belong to strokePath.
void UXGraphicsContext::strokeLineSegment(GRPoint from, GRPoint to)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::StrokeLine;
    op.transform = state_.transform;
    op.from = from;
    op.to = to;
    op.lineWidth = state_.lineWidth;
    // Keeps a black the caller chose apart from the black that merely fills in for no colour,
    // since op.color looks the same in both cases.
    op.colorWasChosen = state_.stroke != nullptr;
    op.color = state_.stroke ? state_.stroke : UXColor::blackColor();
    _record(std::move(op));
}

void UXGraphicsContext::drawLinearGradient(UXColorRef startColor, UXColorRef endColor, GRPoint start, GRPoint end)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::LinearGradient;
    op.transform = state_.transform;
    op.from = start;
    op.to = end;
    op.color = std::move(startColor);
    op.endColor = std::move(endColor);
    // Both colours come as arguments, not from the state, so they count as chosen.
    op.colorWasChosen = true;
    _record(std::move(op));
}

void UXGraphicsContext::translateBy(GRFloat dx, GRFloat dy)
{
    // The offset goes through the current matrix first, so it is measured in the units in force
    // now. After scaleBy(2, 2), translateBy(10, 5) adds 20 to tx and 10 to ty; in the other order
    // it would add 10 and 5.
    state_.transform.tx += state_.transform.a * dx + state_.transform.c * dy;
    state_.transform.ty += state_.transform.b * dx + state_.transform.d * dy;
}

void UXGraphicsContext::scaleBy(GRFloat sx, GRFloat sy)
{
    // Only the four matrix terms change. tx and ty stay, so the scaling is about the current
    // origin and not about the corner of the image.
    state_.transform.a *= sx;
    state_.transform.b *= sx;
    state_.transform.c *= sy;
    state_.transform.d *= sy;
}

// Saves the whole state, clips included. The path under construction and the recorded operations
// lie outside it, so a restore neither brings back a path nor removes drawing.
void UXGraphicsContext::saveGState() { saved_.push_back(state_); }

void UXGraphicsContext::restoreGState()
{
    // A restore without a matching save changes nothing.
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

void UXGraphicsContext::fillPathWithHoleEvenOdd(const UXBezierPath& path, const UXBezierPath& hole)
{
    fillPath(path);
    // fillPath records exactly one operation, so back() is the one just made. If it ever returned
    // early, this would alter an earlier operation or read an empty list; fillRect leans on the
    // same rule.
    operations_.back().evenOddHole = hole;
}

void UXGraphicsContext::fillRect(GRRect rect)
{
    fillPath(UXBezierPath::bezierPathWithRect(rect));
    // Copy replaces what lies beneath instead of blending with it, so filling with a clear colour
    // erases the rectangle.
    operations_.back().blendMode = int64_t(UXBlendMode::Copy);
}

void UXGraphicsContext::fillPath(const UXBezierPath& path)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::FillPath;
    op.transform = state_.transform;
    op.path = path;
    op.colorWasChosen = state_.fill != nullptr;
    op.color = state_.fill ? state_.fill : UXColor::blackColor();
    _record(std::move(op));
}

void UXGraphicsContext::drawText(UXAttributedStringRef text, GRRect rect)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::DrawText;
    op.transform = state_.transform;
    op.text = std::move(text);
    op.rect = rect;
    _record(std::move(op));
}

void UXGraphicsContext::drawImage(UXImageRef image, GRRect rect)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::DrawImage;
    op.transform = state_.transform;
    op.image = std::move(image);
    op.rect = rect;
    _record(std::move(op));
}

void UXGraphicsContext::drawImageBlendModeAlpha(UXImageRef image, GRRect rect, UXBlendMode blendMode, double alpha)
{
    // drawImage must go on recording without condition, because the next two lines patch the
    // operation it has just appended.
    drawImage(std::move(image), rect);
    operations_.back().blendMode = int64_t(blendMode);
    operations_.back().alpha = alpha;
}

void UXGraphicsContext::drawImageInTint(UXImageRef image, GRRect rect, UXColorRef tint)
{
    // Read before the image is moved away on the next line. Only a template image (mode 2) takes
    // the tint; for another mode, or a null image, the operation's colour stays unset.
    const bool tinted = image && image->renderingMode() == 2;
    drawImage(std::move(image), rect);
    if (tinted) operations_.back().color = std::move(tint);
}

void UXGraphicsContext::blurBeneath(GRRect rect, GRFloat radius)
{
    // An empty rectangle or a radius of zero or less records nothing.
    if (rect.width() <= 0 || rect.height() <= 0 || radius <= 0) return;
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::BlurBeneath;
    op.transform = state_.transform;
    op.rect = rect;
    // The operation has no field of its own for a radius here: for this kind, lineWidth carries
    // it.
    op.lineWidth = radius;
    _record(std::move(op));
}

// Every operation goes through here. It gets its own copy of the clip list as it stands now, so a
// later clip() or restoreGState() does not affect what is already recorded.
void UXGraphicsContext::_record(UXDrawOperation op)
{
    op.clips = state_.clips;
    operations_.push_back(std::move(op));
}

void UXGraphicsContext::setLineDash(GRFloat phase, std::vector<GRFloat> lengths)
{
    // A dash of no length or a negative one cannot be drawn: solid instead.
    const bool drawable = std::any_of(lengths.begin(), lengths.end(), [](GRFloat l) { return l > 0; }) &&
                          std::none_of(lengths.begin(), lengths.end(), [](GRFloat l) { return l < 0; });
    // Lengths {4, 0} pass, while {}, {0, 0} and {4, -1} all give a solid line. The phase is
    // cleared along with the lengths so no stale offset remains.
    state_.dashPhase = drawable ? phase : 0;
    state_.dashLengths = drawable ? std::move(lengths) : std::vector<GRFloat>{};
}

void UXGraphicsContext::strokePath()
{
    // Takes the path and leaves an empty one, so stroking consumes it: a fillCurrentPath()
    // straight after finds nothing to fill. To fill and stroke the same shape, build it twice.
    UXGraphicsPath path = std::exchange(path_, {});
    if (path.isEmpty()) return;
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::StrokeShape;
    op.transform = state_.transform;
    op.shape = std::move(path);
    op.lineWidth = state_.lineWidth;
    op.dashLengths = state_.dashLengths;
    op.dashPhase = state_.dashPhase;
    op.lineCap = state_.lineCap;
    // Blend mode and alpha of the state are taken here and in fillCurrentPath. fillPath, drawImage
    // and drawText do not read them and keep the operation's own defaults.
    op.blendMode = int64_t(state_.blendMode);
    op.alpha = state_.alpha;
    op.colorWasChosen = state_.stroke != nullptr;
    op.color = state_.stroke ? state_.stroke : UXColor::blackColor();
    _record(std::move(op));
}

void UXGraphicsContext::fillCurrentPath()
{
    // Consumes the path as strokePath does, even though the fill itself may be followed by more
    // drawing.
    UXGraphicsPath path = std::exchange(path_, {});
    if (path.isEmpty()) return;
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::FillShape;
    op.transform = state_.transform;
    op.shape = std::move(path);
    op.blendMode = int64_t(state_.blendMode);
    op.alpha = state_.alpha;
    op.colorWasChosen = state_.fill != nullptr;
    op.color = state_.fill ? state_.fill : UXColor::blackColor();
    _record(std::move(op));
}

void UXGraphicsContext::clip()
{
    // Clips accumulate, and restoreGState is what drops them again, by bringing back the saved
    // list. Each one keeps the transform of this moment, so a later translateBy or scaleBy does
    // not move it. The path is consumed.
    state_.clips.push_back({std::exchange(path_, {}), state_.transform});
}

UXImageRef UXVerticalGradientImage(GRSize size, UXColorRef top, UXColorRef bottom)
{
    // A local context that never enters the stack, so the caller's current context is undisturbed.
    UXGraphicsContext context(size, false, 1);
    context.drawLinearGradient(std::move(top), std::move(bottom), {0, 0}, {0, size.height});
    return UXImage::imageWithOperations(size, 1, false, context.operations());
}

UXImageRef UXImage::imageWithOperations(GRSize size, double scale, bool opaque, std::vector<UXDrawOperation> operations)
{
    auto image = std::shared_ptr<UXImage>(new UXImage());
    image->size_ = size;
    image->scale_ = scale;
    image->opaque_ = opaque;
    image->operations_ = std::move(operations);
    return image;
}

UXImageRef UXImage::imageWithBitmap(std::shared_ptr<const KQBitmap> bitmap, std::vector<UXDrawOperation> operations,
                                    GRSize size)
{
    auto image = std::shared_ptr<UXImage>(new UXImage());
    // The bitmap must not be null: it is read here before any check. A scale of zero or less
    // counts as 1, which also keeps the division below from dividing by zero.
    image->scale_ = bitmap->scale > 0 ? bitmap->scale : 1;
    // Without a usable size the points follow from the pixels: 87 pixels at scale 3 make 29
    // points. A given size wins, for callers whose point size did not divide evenly into pixels.
    image->size_ = size.width > 0 && size.height > 0 ? size
                                                    : GRSize{bitmap->width / image->scale_, bitmap->height / image->scale_};
    image->opaque_ = bitmap->opaque;
    image->operations_ = std::move(operations);
    // Moved last, because the lines above still read width, height and opacity through it.
    image->bitmap_ = std::move(bitmap);
    return image;
}

void UXGraphicsBeginImageContextWithOptions(GRSize size, bool opaque, double scale)
{
    // The finite test matters as well as the sign: infinity would pass a plain comparison with
    // zero.
    bool drawable = size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
    // Zero asks for the main screen's scale. It is looked up before the lock is taken, so the
    // stack's mutex is not held during that call.
    if (scale == 0) scale = UXScreen::mainScreen()->scale();
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    // A failed begin still takes a slot, so its end does not close an outer context.
    stack.contexts.push_back(drawable ? std::make_unique<UXGraphicsContext>(size, opaque, scale) : nullptr);
}

void kq::detail::pushGraphicsContext(std::unique_ptr<UXGraphicsContext> context)
{
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    stack.contexts.push_back(std::move(context));
}

std::unique_ptr<UXGraphicsContext> kq::detail::popGraphicsContext()
{
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    // A null result has two meanings: the stack was empty, or the slot popped was that of a failed
    // begin. Otherwise the caller now owns the context.
    if (stack.contexts.empty()) return nullptr;
    auto context = std::move(stack.contexts.back());
    stack.contexts.pop_back();
    return context;
}

UXGraphicsContext* UXGraphicsGetCurrentContext()
{
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    // The stack keeps ownership, and the lock ends with this call. The pointer is good only until
    // its context is popped, so do not hold it across an end.
    return stack.contexts.empty() ? nullptr : stack.contexts.back().get();
}

UXImageRef UXGraphicsGetImageFromCurrentImageContext()
{
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    if (!context) return nullptr;
    // The operations are passed by value, so the image is a snapshot: drawing on in the same
    // context does not change it.
    return UXImage::imageWithOperations(context->size(), context->scale(), context->isOpaque(), context->operations());
}

void UXGraphicsEndImageContext()
{
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    // An end without a begin does nothing.
    if (!stack.contexts.empty()) stack.contexts.pop_back();
}

namespace {
// A cursor over bytes owned by the caller, which must outlive the decode.
struct PNGReader {
    const std::vector<uint8_t>* data;
    size_t offset = 0;
};
cairo_status_t readPNG(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<PNGReader*>(closure);
    // All or nothing: a request running past the end fails without copying. A truncated PNG thus
    // becomes a cairo error and, in imageWithDataScale, a nullptr.
    if (r->offset + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data->data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

UXImageRef UXImage::imageWithDataScale(const std::vector<uint8_t>& data, double scale)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length test comes first so memcmp cannot read beyond a short buffer. Whatever is not PNG
    // goes to the JPEG reader, which makes its own check of the opening bytes.
    if (data.size() < 8 || std::memcmp(data.data(), signature, 8) != 0) return imageWithJPEGDataScale(data, scale);
    PNGReader reader{&data};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&readPNG, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo hands back a surface object even on failure, so this path has to release it too.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto bitmap = UXCairoSurfaceBitmap(surface, scale > 0 ? scale : 1);
    cairo_surface_destroy(surface);
    return imageWithBitmap(bitmap);
}

UXImageRef UXImage::imageWithJPEGDataScale(const std::vector<uint8_t>& data, double scale)
{
    // The graphics module's decoder, with its caps on the bytes and the pixel count: the one JPEG reader.
    static const uint8_t start[3] = {0xFF, 0xD8, 0xFF};
    if (data.size() < 3 || std::memcmp(data.data(), start, 3) != 0) return nullptr;
    const GRImageRef decoded = GRImageCreateWithData(data);
    if (!decoded) return nullptr;
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = uint32_t(decoded->width());
    bitmap->height = uint32_t(decoded->height());
    bitmap->scale = scale > 0 ? scale : 1;
    // The decoded pixels are three bytes each with no alpha, and every word written below has
    // alpha 0xff.
    bitmap->opaque = true;
    // Widened before multiplying, so the product is not computed in 32 bits.
    const size_t count = size_t(bitmap->width) * bitmap->height;
    bitmap->pixels.resize(count * 4);
    const uint8_t* rgb = decoded->pixels().data();
    for (size_t i = 0; i < count; ++i) {
        // Cairo's ARGB32 word, as the PNG path's pixels are laid out.
        const uint32_t px = 0xff000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
        // Copied bytewise because the pixel store is a byte vector. Red 0x10, green 0x20, blue
        // 0x30 make the word 0xff102030.
        std::memcpy(bitmap->pixels.data() + i * 4, &px, 4);
    }
    return imageWithBitmap(bitmap);
}

std::optional<std::vector<uint8_t>> UXImageJPEGRepresentation(const UXImageRef& image, double quality)
{
    const auto& bitmap = image ? image->bitmap() : nullptr;
    // An image made only of operations has no pixels to encode and gives nullopt, here and in the
    // PNG version.
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) return std::nullopt;
    const size_t count = size_t(bitmap->width) * bitmap->height;
    KQData rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        uint32_t px;
        // The shifts in the loop below are 16, 8 and 0, for red, green and blue. The
        // half-transparent word 0x80400000 is written as 0x40, 0, 0, its alpha simply dropped.
        std::memcpy(&px, bitmap->pixels.data() + i * 4, 4);
        // Premultiplied channels are the colour over black: a JPEG has no transparency.
        for (int c = 0; c < 3; ++c) rgb[i * 3 + size_t(c)] = uint8_t((px >> (16 - 8 * c)) & 0xff);
    }
    auto pixels = GRImage::createWithRGBPixels(bitmap->width, bitmap->height, std::move(rgb));
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    if (!pixels || !destination) return std::nullopt;
    GRImageDestinationOptions options;
    // Quality outside 0 to 1 is brought to the nearer end.
    options.lossyCompressionQuality = std::clamp(quality, 0.0, 1.0);
    destination->addImage(pixels, options);
    if (!destination->finalize()) return std::nullopt;
    return destination->data();
}

namespace {
cairo_status_t writePNG(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    // Cairo delivers the file in several pieces, so each is appended.
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::optional<std::vector<uint8_t>> UXImagePNGRepresentation(const UXImageRef& image)
{
    const auto& bitmap = image ? image->bitmap() : nullptr;
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) return std::nullopt;
    // RGB24 makes cairo ignore the top byte of each pixel and write a PNG without alpha.
    const cairo_format_t format = bitmap->opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    const int stride = cairo_format_stride_for_width(format, int(bitmap->width));
    // The bitmap's rows are packed at width * 4 bytes, while cairo dictates its own stride, so the
    // rows are copied one by one. The surface only borrows this buffer, which must live until the
    // surface is destroyed.
    std::vector<uint8_t> rows(size_t(stride) * bitmap->height);
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::memcpy(rows.data() + size_t(y) * stride, bitmap->pixels.data() + size_t(y) * bitmap->width * 4,
                    size_t(bitmap->width) * 4);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(rows.data(), format, int(bitmap->width), int(bitmap->height), stride);
    std::vector<uint8_t> out;
    const bool written = cairo_surface_write_to_png_stream(surface, &writePNG, &out) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) return std::nullopt;
    return out;
}

UXImageRef UXImage::imageWithImageScale(const UXImageRef& image, double scale)
{
    if (!image) return nullptr;
    auto copy = std::shared_ptr<UXImage>(new UXImage(*image));
    copy->scale_ = scale > 0 ? scale : 1;
    // Same pixels, new size in points: 120 pixels are 60 points at scale 2 and 40 at scale 3. An
    // image without a bitmap keeps its size.
    if (copy->bitmap_) copy->size_ = GRSize{copy->bitmap_->width / copy->scale_, copy->bitmap_->height / copy->scale_};
    return copy;
}

UXImageRef UXImage::imageScaledToSizeScale(const UXImageRef& image, GRSize size, double scale, double cornerFraction)
{
    if (!image) return nullptr;
    if (scale <= 0) scale = 1;
    const auto& source = image->bitmap();
    // Rounded to whole pixels, which may not match the size exactly: 10.3 points at scale 2 give
    // 21 pixels.
    const int width = int(std::lround(size.width * scale));
    const int height = int(std::lround(size.height * scale));
    // With no pixels to resample, or a target that rounds to none, the result carries the source's
    // operations under the new size and scale.
    if (!source || source->width == 0 || source->height == 0 || width <= 0 || height <= 0)
        return imageWithOperations(size, scale, image->isOpaque(), image->operations());

    const bool rounded = cornerFraction > 0;
    // Rounded corners leave transparent pixels, so even an opaque source then needs a target with
    // alpha.
    const bool opaque = source->opaque && !rounded;
    const cairo_format_t sourceFormat = source->opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    const int sourceStride = cairo_format_stride_for_width(sourceFormat, int(source->width));
    std::vector<uint8_t> sourceRows(size_t(sourceStride) * source->height);
    for (uint32_t y = 0; y < source->height; ++y)
        std::memcpy(sourceRows.data() + size_t(y) * sourceStride, source->pixels.data() + size_t(y) * source->width * 4,
                    size_t(source->width) * 4);
    cairo_surface_t* from = cairo_image_surface_create_for_data(sourceRows.data(), sourceFormat, int(source->width),
                                                                int(source->height), sourceStride);
    cairo_surface_t* to = cairo_image_surface_create(format, width, height);
    cairo_t* cr = cairo_create(to);
    if (rounded) {
        // The fraction is of the shorter side and stops at one half: a 180 pixel square gets a
        // radius of at most 90, a full circle.
        const double radius = std::min(width, height) * std::min(cornerFraction, 0.5);
        UXCairoAddRoundedRect(cr, 0, 0, width, height, radius);
        // The clip is set before cairo_scale, so the radius counts in target pixels. After the
        // scaling it would be stretched with the image.
        cairo_clip(cr);
    }
    cairo_scale(cr, double(width) / source->width, double(height) / source->height);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Beyond its edge the source repeats its border pixels. Without this, bilinear filtering would
    // mix in transparency and fade the outermost pixels.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto scaled = UXCairoSurfaceBitmap(to, scale);  // opaque when `format` is RGB24
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    // Passes the requested size on, so the 21 pixels above still report 10.3 points and not 10.5.
    return imageWithBitmap(scaled, {}, size);
}

std::optional<UXApplicationIconVariant> UXApplicationIconVariantSize(int64_t variant)
{
    // Ours: the settings-list sizes the icon daemon also draws, and the home-screen sizes.
    switch (variant) {
    // Points and scale: variant 47 is 58 pixels square and variant 16 is 180. Any number not
    // listed gives nullopt, which applicationIconImageForVariant turns into nullptr.
    case 47: return UXApplicationIconVariant{29, 2};
    case 48: return UXApplicationIconVariant{29, 3};
    case 15: return UXApplicationIconVariant{60, 2};
    case 16: return UXApplicationIconVariant{60, 3};
    default: return std::nullopt;
    }
}

UXImageRef UXImage::applicationIconImageForVariant(const UXImageRef& image, int64_t variant)
{
    auto size = UXApplicationIconVariantSize(variant);
    if (!image || !size) return nullptr;
    return imageScaledToSizeScale(image, {size->points, size->points}, size->scale, UXApplicationIconCornerFraction);
}

UXImageRef UXImage::imageFileNamedInBundleScale(const std::string& name, const std::shared_ptr<KQBundle>& bundle,
                                                double scale)
{
    // Scale 0 is the screen's, as the platform's lookups take it.
    if (scale <= 0) scale = UXScreen::mainScreen()->scale();
    auto path = KQBundle::pathForImageNamed(name, bundle ? bundle : KQBundle::mainBundle(), static_cast<int>(std::lround(scale)));
    if (!path) return nullptr;
    auto data = KQFileManager::defaultManager()->contentsAtPath(*path);
    // A file of another scale ("@2x" on a 3x screen) keeps its own size in points.
    if (const size_t at = path->rfind('@'); at != std::string::npos && at + 3 < path->size() && (*path)[at + 2] == 'x' &&
                                            (*path)[at + 1] >= '1' && (*path)[at + 1] <= '9')
        scale = (*path)[at + 1] - '0';
    return data ? imageWithDataScale(*data, scale) : nullptr;
}

namespace {

// The glyph a bundle's "Images.plist" names for one of its images (read once per bundle).
UXImageRef glyphNamedByBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle)
{
    struct Tables {
        // Guards the map for both lookup and insertion. It stays held while a plist is read, so
        // two callers do not read the same one twice.
        std::mutex mutex;
        std::map<std::string, KQDictionary> byBundle;
    };
    const auto tables = KQShared<Tables>::get([] { return std::make_shared<Tables>(); });
    // The given bundle goes first, then the main one, so an app's table also serves names asked
    // for through another bundle.
    for (const auto& where : {bundle, KQBundle::mainBundle()}) {
        if (!where) continue;
        std::string glyph;
        {
            std::lock_guard lock(tables->mutex);
            auto found = tables->byBundle.find(where->resourcePath());
            if (found == tables->byBundle.end()) {
                auto path = where->pathForResource("Images", "plist");
                auto table = path ? KQBundle::dictionaryWithContentsOfFile(*path) : std::nullopt;
                // A missing or unreadable plist is stored as an empty table, so it is not looked
                // for again. For the same reason a plist added later goes unnoticed while the
                // tables live.
                found = tables->byBundle.emplace(where->resourcePath(), table.value_or(KQDictionary{})).first;
            }
            // Copied out as a string so the lock can end before the glyph is looked up. An absent
            // name gives an empty string, and a glyph name outside the set moves on to the next
            // bundle.
            glyph = found->second.get(KQValue(name)).stringValue();
        }
        if (!glyph.empty())
            if (auto image = UXGlyphNamed(glyph)) return image;
    }
    return nullptr;
}

}  // namespace

UXImageRef UXImage::imageNamedInBundleScale(const std::string& name, const std::shared_ptr<KQBundle>& bundle,
                                            double scale)
{
    // The order is the precedence: a file in the bundle beats a table entry, and both beat a
    // toolkit glyph that happens to have the same name.
    if (auto file = imageFileNamedInBundleScale(name, bundle, scale)) return file;
    if (auto glyph = glyphNamedByBundle(name, bundle)) return glyph;
    if (auto glyph = UXGlyphNamed(name)) return glyph;
    // The images the toolkit carries under their file names.
    if (name == UXNavigationBarBackIndicatorImageName) return UXNavigationBarBackIndicatorImage();
    if (auto carried = _toolkitImageNamed(name)) return carried;
    // Once per name: a list that shows the same missing icon on every row says it once.
    struct Logged {
        std::mutex mutex;
        std::set<std::string> names;
    };
    const auto logged = KQShared<Logged>::get([] { return std::make_shared<Logged>(); });
    bool first = false;
    {
        std::lock_guard lock(logged->mutex);
        // insert reports whether the name was new, so exactly one caller sees true even when
        // several ask at once. The logging itself happens after the lock is released.
        first = logged->names.insert(name).second;
    }
    if (first) {
        const auto where = bundle ? bundle : KQBundle::mainBundle();
        KQLogError(KQLogCreate("ux", "images"), "No image named %{public}@ in %{public}@ or the toolkit's glyphs; a placeholder stands in",
                   name, where ? where->resourcePath() : std::string("no bundle"));
    }
    return placeholderImageNamed(name);
}

UXImageRef UXImage::placeholderImageNamed(const std::string& name, GRSize size)
{
    // A size with no area in either direction becomes 29 by 29, so the placeholder is always
    // visible.
    if (size.width <= 0 || size.height <= 0) size = {29, 29};
    // A box and its diagonals, the frame and the cross solid so a template of it still shows them.
    UXGraphicsContext context(size, false, 1);
    context.setFillColor(UXColor::colorWithWhiteAlpha(0.86, 0.6));
    context.fillPath(UXBezierPath::bezierPathWithRect({{0, 0}, size}));
    context.setStrokeColor(UXColor::colorWithWhiteAlpha(0.55, 1));
    context.setLineWidth(1);
    const double w = size.width, h = size.height;
    // The frame runs half a point inside the edge so its one-point line is not cut off: at width
    // 29 the right side is centred on 28.5 and covers 28 to 29.
    context.strokeLineSegment({0.5, 0.5}, {w - 0.5, 0.5});
    context.strokeLineSegment({w - 0.5, 0.5}, {w - 0.5, h - 0.5});
    context.strokeLineSegment({w - 0.5, h - 0.5}, {0.5, h - 0.5});
    context.strokeLineSegment({0.5, h - 0.5}, {0.5, 0.5});
    context.strokeLineSegment({0, 0}, {w, h});
    context.strokeLineSegment({w, 0}, {0, h});
    auto image = std::shared_ptr<UXImage>(new UXImage());
    image->size_ = size;
    image->scale_ = UXScreen::mainScreen()->scale();
    image->operations_ = context.operations();
    // Never left empty, so a placeholder made without a name can still be told from an ordinary
    // image.
    image->placeholderName_ = name.empty() ? std::string("?") : name;
    return image;
}

UXImageRef UXImage::imageWithRenderingMode(const UXImageRef& image, int64_t mode)
{
    if (!image) return nullptr;
    // Images are shared through pointers, so the mode is set on a copy and other holders keep
    // theirs. The bitmap is shared, not duplicated. Mode 2 is what drawImageInTint looks for.
    auto copy = std::shared_ptr<UXImage>(new UXImage(*image));
    copy->renderingMode_ = mode;
    return copy;
}

UXImageRef UXImage::imageFlippedForRightToLeftLayoutDirection(const UXImageRef& image)
{
    if (!image) return nullptr;
    auto copy = std::shared_ptr<UXImage>(new UXImage(*image));
    copy->flipsForRightToLeft_ = true;
    return copy;
}

UXImageRef UXImage::_toolkitImageNamed(const std::string& name)
{
    if (name != "UXButtonBarListIcon.png") return nullptr;
    // Three rows of a dot and a bar, 21 × 15 points at scale 2, opaque black where drawn (ARGB32).
    constexpr uint32_t scale = 2, width = 21 * scale, height = 15 * scale;
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = width, bitmap->height = height, bitmap->scale = scale;
    bitmap->pixels.assign(size_t(width) * height * 4, 0);
    // Takes corners in points, the far ones exclusive, and sets only the alpha byte, the fourth of
    // a little-endian word. The colour bytes stay zero, which is black.
    auto fill = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        for (uint32_t y = y0 * scale; y < y1 * scale; ++y)
            for (uint32_t x = x0 * scale; x < x1 * scale; ++x) bitmap->pixels[(size_t(y) * width + x) * 4 + 3] = 0xFF;
    };
    // Rows start every 6 points and are 3 high. The last spans points 12 to 15, pixels 24 to 30,
    // and so ends exactly at the bitmap's height; the bars end at its width of 21. Larger numbers
    // would write outside the pixels.
    for (uint32_t row = 0; row < 3; ++row) {
        fill(0, row * 6, 3, row * 6 + 3);
        fill(6, row * 6, 21, row * 6 + 3);
    }
    return imageWithBitmap(bitmap);
}
