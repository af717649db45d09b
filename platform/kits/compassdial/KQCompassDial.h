#pragma once

// The compass dial framework: a rotating view that keeps a heading and
// turns by it, the dial face (ticks, degree numbers, crosshair) and the
// calibration alert. The face records what it was asked to show, so tests
// and reports can read it; pictures draw its ticks and crosshair. Main thread only.

#include <limits>
#include <memory>

#include "platform/ui/UXView.h"

// A view turned by the compass heading.
class KQCompassRotatingView : public UXView {
    KQ_CLASS(KQCompassRotatingView, UXView)

public:
    static std::shared_ptr<KQCompassRotatingView> initWithFrame(GRRect frame);
    // Degrees, kept as given.
    double compassHeading() const { return heading_; }
    virtual void setCompassHeading(double degrees) { heading_ = degrees; }
    // The turn for the heading: −heading in radians, brought into 0 up to 2π.
    double angle() const;

protected:
    KQCompassRotatingView() = default;

private:
    double heading_ = 0;
};

// The dial face. A bearing of the largest finite double is no bearing.
class KQCompassDialBackgroundView : public KQCompassRotatingView {
    KQ_CLASS(KQCompassDialBackgroundView, KQCompassRotatingView)

public:
    static constexpr double kNoBearing = std::numeric_limits<double>::max();

    // The launch-snapshot variant draws the face without its moving parts.
    static std::shared_ptr<KQCompassDialBackgroundView> initWithFrameForLaunchSnapshot(GRRect frame, bool snapshot);
    bool isLaunchSnapshotVariant() const { return snapshot_; }

    double tickRadius() const { return tickRadius_; }
    void setTickRadius(double radius) { tickRadius_ = radius; }
    double bearing() const { return bearing_; }
    void setBearing(double degrees) { bearing_ = degrees; }
    // Whether the face must redraw for the new offset (it moved).
    bool setCrosshairOffset(GRSize offset);
    GRSize crosshairOffset() const { return crosshairOffset_; }
    void redraw() { ++redraws_; }
    int redrawCount() const { return redraws_; }
    // After a locale or text-size change.
    void regenerateNumberImages() { ++regenerations_; }
    int regenerationCount() const { return regenerations_; }
    // Pictures: a tick every 2 degrees on the tick circle (longer every 30, north's red), turned
    // against the heading so the direction faced is up, under a fixed white heading mark; the
    // crosshair at its offset, and the bearing's mark when there is one.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    KQCompassDialBackgroundView() = default;

private:
    bool snapshot_ = false;
    double tickRadius_ = 0;
    double bearing_ = kNoBearing;
    GRSize crosshairOffset_;
    int redraws_ = 0;
    int regenerations_ = 0;
};

// The framework's calibration alert: recorded (KQCompassDialTesting), never shown.
class KQCompassCalibration {
public:
    static void showCalibrationAlert();
};

namespace KQCompassDialTesting {
int calibrationAlertCount();
}
