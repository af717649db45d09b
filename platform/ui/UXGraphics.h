#pragma once

// Offscreen drawing as a model: a context records what is drawn into it and
// the image it gives keeps that record. No pixels are made here; a writer of
// image files turns a record into pixels where a file is asked for.
//
// Contexts form a stack on the main thread, as the toolkit's do:
//   UXGraphicsBeginImageContextWithOptions(size, opaque, 0);   // 0: screen scale
//   if (auto* context = UXGraphicsGetCurrentContext()) ...draw...
//   auto image = UXGraphicsGetImageFromCurrentImageContext();
//   UXGraphicsEndImageContext();

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphicsPath.h"

// A rectangle with rounded corners (radius 0: a plain rectangle).
class UXBezierPath {
public:
    static UXBezierPath bezierPathWithRect(GRRect rect) { return UXBezierPath(rect, 0); }
    static UXBezierPath bezierPathWithRoundedRectCornerRadius(GRRect rect, GRFloat radius)
    {
        return UXBezierPath(rect, radius);
    }

    GRRect bounds() const { return rect_; }
    GRFloat cornerRadius() const { return radius_; }
    // Fills with the current context's fill colour.
    void fill() const;

    friend bool operator==(const UXBezierPath&, const UXBezierPath&) = default;

private:
    UXBezierPath(GRRect rect, GRFloat radius) : rect_(rect), radius_(radius) {}
    GRRect rect_;
    GRFloat radius_;
};

struct KQBitmap;
class UXImage;
using UXImageRef = std::shared_ptr<const UXImage>;

// A clip in force: the path, in the transform it was set under.
struct UXDrawClip {
    UXGraphicsPath path;
    GRAffineTransform transform;
    friend bool operator==(const UXDrawClip&, const UXDrawClip&) = default;
};

// Line ends of a stroke (the platform's numbers).
enum class UXLineCap : int64_t { Butt = 0, Round = 1, Square = 2 };

struct UXDrawOperation {
    enum class Kind { FillPath, DrawText, DrawImage, StrokeLine, LinearGradient, StrokeShape, FillShape, BlurBeneath };
    Kind kind = Kind::FillPath;
    // The transform in force, so a record placed by translation keeps its place.
    GRAffineTransform transform;
    // FillPath: the shape and the fill colour in force (the context's default
    // colour when none was chosen; see `colorWasChosen`).
    std::optional<UXBezierPath> path;
    UXColorRef color;
    bool colorWasChosen = false;
    // FillPath by the even-odd rule: the second path, whose inside stays empty.
    std::optional<UXBezierPath> evenOddHole;
    // FillPath also combines by `blendMode` (Normal, or Copy for a rectangle fill).
    // DrawText and DrawImage: where, and what.
    GRRect rect;
    UXAttributedStringRef text;
    UXImageRef image;
    // DrawImage: how it combines with what is drawn (UXBlendMode) and its alpha;
    // `color`, when set, is the tint a template image is drawn in.
    int64_t blendMode = 0;
    double alpha = 1;
    // StrokeLine: from `from` to `to`, `lineWidth` wide, in `color` (the stroke colour in force).
    GRPoint from;
    GRPoint to;
    GRFloat lineWidth = 1;
    // LinearGradient: from `color` at `from` to `endColor` at `to`, two evenly
    // spaced stops, filling the whole context beyond both ends.
    UXColorRef endColor;
    // StrokeShape and FillShape: the path, in `color`; StrokeShape also in
    // `lineWidth`, `dashLengths` from `dashPhase` (none: solid) and `lineCap`.
    // Both combine by `blendMode` at `alpha`, as DrawImage does.
    UXGraphicsPath shape;
    std::vector<GRFloat> dashLengths;
    GRFloat dashPhase = 0;
    UXLineCap lineCap = UXLineCap::Butt;
    // BlurBeneath: what is drawn already under `rect` softened by a blur of `lineWidth` points (a bar's
    // backdrop), where the pixels are at hand (a picture); nothing elsewhere.
    // Every kind: what it is clipped to (all of them at once); none: the whole context.
    std::vector<UXDrawClip> clips;
};

// Blend modes of image drawing (the platform's numbers).
enum class UXBlendMode : int64_t { Normal = 0, Copy = 17, DestinationIn = 22 };

class UXGraphicsContext {
public:
    UXGraphicsContext(GRSize size, bool opaque, double scale) : size_(size), opaque_(opaque), scale_(scale) {}

    GRSize size() const { return size_; }
    bool isOpaque() const { return opaque_; }
    double scale() const { return scale_; }

    void setFillColor(UXColorRef color);
    // Black until chosen.
    void setStrokeColor(UXColorRef color);
    void setLineWidth(GRFloat width);
    void translateBy(GRFloat dx, GRFloat dy);
    void scaleBy(GRFloat sx, GRFloat sy);
    void saveGState();
    void restoreGState();

    void fillPath(const UXBezierPath& path);
    // Fills `path` with `hole` appended, by the even-odd rule: the area inside one and not the other.
    void fillPathWithHoleEvenOdd(const UXBezierPath& path, const UXBezierPath& hole);
    // Fills `rect` as the platform's rectangle fill does: the fill colour replaces what lies beneath (copy),
    // so the clear colour cuts a hole where a path fill would leave everything as it was.
    void fillRect(GRRect rect);
    void strokeLineSegment(GRPoint from, GRPoint to);
    void drawLinearGradient(UXColorRef startColor, UXColorRef endColor, GRPoint start, GRPoint end);
    void drawText(UXAttributedStringRef text, GRRect rect);
    void drawImage(UXImageRef image, GRRect rect);
    void drawImageBlendModeAlpha(UXImageRef image, GRRect rect, UXBlendMode blendMode, double alpha);
    // A template image (rendering mode 2) drawn as its shape in `tint`; any other image as it is.
    void drawImageInTint(UXImageRef image, GRRect rect, UXColorRef tint);
    // Blurs what lies under `rect` by `radius` points, as a backdrop does.
    void blurBeneath(GRRect rect, GRFloat radius);

    // Paths: the current path grows until it is stroked, filled or clipped to, which empties it.
    // The current path is not part of the saved state.
    void beginPath() { path_ = {}; }
    void addPath(const UXGraphicsPath& path) { path_.append(path); }
    const UXGraphicsPath& currentPath() const { return path_; }
    // The stroke of the current path, in the stroke colour, width, dash, cap,
    // blend mode and alpha in force. An empty path records nothing.
    void strokePath();
    // The inside of the current path (non-zero rule), in the fill colour, blend mode and alpha in force.
    void fillCurrentPath();
    // What is drawn later, until the state is restored, stays inside the current path too.
    void clip();
    void setLineDash(GRFloat phase, std::vector<GRFloat> lengths);
    void setLineCap(UXLineCap cap) { state_.lineCap = cap; }
    // The blend mode and alpha of later path strokes and fills.
    void setBlendMode(UXBlendMode mode) { state_.blendMode = mode; }
    void setAlpha(double alpha) { state_.alpha = alpha; }

    const std::vector<UXDrawOperation>& operations() const { return operations_; }

private:
    struct State {
        GRAffineTransform transform;
        UXColorRef fill;
        UXColorRef stroke;
        GRFloat lineWidth = 1;
        std::vector<GRFloat> dashLengths;
        GRFloat dashPhase = 0;
        UXLineCap lineCap = UXLineCap::Butt;
        UXBlendMode blendMode = UXBlendMode::Normal;
        double alpha = 1;
        std::vector<UXDrawClip> clips;
    };
    void _record(UXDrawOperation op);
    GRSize size_;
    bool opaque_;
    double scale_;
    State state_;
    UXGraphicsPath path_;
    std::vector<State> saved_;
    std::vector<UXDrawOperation> operations_;
};

class UXImage : public KQObject {
    KQ_CLASS(UXImage, KQObject)

public:
    static UXImageRef imageWithOperations(GRSize size, double scale, bool opaque,
                                          std::vector<UXDrawOperation> operations);
    // An image that also has pixels (UXTextCanvas.h, or read back from a bitmap store).
    // `size` in points; zero: the pixels over the bitmap's scale.
    static UXImageRef imageWithBitmap(std::shared_ptr<const KQBitmap> bitmap, std::vector<UXDrawOperation> operations = {},
                                      GRSize size = {});
    // A PNG or JPEG file's image at `scale` (its size in points is pixels / scale);
    // nullptr when the data is neither, or does not decode.
    static UXImageRef imageWithDataScale(const std::vector<uint8_t>& data, double scale);
    // A JPEG file's image (opaque), decoded by the graphics module; nullptr for other data.
    static UXImageRef imageWithJPEGDataScale(const std::vector<uint8_t>& data, double scale);
    // The same image at another scale (pixels and records kept).
    static UXImageRef imageWithImageScale(const UXImageRef& image, double scale);
    // The same image, drawn mirrored in right-to-left layouts.
    static UXImageRef imageFlippedForRightToLeftLayoutDirection(const UXImageRef& image);
    bool flipsForRightToLeftLayoutDirection() const { return flipsForRightToLeft_; }
    // The image redrawn at `size` points and `scale` (bilinear), its corners
    // rounded by `cornerFraction` of the shorter side (0: square). An image
    // without pixels keeps its records at the new size.
    static UXImageRef imageScaledToSizeScale(const UXImageRef& image, GRSize size, double scale,
                                             double cornerFraction = 0);
    // The app-icon rendering of an image in an icon variant (the shape and
    // size of a home-screen icon; 47: 29 points at 2x, 48: the same at 3x, ours
    // otherwise as UXApplicationIconVariantSize gives); nullptr for a variant
    // without a size.
    static UXImageRef applicationIconImageForVariant(const UXImageRef& image, int64_t variant);
    // An image the toolkit carries itself ("UXButtonBarListIcon.png": the bar button's list icon), with its
    // shape as pixels; nullptr for any other name.
    static UXImageRef _toolkitImageNamed(const std::string& name);
    // The pixels, when the image was made with them.
    const std::shared_ptr<const KQBitmap>& bitmap() const { return bitmap_; }
    // The one way a view's image is found by name, at `scale`: the PNG image
    // `name` of `bundle` (the main bundle when none, which is also tried after
    // another bundle), "<name>@<scale>x.png" first, then "<name>.png" (a name
    // with an extension is the file's own: "Backdrop@2x.jpg" is a JPEG at 2x); else the
    // toolkit's own glyph of that name (UXGlyphs.h). An image found in
    // neither is an error, logged once per name, and its placeholder (below)
    // is given in its place, so a view never shows nothing where an image
    // belongs. Names with ".." or a leading "/" are refused the same way.
    static UXImageRef imageNamedInBundleScale(const std::string& name, const std::shared_ptr<class KQBundle>& bundle,
                                              double scale);
    // The same, without the glyphs and the placeholder: none when the bundles hold no such file
    // (for a caller that draws its own picture when the bundle has none).
    static UXImageRef imageFileNamedInBundleScale(const std::string& name, const std::shared_ptr<class KQBundle>& bundle,
                                                  double scale);
    // What stands where an image named `name` was not found: a light grey box, crossed, `size` points
    // (29 x 29, a row's icon, when none is given). It is drawn as it is, and as a template the box's
    // frame and cross still show.
    static UXImageRef placeholderImageNamed(const std::string& name, GRSize size = {});
    // The name an image stands in for, when it is a placeholder.
    bool isPlaceholder() const { return !placeholderName_.empty(); }
    const std::string& placeholderName() const { return placeholderName_; }
    // 0 automatic, 1 drawn as is, 2 drawn as a template in the tint colour (data only).
    int64_t renderingMode() const { return renderingMode_; }
    static UXImageRef imageWithRenderingMode(const UXImageRef& image, int64_t mode);

    GRSize size() const { return size_; }
    double scale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    const std::vector<UXDrawOperation>& operations() const { return operations_; }

protected:
    UXImage() = default;

private:
    GRSize size_;
    double scale_ = 1;
    bool opaque_ = false;
    bool flipsForRightToLeft_ = false;
    int64_t renderingMode_ = 0;
    std::string placeholderName_;
    std::vector<UXDrawOperation> operations_;
    std::shared_ptr<const KQBitmap> bitmap_;
};

// A picture of `size` points: `top` at its top edge to `bottom` at its bottom
// edge, a linear gradient (a record; what a gradient fill draws through a clip).
UXImageRef UXVerticalGradientImage(GRSize size, UXColorRef top, UXColorRef bottom);

// The image's pixels as PNG data (cairo's encoder, the decoder's pair);
// none for an image without pixels.
std::optional<std::vector<uint8_t>> UXImagePNGRepresentation(const UXImageRef& image);
// The image's pixels as JPEG data at `quality` (0 to 1), over black where they are not opaque
// (the graphics module's encoder, the JPEG decoder's pair); none for an image without pixels.
std::optional<std::vector<uint8_t>> UXImageJPEGRepresentation(const UXImageRef& image, double quality);

struct UXApplicationIconVariant {
    GRFloat points;
    double scale;
};
// The size of an icon variant; nothing for a variant we do not draw.
std::optional<UXApplicationIconVariant> UXApplicationIconVariantSize(int64_t variant);
// Home-screen icons round their corners by this part of their side.
inline constexpr double UXApplicationIconCornerFraction = 0.225;

// A context of zero or negative width or height is not made: the current
// context is then none until the matching end.
void UXGraphicsBeginImageContextWithOptions(GRSize size, bool opaque, double scale);
// Not opaque, at scale 1.
inline void UXGraphicsBeginImageContext(GRSize size) { UXGraphicsBeginImageContextWithOptions(size, false, 1); }
UXGraphicsContext* UXGraphicsGetCurrentContext();
// nullptr when no context is open.
UXImageRef UXGraphicsGetImageFromCurrentImageContext();
// Closes the innermost context; safe when none is open.
void UXGraphicsEndImageContext();
