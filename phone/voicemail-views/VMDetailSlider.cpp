/*
 * Draws a voicemail scrubber and converts between seconds and the slider's position. Times set
 * from outside are cleaned, clamped and divided by the maximum time to give the base slider's
 * value; touches go the other way, through the scrub controller, which calls back with a time. The
 * accessibility flag decides the thumb and track sizes, so it has to be current before an image is
 * drawn. The controller is made in commonInit, and the time setters and touch methods use it
 * unchecked, so none of them may run earlier.
 */
#include "phone/voicemail-views/VMDetailSlider.h"

#include <algorithm>
#include <cmath>

#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXResizableImage.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(VMDetailSlider)

namespace {
std::string currentContentSizeCategory()
{
    auto application = UXApplication::sharedApplication();
    return application ? application->preferredContentSizeCategory() : std::string();
}

// Draws a filled square with rounded corners at the screen's scale; a radius of half the side
// gives a circle. The image stays null if no context could be made, and the context is ended on
// both paths.
UXImageRef roundedSquare(double side, double radius, const UXColorRef& color)
{
    auto screen = UXScreen::mainScreen();
    UXGraphicsBeginImageContextWithOptions({side, side}, false, screen ? screen->scale() : 1);
    UXImageRef image;
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(color);
        context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, side, side}, radius));
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    return image;
}
}  // namespace

std::shared_ptr<VMDetailSlider> VMDetailSlider::initWithFrame(GRRect frame)
{
    auto slider = std::shared_ptr<VMDetailSlider>(new VMDetailSlider());
    slider->_initWithFrame(frame);
    slider->commonInit();
    // The observer keeps a weak pointer to the slider, so it can only be attached once a shared
    // pointer owns it.
    slider->tintObserver_.observe(slider);
    return slider;
}

void VMDetailSlider::commonInit()
{
    // Read first, because the images drawn at the end of this method take their size from this
    // flag.
    accessibilityConstraintsEnabled_ = UXContentSizeCategoryIsAccessibilityCategory(currentContentSizeCategory());
    auto self = std::static_pointer_cast<VMDetailSlider>(shared_from_this());
    detailScrubController_ =
        MDDetailScrubController::initWithScrubbingControl(std::static_pointer_cast<MDDetailScrubbingControl>(self));
    detailScrubController_->setDelegate(std::static_pointer_cast<MDDetailScrubControllerDelegate>(self));
    detailScrubController_->setDetailedScrubbingEnabled(false);
    minimumTime_ = 0;
    setDeliversTouchesForGesturesToSuperview(false);
    updateThumbImage();
    updateTrackImages();
}

void VMDetailSlider::setMaximumTime(double maximumTime)
{
    if (detailScrubController_->isTracking()) return;
    // Replaced before the comparison: a difference with NaN is never within the epsilon, so NaN
    // would be stored and handed to the controller.
    if (std::isnan(maximumTime)) maximumTime = 0;
    if (std::fabs(maximumTime - maximumTime_) <= kTimeEpsilon) return;
    maximumTime_ = maximumTime;
    detailScrubController_->setDuration(maximumTime_);
}

void VMDetailSlider::setElapsedTimeAnimatedForce(double elapsedTime, bool animated, bool force)
{
    if (!force && detailScrubController_->isTracking()) return;
    if (std::isnan(elapsedTime)) elapsedTime = 0;
    if (std::fabs(elapsedTime - elapsedTime_) <= kTimeEpsilon) return;
    elapsedTime_ = std::min(std::max(elapsedTime, minimumTime_), maximumTime_);
    // The base slider works with a fraction: 30 seconds of 120 gives 0.25. With a maximum of 0
    // this is 0 / 0, and the NaN becomes 0 in setValueAnimated.
    setValueAnimated(static_cast<float>(elapsedTime_ / maximumTime_), animated);
}

void VMDetailSlider::setValueAnimated(double value, bool animated)
{
    UXSlider::setValueAnimated(std::isnan(value) ? 0 : value, animated);
}

bool VMDetailSlider::beginTrackingWithTouch(const UXTouch& touch, const UXEvent* event)
{
    (void)event;
    GRPoint location = touch.locationInView(this);
    // The touch must land within the enlarged thumb, edges included. A 6 point thumb grown by 15
    // on each side accepts touches over 36 by 36 points.
    GRRect hit = thumbHitRect();
    if (location.x < hit.minX() || location.x > hit.maxX() || location.y < hit.minY() || location.y > hit.maxY())
        return false;
    bool tracks = detailScrubController_->beginTrackingWithTouch(location);
    if (auto delegate = delegate_.lock()) delegate->detailSliderTrackingDidBegin(*this);
    return tracks;
}

bool VMDetailSlider::continueTrackingWithTouch(const UXTouch& touch, const UXEvent* event)
{
    (void)event;
    if (isContinuous()) sendActionsForControlEvents(UXControlEvents::ValueChanged);
    return detailScrubController_->continueTrackingWithTouch(touch.locationInView(this));
}

void VMDetailSlider::detailScrubControllerDidChangeValue(MDDetailScrubController& controller, float value)
{
    (void)controller;
    // Forced, since the controller is tracking at this time and an unforced call would be dropped.
    // The delegate then gets the clamped elapsed time, not the raw value.
    setElapsedTimeAnimatedForce(value, false, true);
    if (auto delegate = delegate_.lock()) delegate->detailSliderDidChangeElapsedTime(*this, elapsedTime_);
}

void VMDetailSlider::endTrackingWithTouch(const UXTouch* touch, const UXEvent* event)
{
    (void)event;
    // Tested before the controller is told to end, so a touch that was not being tracked gives no
    // end callback.
    if (!detailScrubController_->isTracking()) return;
    detailScrubController_->endTrackingWithTouch(touch ? touch->locationInView(this) : GRPoint{});
    if (thumbImageView) thumbImageView->setImage(currentThumbImage());
    if (auto delegate = delegate_.lock()) delegate->detailSliderTrackingDidEnd(*this);
}

void VMDetailSlider::cancelTrackingWithEvent(const UXEvent* event)
{
    (void)event;
    if (!detailScrubController_->isTracking()) return;
    detailScrubController_->cancelTracking();
    if (thumbImageView) thumbImageView->setImage(currentThumbImage());
    if (auto delegate = delegate_.lock()) delegate->detailSliderTrackingDidCancel(*this);
}

// The distance the thumb can travel: a 300 point track with a 6 point thumb leaves 294.
double VMDetailSlider::scrubbingWidth() const { return trackRectForBounds(bounds()).width() - thumbDiameter(); }

GRRect VMDetailSlider::thumbHitRect() const
{
    GRRect thumb = thumbRectForBoundsTrackRectValue(bounds(), trackRectForBounds(bounds()), value());
    return thumb.insetBy(-kThumbHitOutset, -kThumbHitOutset);
}

GRRect VMDetailSlider::trackRectForBounds(GRRect bounds) const
{
    GRRect track = UXSlider::trackRectForBounds(bounds);
    // Centres the track by its own thickness: 44 point bounds and a thickness of 3 give a y of
    // 20.5.
    track.origin.y = (bounds.height() - trackThickness()) / 2;
    return track;
}

GRRect VMDetailSlider::thumbRectForBoundsTrackRectValue(GRRect bounds, GRRect rect, double value) const
{
    GRRect thumb = UXSlider::thumbRectForBoundsTrackRectValue(bounds, rect, value);
    thumb.origin.y = (bounds.height() - thumbDiameter()) / 2;
    return thumb;
}

std::shared_ptr<UXImageView> VMDetailSlider::createThumbView()
{
    // Kept so that the end and cancel paths can put the current thumb image back.
    thumbImageView = UXSlider::createThumbView();
    return thumbImageView;
}

void VMDetailSlider::updateThumbImage()
{
    double diameter = thumbDiameter();
    setThumbImageForState(roundedSquare(diameter, diameter / 2, accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor())),
                          UXControlState::Normal);
}

UXImageRef VMDetailSlider::trackImage() const
{
    // The caps are a third of the thickness, so at 3 points a 1 point middle stretches and the
    // rounded corners keep their shape.
    double thickness = trackThickness(), third = thickness / 3;
    return UXResizableImage::resizableImageWithCapInsetsResizingMode(
        roundedSquare(thickness, third, UXColor::colorWithWhiteAlpha(0, 0.1)), {third, third, third, third},
        UXImageResizingMode::Stretch);
}

void VMDetailSlider::updateTrackImages()
{
    updateMinimumTrackImage();
    updateMaximumTrackImage();
}

void VMDetailSlider::updateMinimumTrackImage() { setMinimumTrackImageForState(trackImage(), UXControlState::Normal); }
void VMDetailSlider::updateMaximumTrackImage() { setMaximumTrackImageForState(trackImage(), UXControlState::Normal); }

// Only the thumb is redrawn; the track's translucent black does not depend on the contrast
// setting.
void VMDetailSlider::tintColorDidChange() { updateThumbImage(); }

void VMDetailSlider::traitCollectionDidChange(const UXTraitCollection& previous)
{
    UXSlider::traitCollectionDidChange(previous);
    const std::string now = traitCollection().preferredContentSizeCategory;
    if (now == previous.preferredContentSizeCategory) return;
    bool accessibility = UXContentSizeCategoryIsAccessibilityCategory(now);
    if (accessibility == accessibilityConstraintsEnabled_) return;
    // Stored before the redraws, which read it through thumbDiameter and trackThickness.
    accessibilityConstraintsEnabled_ = accessibility;
    updateThumbImage();
    updateTrackImages();
    setNeedsLayout();
}
