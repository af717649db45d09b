/*
 * Draws workout glyphs from figures stored as unit-square coordinates and caches the images by
 * activity type and style. On a miss, the figure for the type is scaled to the glyph's side and
 * drawn as strokes, then discs, then rings; the context's operations become the image. One mutex
 * covers both lookup and drawing. Entries are not dropped, so an image keeps the screen scale that
 * was current when it was first asked for.
 */
#include "platform/kits/fitnessinterface/KVUIStaticWorkoutIcons.h"

#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXScreen.h"

namespace {

// The glyphs' figures in a unit square: strokes (polylines), heads (discs) and wheels (rings).
struct Figure {
    // Each inner list is one polyline, joined in order from its first point.
    std::vector<std::vector<GRPoint>> strokes;
    // Centre and radius, both as fractions of the side.
    std::vector<std::pair<GRPoint, double>> discs;
    // Laid out like the discs but stroked, so half the line lies outside the radius: 0.17 with a
    // line of 0.07 reaches 0.205.
    std::vector<std::pair<GRPoint, double>> rings;
};

// Coordinates grow downwards, with heads near 0.14 and feet near 0.92. The braces fill strokes,
// discs and rings in that order, so an empty last pair means no rings.
Figure figureFor(int64_t activityType)
{
    switch (activityType) {
        case XJWorkoutActivityTypeRunning:
            return {{{{0.53, 0.3}, {0.44, 0.56}},
                     {{0.28, 0.4}, {0.5, 0.33}, {0.72, 0.46}},
                     {{0.44, 0.56}, {0.63, 0.72}, {0.57, 0.93}},
                     {{0.44, 0.56}, {0.31, 0.76}, {0.13, 0.8}}},
                    {{{0.6, 0.14}, 0.1}},
                    {}};
        case XJWorkoutActivityTypeWalking:
        case XJWorkoutActivityTypeHiking: {
            Figure walker{{{{0.52, 0.28}, {0.5, 0.56}},
                           {{0.51, 0.34}, {0.36, 0.52}},
                           {{0.51, 0.34}, {0.66, 0.5}},
                           {{0.5, 0.56}, {0.63, 0.92}},
                           {{0.5, 0.56}, {0.37, 0.92}}},
                          {{{0.54, 0.13}, 0.1}},
                          {}};
            // Hiking is the walker plus one line, so a change to the walker's points alters both
            // glyphs.
            if (activityType == XJWorkoutActivityTypeHiking) walker.strokes.push_back({{0.74, 0.44}, {0.8, 0.94}});
            return walker;
        }
        case XJWorkoutActivityTypeCycling:
            // The first polyline ends at (0.22, 0.74) and (0.78, 0.74), which are also the ring
            // centres; move them together.
            return {{{{0.22, 0.74}, {0.42, 0.46}, {0.64, 0.46}, {0.78, 0.74}},
                     {{0.42, 0.46}, {0.5, 0.74}, {0.64, 0.46}},
                     {{0.6, 0.34}, {0.7, 0.3}}},
                    {{{0.56, 0.18}, 0.09}},
                    {{{0.22, 0.74}, 0.17}, {{0.78, 0.74}, 0.17}}};
        case XJWorkoutActivityTypeSwimming:
            return {{{{0.18, 0.5}, {0.66, 0.4}},
                     {{0.3, 0.47}, {0.46, 0.3}},
                     {{0.08, 0.72}, {0.26, 0.64}, {0.44, 0.72}, {0.62, 0.64}, {0.8, 0.72}, {0.94, 0.66}},
                     {{0.08, 0.88}, {0.26, 0.8}, {0.44, 0.88}, {0.62, 0.8}, {0.8, 0.88}, {0.94, 0.82}}},
                    {{{0.78, 0.36}, 0.1}},
                    {}};
        case XJWorkoutActivityTypeWheelchairWalkPace:
        case XJWorkoutActivityTypeWheelchairRunPace:
            return {{{{0.44, 0.3}, {0.44, 0.58}, {0.7, 0.58}, {0.78, 0.86}}, {{0.44, 0.4}, {0.64, 0.46}}},
                    {{{0.46, 0.14}, 0.1}},
                    {{{0.42, 0.7}, 0.22}}};
        default:
            // Any other workout: a figure with its arms up.
            return {{{{0.5, 0.3}, {0.5, 0.6}},
                     {{0.22, 0.2}, {0.5, 0.38}, {0.78, 0.2}},
                     {{0.5, 0.6}, {0.3, 0.92}},
                     {{0.5, 0.6}, {0.7, 0.92}}},
                    {{{0.5, 0.14}, 0.1}},
                    {}};
    }
}

UXImageRef drawGlyph(int64_t activityType, double side, double scale)
{
    const Figure figure = figureFor(activityType);
    UXGraphicsContext context({side, side}, false, scale);
    context.setFillColor(UXColor::blackColor());
    context.setStrokeColor(UXColor::blackColor());
    // Scales with the side, so both sizes keep the same proportions: 3.6 at 40 points, 2.16 at 24.
    context.setLineWidth(side * 0.09);
    // Round caps reach half a line width, 0.045 of the side, past the end points. A stroke ending
    // at 0.94 therefore stops at 0.985, still inside the image.
    context.setLineCap(UXLineCap::Round);
    for (const auto& stroke : figure.strokes) {
        UXGraphicsPath path;
        for (size_t i = 0; i < stroke.size(); ++i) {
            const GRPoint p{stroke[i].x * side, stroke[i].y * side};
            if (i == 0) path.moveToPoint(p);
            else path.addLineToPoint(p);
        }
        context.beginPath();
        context.addPath(path);
        context.strokePath();
    }
    for (const auto& [centre, radius] : figure.discs) {
        const double r = radius * side;
        // A square of side 2r with corner radius r is a circle. A head at (0.5, 0.14) with radius
        // 0.1 on a 40-point side gives r = 4 and a square starting at (16, 1.6).
        context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({centre.x * side - r, centre.y * side - r, 2 * r, 2 * r}, r));
    }
    // Rings use a thinner line than the strokes; the width is context state, so this must come
    // after the stroke loop.
    context.setLineWidth(side * 0.07);
    for (const auto& [centre, radius] : figure.rings) {
        const double r = radius * side;
        UXGraphicsPath ring;
        ring.addRoundedRectByRoundingCornersCornerRadii({centre.x * side - r, centre.y * side - r, 2 * r, 2 * r}, UXRectCornerAllCorners,
                                                       {r, r});
        context.beginPath();
        context.addPath(ring);
        context.strokePath();
    }
    return UXImage::imageWithOperations({side, side}, scale, false, context.operations());
}

}  // namespace

UXImageRef KVUIStaticWorkoutIconImage(int64_t activityType, int64_t style) {
    static std::mutex mutex;
    static std::map<std::pair<int64_t, int64_t>, UXImageRef> made;
    // Held while drawing too, so two threads asking for the same new glyph cannot both draw it.
    std::lock_guard lock(mutex);
    // A miss inserts an empty entry, and the reference lets the next line fill it in place.
    auto& image = made[{activityType, style}];
    // Style 2 is 24 points across; any other style gives 40, cached under its own key.
    if (!image) image = drawGlyph(activityType, style == 2 ? 24 : 40, UXScreen::mainScreen()->scale());
    return image;
}
