#pragma once

// Turns a finger dragged along a scrubbing control into positions in
// seconds. The control hands over every touch as a point in its own
// coordinates; from an accepted begin until end or cancel the controller is
// tracking and reports each moved position, within 0 and its duration, to
// its delegate. A full sweep of the control's scrubbing width spans the
// whole duration, measured from where the thumb was when the touch began.
// With detailed scrubbing on, movement counts at half speed once the finger
// is more than 50 points above or below where it went down. Main thread only.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/graphics/GRGeometry.h"

class MDDetailScrubbingControl {
public:
    virtual ~MDDetailScrubbingControl() = default;
    // The thumb position as a value between the minimum and maximum values.
    virtual double value() const = 0;
    virtual double minimumValue() const = 0;
    virtual double maximumValue() const = 0;
    // Where a touch may take hold of the thumb, in the control's coordinates.
    virtual GRRect thumbHitRect() const = 0;
    // How far, in points, the thumb travels from minimum to maximum.
    virtual double scrubbingWidth() const = 0;
};

class MDDetailScrubController;

class MDDetailScrubControllerDelegate {
public:
    virtual ~MDDetailScrubControllerDelegate() = default;
    virtual void detailScrubControllerDidChangeValue(MDDetailScrubController& controller, float value)
    {
        (void)controller;
        (void)value;
    }
};

class MDDetailScrubController : public KQObject {
    KQ_CLASS(MDDetailScrubController, KQObject)

public:
    static std::shared_ptr<MDDetailScrubController> initWithScrubbingControl(
        const std::shared_ptr<MDDetailScrubbingControl>& control);

    void setDelegate(const std::shared_ptr<MDDetailScrubControllerDelegate>& delegate) { delegate_ = delegate; }
    bool isDetailedScrubbingEnabled() const { return detailed_; }
    void setDetailedScrubbingEnabled(bool enabled) { detailed_ = enabled; }
    double duration() const { return duration_; }
    // A duration that is not a finite positive number scrubs nothing.
    void setDuration(double seconds) { duration_ = seconds; }
    bool isTracking() const { return tracking_; }

    // Declines (false, not tracking) without a control, a width or a duration.
    bool beginTrackingWithTouch(GRPoint location);
    // Reports the new position; false when not tracking.
    bool continueTrackingWithTouch(GRPoint location);
    void endTrackingWithTouch(GRPoint location);
    void cancelTracking();

protected:
    MDDetailScrubController() = default;

private:
    std::weak_ptr<MDDetailScrubbingControl> control_;
    std::weak_ptr<MDDetailScrubControllerDelegate> delegate_;
    bool detailed_ = true;
    double duration_ = 0;
    bool tracking_ = false;
    GRPoint start_;
    double startFraction_ = 0;
    double width_ = 0;
};
