#pragma once

// The scrubbing slider of a voicemail timeline: a small round thumb on a
// thin track, showing an elapsed time between 0 and a maximum time. Touches
// that begin on or near the thumb go to the media layer's scrub
// controller, whose positions become the elapsed time; while it tracks,
// times set from outside are ignored so the thumb stays under the finger.
// Main thread only.

#include <memory>
#include <string>

#include "phone/voicemail-views/VMLayoutSupport.h"
#include "platform/media/MDDetailScrubController.h"
#include "platform/ui/UXControls.h"

class VMDetailSlider;

class VMDetailSliderDelegate {
public:
    virtual ~VMDetailSliderDelegate() = default;
    virtual void detailSliderTrackingDidBegin(VMDetailSlider& slider) { (void)slider; }
    virtual void detailSliderTrackingDidCancel(VMDetailSlider& slider) { (void)slider; }
    virtual void detailSliderTrackingDidEnd(VMDetailSlider& slider) { (void)slider; }
    virtual void detailSliderDidChangeElapsedTime(VMDetailSlider& slider, double elapsedTime)
    {
        (void)slider;
        (void)elapsedTime;
    }
};

class VMDetailSlider : public UXSlider, public MDDetailScrubbingControl, public MDDetailScrubControllerDelegate {
    KQ_CLASS(VMDetailSlider, UXSlider)

public:
    static std::shared_ptr<VMDetailSlider> init() { return initWithFrame({}); }
    static std::shared_ptr<VMDetailSlider> initWithFrame(GRRect frame);

    // Two times within this are the same time.
    static constexpr double kTimeEpsilon = 2.220446049250313e-16;
    static constexpr double kThumbHitOutset = 15;

    bool isAccessibilityConstraintsEnabled() const { return accessibilityConstraintsEnabled_; }
    void setAccessibilityConstraintsEnabled(bool enabled) { accessibilityConstraintsEnabled_ = enabled; }
    double minimumTime() const { return minimumTime_; }
    std::shared_ptr<UXImageView> thumbImageView;
    const std::shared_ptr<MDDetailScrubController>& detailScrubController() const { return detailScrubController_; }
    std::shared_ptr<VMDetailSliderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VMDetailSliderDelegate>& delegate) { delegate_ = delegate; }

    double maximumTime() const { return maximumTime_; }
    // Ignored while scrubbing; not a number counts as 0.
    void setMaximumTime(double maximumTime);
    double elapsedTime() const { return elapsedTime_; }
    void setElapsedTime(double elapsedTime) { setElapsedTimeAnimatedForce(elapsedTime, false, false); }
    void setElapsedTimeAnimated(double elapsedTime, bool animated) { setElapsedTimeAnimatedForce(elapsedTime, animated, false); }
    // Unless forced, ignored while scrubbing; clamped to the minimum and maximum time.
    void setElapsedTimeAnimatedForce(double elapsedTime, bool animated, bool force);
    void setValueAnimated(double value, bool animated) override;

    bool beginTrackingWithTouch(const UXTouch& touch, const UXEvent* event) override;
    bool continueTrackingWithTouch(const UXTouch& touch, const UXEvent* event) override;
    void endTrackingWithTouch(const UXTouch* touch, const UXEvent* event) override;
    void cancelTrackingWithEvent(const UXEvent* event) override;
    void detailScrubControllerDidChangeValue(MDDetailScrubController& controller, float value) override;

    // The scrubbing-control face the scrub controller reads.
    double value() const override { return UXSlider::value(); }
    double minimumValue() const override { return UXSlider::minimumValue(); }
    double maximumValue() const override { return UXSlider::maximumValue(); }
    double scrubbingWidth() const override;
    // The thumb's rectangle grown by 15 points on every side.
    GRRect thumbHitRect() const override;

    GRRect trackRectForBounds(GRRect bounds) const override;
    GRRect thumbRectForBoundsTrackRectValue(GRRect bounds, GRRect rect, double value) const override;
    std::shared_ptr<UXImageView> createThumbView() override;

    // 6 points, or 12 at the accessibility text sizes.
    double thumbDiameter() const { return accessibilityConstraintsEnabled_ ? 12 : 6; }
    // 3 points, or 6 at the accessibility text sizes.
    double trackThickness() const { return accessibilityConstraintsEnabled_ ? 6 : 3; }
    void updateThumbImage();
    void updateTrackImages();
    void updateMinimumTrackImage();
    void updateMaximumTrackImage();
    void tintColorDidChange();
    // Redraws only when the text size crosses into or out of the accessibility sizes.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    void commonInit();

protected:
    VMDetailSlider() = default;

private:
    VMTintChangeObserver tintObserver_;
    UXImageRef trackImage() const;

    bool accessibilityConstraintsEnabled_ = false;
    double minimumTime_ = 0;
    double maximumTime_ = 0;
    double elapsedTime_ = 0;
    std::shared_ptr<MDDetailScrubController> detailScrubController_;
    std::weak_ptr<VMDetailSliderDelegate> delegate_;
};
