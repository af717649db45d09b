/*
 * Finds images by name for the main screen and the car screen, resolves names to png paths, and
 * redraws images at other sizes. Main-screen lookups go straight to the bundle at the screen's own
 * scale. Car lookups first ask whether a file exists, then try a glyph drawn in code, and end in
 * the same bundle lookup. The Recents glyphs sit in a map shared by the process behind a mutex,
 * while the resizing functions open, read and close a graphics context of their own.
 */
#include "phone/shared/UXImage+CallwrightAdditions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

namespace UXImageCallwrightAdditions {

UXImageRef phImageNamed(const std::string& name) {
    return _phImageNamedInBundleCompatibleWithScale(name, nullptr, UXScreen::mainScreen()->scale());
}

UXImageRef _phImageNamedInBundleCompatibleWithScale(const std::string& name, const std::shared_ptr<KQBundle>& bundle,
                                                    double scale) {
    // Callers may pass no bundle; the main bundle is filled in here, so phImageNamed and
    // phDashloImageNamed need not name it.
    return UXImage::imageNamedInBundleScale(name, bundle ? bundle : KQBundle::mainBundle(), scale);
}

UXImageRef phDashloImageNamed(const std::string& name) { return phDashloImageNamedInBundle(name, nullptr); }

namespace {

// The car screen's own glyphs, white, for the names no image file of the bundle answers: the
// voicemail player's play, pause and fifteen seconds back, the keypad's delete key, the lists'
// chevron and the unread dot (the handsets ship as files). None for another name.
UXImageRef builtInDashloGlyph(const std::string& name) {
    // Makes one white operation from a path. The width defaults to 0 because the fills have no use
    // for it; a stroke has to pass its own.
    auto shape = [](UXDrawOperation::Kind kind, UXGraphicsPath path, double width = 0) {
        UXDrawOperation op;
        op.kind = kind;
        op.shape = std::move(path);
        op.color = UXColor::whiteColor();
        op.colorWasChosen = true;
        op.lineWidth = width;
        op.lineCap = UXLineCap::Round;
        return op;
    };
    // Sizes are in points at the car's scale of 2, so a 40 by 40 glyph covers 80 by 80 pixels.
    auto image = [](GRSize size, std::vector<UXDrawOperation> ops) {
        return UXImage::imageWithOperations(size, PHDashloScreenScale, false, std::move(ops));
    };
    // A polyline through `points`, closed or not.
    auto line = [](std::initializer_list<GRPoint> points, bool closed) {
        UXGraphicsPath path;
        bool first = true;
        for (const GRPoint& p : points) {
            if (first) path.moveToPoint(p);
            else path.addLineToPoint(p);
            first = false;
        }
        if (closed) path.closePath();
        return path;
    };
    // An arc of a circle as a polyline, from `from` to `to` radians, clockwise on screen.
    auto arc = [](GRPoint centre, double radius, double from, double to) {
        UXGraphicsPath path;
        const int steps = 24;
        // The bound is inclusive: 24 segments need 25 points, and i == 24 lands exactly on `to`.
        // With `<` the arc would stop one segment short.
        for (int i = 0; i <= steps; ++i) {
            const double a = from + (to - from) * i / steps;
            const GRPoint p{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
            if (i == 0) path.moveToPoint(p);
            else path.addLineToPoint(p);
        }
        return path;
    };
    using K = UXDrawOperation::Kind;
    // The voicemail player's glyphs are 40 points square, inside their 43.5-point buttons.
    if (name == "dashlo_voicemail_play") return image({40, 40}, {shape(K::FillShape, line({{12, 7}, {34, 20}, {12, 33}}, true))});
    if (name == "dashlo_voicemail_pause") {
        UXGraphicsPath bars;
        // The bars span x 10 to 17 and 23 to 30, which puts the pair evenly about the middle of
        // the 40-point square, at 20.
        bars.addRect({10, 7, 7, 26});
        bars.addRect({23, 7, 7, 26});
        return image({40, 40}, {shape(K::FillShape, bars)});
    }
    if (name == "dashlo_voicemail_15back") {
        // The digits are built by hand because `shape` takes only paths. Their colour goes into
        // the text attributes rather than the operation, and the rect's middle, (20, 21), is the
        // centre of the arc.
        UXDrawOperation digits;
        digits.kind = K::DrawText;
        UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(12, UXFontWeight::Semibold));
        attributes.foregroundColor = UXColor::whiteColor();
        attributes.paragraphStyle = UXParagraphStyle{UXTextAlignment::Center};
        digits.text = UXAttributedString::initWithString("15", attributes);
        digits.rect = {8, 13, 24, 16};
        // From -0.6 pi to 1.4 pi is a whole turn, 15 degrees a segment. It starts near (15.4,
        // 6.7), beside the tip of the filled triangle at (16, 6), so the ring reads as an arrow.
        return image({40, 40}, {shape(K::StrokeShape, arc({20, 21}, 15, -M_PI * 0.6, M_PI * 1.4), 2.5),
                                shape(K::FillShape, line({{8, 2}, {16, 6}, {8, 11}}, true)), digits});
    }
    if (name == "dashlo_delete_button" || name == "dashlo_delete_button_selected") {
        const bool selected = name == "dashlo_delete_button_selected";
        // One outline serves both names. It runs from x 1 to 27 and y 2 to 20 in a 28 by 22 image,
        // which leaves at least a point of margin for half the stroke's width of 2.
        auto key = shape(selected ? K::FillShape : K::StrokeShape, line({{1, 11}, {9, 2}, {27, 2}, {27, 20}, {9, 20}}, true), 2);
        return image({28, 22}, {key, shape(K::StrokeShape, line({{13, 7}, {21, 15}}, false), 2), shape(K::StrokeShape, line({{21, 7}, {13, 15}}, false), 2)});
    }
    if (name == "dashlo-forward-chevron") return image({9, 15}, {shape(K::StrokeShape, line({{1.5, 1.5}, {7.5, 7.5}, {1.5, 13.5}}, false), 2)});
    if (name == "dashlo_voicemail_unread_indicator") {
        UXGraphicsPath dot;
        // A corner radius of 5 on a 10-point square makes a circle, and ~0u sets every corner bit
        // so that no corner stays square.
        dot.addRoundedRectByRoundingCornersCornerRadii({0, 0, 10, 10}, ~0u, {5, 5});
        return image({10, 10}, {shape(K::FillShape, dot)});
    }
    // None sends the caller on to the ordinary bundle lookup.
    return nullptr;
}

}  // namespace

// A name that the path lookup refuses, such as one with a slash, counts as having no file; it
// matches no glyph either and so ends in the bundle lookup.
UXImageRef phDashloImageNamedInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle) {
    // An image file of the bundle wins; without one the car's own glyph, where it draws one.
    if (!phPathForImageNamedInBundle(name, bundle))
        if (auto glyph = builtInDashloGlyph(name)) return glyph;
    return _phImageNamedInBundleCompatibleWithScale(name, bundle, PHDashloScreenScale);
}

std::optional<std::string> phPathForImageNamed(const std::string& name) {
    return phPathForImageNamedInBundle(name, KQBundle::mainBundle());
}

std::optional<std::string> phPathForImageNamedInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
    auto where = bundle ? bundle : KQBundle::mainBundle();
    if (!where) return std::nullopt;
    double scale = UXScreen::mainScreen()->scale();
    if (scale > 1) {
        // The scale is cut to a whole number, so a scale of 2 gives "@2x" and "Glyph" is tried as
        // "Glyph@2x".
        std::string suffix = KQFormat("@%dx", static_cast<int>(scale));
        // The length test must come first: for a name shorter than the suffix the subtraction
        // would wrap round and compare would throw std::out_of_range.
        bool hasSuffix = name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!hasSuffix)
            if (auto path = where->pathForResource(name + suffix, "png")) return path;
    }
    // Reached on a screen of scale 1, when the suffixed file is absent, and for a name that
    // already carries the suffix.
    return where->pathForResource(name, "png");
}

}  // namespace UXImageCallwrightAdditions

namespace UXImageRingset {

namespace {
UXImageRef glyph(const char* name) {
    struct Cache {
        std::mutex mutex;
        std::map<std::string, UXImageRef> images;
    };
    auto cache = KQShared<Cache>::get([] { return std::make_shared<Cache>(); });
    // The lock is held through the lookup as well as the map access, so two threads asking for the
    // same new glyph cannot both make it.
    std::lock_guard lock(cache->mutex);
    auto found = cache->images.find(name);
    if (found != cache->images.end()) return found->second;
    auto image = UXImage::imageWithRenderingMode(UXImageCallwrightAdditions::phImageNamed(name), 2);
    // Whatever the first lookup gave is kept, and later calls return it without asking the bundle
    // again.
    cache->images[name] = image;
    return image;
}
}  // namespace

UXImageRef recentsOutgoingAudioCallGlyphImage() { return glyph("RecentOutgoingCall"); }
UXImageRef recentsOutgoingVideoCallGlyphImage() { return glyph("recentOcutelOutgoing"); }
UXImageRef recentsTTYDirectGlyphImage() { return glyph("recents-tty-direct"); }
UXImageRef recentsTTYRelayGlyphImage() { return glyph("recents-tty-relay"); }

// The image is stretched to fill `size` and its proportions are not kept: 100 by 60 drawn into 30
// by 30 comes out squeezed sideways.
UXImageRef shrinkToSize(const UXImageRef& image, GRSize size) {
    UXGraphicsBeginImageContext(size);
    if (auto* context = UXGraphicsGetCurrentContext()) context->drawImage(image, {0, 0, size.width, size.height});
    // The result has to be read before the context is ended, and the end call must pair with the
    // begin above.
    auto shrunk = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return shrunk;
}

UXImageRef centerSquareImage(const UXImageRef& image) {
    if (!image) return nullptr;
    float width = static_cast<float>(image->size().width), height = static_cast<float>(image->size().height);
    float side = std::min(width, height);
    // Centred on whichever side is longer, so a tall image keeps its middle rows.
    float x = width > height ? (width - side) * 0.5f : 0;
    float y = height > width ? (height - side) * 0.5f : 0;
    UXGraphicsBeginImageContext({side, side});
    // The whole image is drawn, shifted so that the context's edges do the cropping. For 60 by 100
    // the side is 60 and y is 20, so drawing at (0, -20) keeps rows 20 to 80.
    if (auto* context = UXGraphicsGetCurrentContext()) context->drawImage(image, {-x, -y, width, height});
    auto square = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return square;
}

}  // namespace UXImageRingset
