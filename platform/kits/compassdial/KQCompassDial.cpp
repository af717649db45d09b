/*
 * Draws a compass face whose ticks turn with the heading, and keeps a count of calibration alerts
 * that tests can read. The drawing works in layers: ticks and the heading mark come first, then
 * the crosshair and bearing line, which a launch snapshot leaves out. The alert count is shared by
 * the whole process and is separate from the views.
 */
#include "platform/kits/compassdial/KQCompassDial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/KQShared.h"

std::shared_ptr<KQCompassRotatingView> KQCompassRotatingView::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<KQCompassRotatingView>(new KQCompassRotatingView());
    made->_initWithFrame(frame);
    return made;
}

double KQCompassRotatingView::angle() const
{
    // fmod keeps the sign of its first operand, so a heading of 90 gives -pi/2, which the next
    // line lifts to 3*pi/2.
    double turn = std::fmod(-heading_ * std::numbers::pi / 180, 2 * std::numbers::pi);
    if (turn < 0) turn += 2 * std::numbers::pi;
    return turn;
}

std::shared_ptr<KQCompassDialBackgroundView> KQCompassDialBackgroundView::initWithFrameForLaunchSnapshot(GRRect frame,
                                                                                                         bool snapshot)
{
    auto made = std::shared_ptr<KQCompassDialBackgroundView>(new KQCompassDialBackgroundView());
    made->_initWithFrame(frame);
    made->snapshot_ = snapshot;
    return made;
}

bool KQCompassDialBackgroundView::setCrosshairOffset(GRSize offset)
{
    // The result tells the caller whether the offset really changed; an equal offset leaves the
    // state alone.
    if (offset == crosshairOffset_) return false;
    crosshairOffset_ = offset;
    return true;
}

namespace {
int& alerts()
{
    // The initializer runs once, so just one reset hook is registered. The int is never freed,
    // which keeps the pointer held by the hook valid.
    static int* count = [] {
        auto* made = new int(0);
        kq::detail::addTestResetHook([made] { *made = 0; });
        return made;
    }();
    return *count;
}
}  // namespace

void KQCompassCalibration::showCalibrationAlert() { ++alerts(); }

int KQCompassDialTesting::calibrationAlertCount() { return alerts(); }

KQ_REGISTER_CLASS(KQCompassRotatingView)
KQ_REGISTER_CLASS(KQCompassDialBackgroundView)

void KQCompassDialBackgroundView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    // Without a positive tickRadius_, a 200 by 200 view gets 100 - 12 = 88; the inset leaves room
    // for the heading mark, which reaches 8 beyond the ticks.
    const double radius = tickRadius_ > 0 ? tickRadius_ : std::min(size.width, size.height) / 2 - 12;
    if (radius <= 0) return;
    const GRPoint c{size.width / 2, size.height / 2};
    auto line = [&](GRPoint from, GRPoint to, const UXColorRef& color, double width) {
        context.saveGState();
        context.setStrokeColor(color);
        context.setLineWidth(width);
        context.strokeLineSegment(from, to);
        context.restoreGState();
    };
    // Degrees run clockwise from north; the face turns against the heading, so the direction faced is
    // up, under the fixed heading mark.
    const double heading = std::isfinite(compassHeading()) ? compassHeading() : 0;
    // Angle zero points right, so 90 is subtracted to put north at the top. With heading 30,
    // degree 120 gives 0 and lands on the right.
    auto faceAngle = [heading](double degree) { return (degree - heading - 90) * std::numbers::pi / 180; };
    for (int degree = 0; degree < 360; degree += 2) {
        const double a = faceAngle(degree);
        const bool major = degree % 30 == 0;
        const double inner = radius - (major ? 16 : 10);
        const UXColorRef color = degree == 0 ? UXColor::systemRedColor() : UXColor::colorWithWhiteAlpha(1, major ? 1 : 0.6);
        line({c.x + inner * std::cos(a), c.y + inner * std::sin(a)}, {c.x + radius * std::cos(a), c.y + radius * std::sin(a)}, color,
             major ? 2 : 1);
    }
    line({c.x, c.y - radius - 8}, {c.x, c.y - radius + 18}, UXColor::whiteColor(), 3);
    if (snapshot_) return;
    const GRPoint cross{c.x + crosshairOffset_.width, c.y + crosshairOffset_.height};
    const UXColorRef grey = UXColor::colorWithWhiteAlpha(0.6, 1);
    line({cross.x - 20, cross.y}, {cross.x + 20, cross.y}, grey, 1);
    line({cross.x, cross.y - 20}, {cross.x, cross.y + 20}, grey, 1);
    // The bearing goes through faceAngle, so it turns with the ticks, while the crosshair ignores
    // the heading.
    if (bearing_ != kNoBearing) {
        const double a = faceAngle(bearing_);
        line({c.x + (radius - 24) * std::cos(a), c.y + (radius - 24) * std::sin(a)}, {c.x + radius * std::cos(a), c.y + radius * std::sin(a)},
             UXColor::systemRedColor(), 3);
    }
}
