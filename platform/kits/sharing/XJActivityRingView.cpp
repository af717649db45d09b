/*
 * Draws the three rings of an activity summary on screen and as a still image from one shared
 * geometry. ringArcs turns the bounds and the summary's fractions into arcs, and arcPoints turns
 * an arc into a chain of points. Screen drawing strokes each chain as a single path, while the
 * snapshot receives it as separate line operations. A new summary replaces the old one at once and
 * asks for a redraw; the animated form differs in holding back the completion and counting the
 * delays still running.
 */
#include "platform/kits/sharing/XJActivityRingView.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(XJActivityRingView)

std::shared_ptr<XJActivityRingView> XJActivityRingView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XJActivityRingView>(new XJActivityRingView());
    view->_initWithFrame(frame);
    view->setBackgroundColor(UXColor::blackColor());
    return view;
}

void XJActivityRingView::_setActivityRingViewBackgroundTransparent(bool transparent) {
    setBackgroundColor(transparent ? UXColor::clearColor() : UXColor::blackColor());
}

void XJActivityRingView::setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated) {
    _setActivitySummaryAnimatedCompletion(std::move(summary), animated, {});
}

// Without animation the completion runs before this call returns; with it, later on the main
// queue. The completion may be empty in both cases.
void XJActivityRingView::_setActivitySummaryAnimatedCompletion(XJActivitySummaryRef summary, bool animated,
                                                               std::function<void()> completion) {
    summary_ = std::move(summary);
    setNeedsDisplay();
    if (!animated) {
        if (completion) completion();
        return;
    }
    // A count and not a flag, because animations can overlap: with summaries set at 0 and 0.5
    // seconds, isAnimating stays true until 1.5.
    ++animations_;
    std::weak_ptr<XJActivityRingView> weak = std::static_pointer_cast<XJActivityRingView>(shared_from_this());
    // The weak reference lets the view go away during the delay; the completion is still called
    // then.
    KQQueue::main()->after(kAnimationDuration, [weak, completion] {
        if (auto view = weak.lock()) --view->animations_;
        if (completion) completion();
    });
}

namespace {

// Move, exercise and stand, outermost first: the ring's colour and its dim track.
struct RingLook {
    double red, green, blue;
};
constexpr RingLook kRingLooks[] = {{0.98, 0.07, 0.31}, {0.65, 1.0, 0.0}, {0.0, 0.96, 0.92}};
// Segments of a whole lap; an arc takes its share of them.
constexpr int kSegmentsPerLap = 64;

}  // namespace

std::vector<XJActivityRingView::Arc> XJActivityRingView::ringArcs() const {
    const GRSize size = bounds().size;
    const double outer = std::min(size.width, size.height) / 2;
    // Written as a negation so that a NaN size is turned away together with zero and negative
    // ones.
    if (!(outer > 0)) return {};
    // Sizes scale with the view. For 100 by 100, outer is 50, width 11 and gap 2, which puts the
    // centre lines at radii 44.5, 31.5 and 18.5.
    const double width = outer * 0.22, gap = outer * 0.04;
    const double fractions[] = {summary_ ? summary_->_activeEnergyCompletionPercentage() : 0,
                                summary_ ? summary_->_exerciseTimeCompletionPercentage() : 0,
                                summary_ ? summary_->_standHoursCompletionPercentage() : 0};
    std::vector<Arc> arcs;
    for (int ring = 0; ring < 3; ++ring) {
        const double radius = outer - width / 2 - ring * (width + gap);
        const auto& look = kRingLooks[ring];
        // The track goes in before its bright arc because later arcs are painted over earlier
        // ones.
        arcs.push_back({radius, width, 1, UXColor::colorWithRedGreenBlueAlpha(look.red, look.green, look.blue, 0.25)});
        // A lap and more shows as one whole lap.
        const double fraction = std::isfinite(fractions[ring]) ? std::clamp(fractions[ring], 0.0, 1.0) : 0;
        // A fraction of zero, or one that is not finite, leaves just the dim track. This also
        // means arcPoints never receives a fraction of 0, which would make it divide by zero
        // segments.
        if (fraction > 0) arcs.push_back({radius, width, fraction, UXColor::colorWithRedGreenBlueAlpha(look.red, look.green, look.blue, 1)});
    }
    return arcs;
}

// The points of an arc from the top, clockwise on screen, one per segment's end.
std::vector<GRPoint> XJActivityRingView::arcPoints(const Arc& arc) const {
    const GRPoint centre{bounds().width() / 2, bounds().height() / 2};
    // Rounded up so that the smallest arc still has one segment: 0.5 gives 32 segments and 33
    // points, 0.01 gives 1 segment and 2 points.
    const int segments = static_cast<int>(std::ceil(arc.fraction * kSegmentsPerLap));
    const double sweep = arc.fraction * 2 * M_PI;
    std::vector<GRPoint> points;
    for (int i = 0; i <= segments; ++i) {
        // The angle starts at -π/2, the top of the ring, and grows clockwise because y increases
        // downwards.
        const double angle = -M_PI / 2 + sweep * i / segments;
        points.push_back({centre.x + arc.radius * std::cos(angle), centre.y + arc.radius * std::sin(angle)});
    }
    return points;
}

std::vector<UXDrawOperation> XJActivityRingView::ringOperations() const {
    std::vector<UXDrawOperation> operations;
    for (const Arc& arc : ringArcs()) {
        const auto points = arcPoints(arc);
        // Comparing i + 1 with the size avoids the unsigned wrap that size() - 1 would give for an
        // empty list.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            UXDrawOperation line;
            line.kind = UXDrawOperation::Kind::StrokeLine;
            line.from = points[i];
            line.to = points[i + 1];
            line.lineWidth = arc.width;
            line.color = arc.color;
            line.colorWasChosen = true;
            operations.push_back(std::move(line));
        }
    }
    return operations;
}

// On screen each arc is one stroke, its ends rounded as the rings draw them.
void XJActivityRingView::_drawAppearanceInContext(UXGraphicsContext& context) {
    for (const Arc& arc : ringArcs()) {
        const auto points = arcPoints(arc);
        if (points.size() < 2) continue;
        UXGraphicsPath path;
        path.moveToPoint(points.front());
        for (size_t i = 1; i < points.size(); ++i) path.addLineToPoint(points[i]);
        // The last point of a whole lap falls on the first, so the path is closed into a joined
        // ring and needs no caps. A partial arc stays open and gets round ends.
        if (arc.fraction >= 1) path.closePath();
        // Colour, width and cap are set inside a saved state, so they do not leak into the next
        // arc or into later drawing.
        context.saveGState();
        context.setStrokeColor(arc.color);
        context.setLineWidth(arc.width);
        context.setLineCap(arc.fraction >= 1 ? UXLineCap::Butt : UXLineCap::Round);
        context.beginPath();
        context.addPath(path);
        context.strokePath();
        context.restoreGState();
    }
}

UXImageRef XJActivityRingView::_snapshotImage() const {
    return UXImage::imageWithOperations(bounds().size, 2, false, ringOperations());
}
