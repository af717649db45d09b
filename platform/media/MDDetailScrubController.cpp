/*
 * Turns finger movement into seconds by measuring each move from a snapshot taken when the touch
 * began. Begin stores the thumb's fraction, the touch point and the control's width; later moves
 * don't read the control again, so a thumb redrawn from the delegate's reports can't alter the
 * result. The control and delegate are held weakly.
 */
#include "platform/media/MDDetailScrubController.h"

#include <algorithm>
#include <cmath>

KQ_REGISTER_CLASS(MDDetailScrubController)

std::shared_ptr<MDDetailScrubController> MDDetailScrubController::initWithScrubbingControl(
    const std::shared_ptr<MDDetailScrubbingControl>& control)
{
    auto controller = std::shared_ptr<MDDetailScrubController>(new MDDetailScrubController());
    controller->control_ = control;
    return controller;
}

bool MDDetailScrubController::beginTrackingWithTouch(GRPoint location)
{
    tracking_ = false;
    auto control = control_.lock();
    if (!control || !std::isfinite(duration_) || duration_ <= 0) return false;
    double width = control->scrubbingWidth();
    if (!std::isfinite(width) || width <= 0) return false;
    double span = control->maximumValue() - control->minimumValue();
    double fraction = span > 0 ? (control->value() - control->minimumValue()) / span : 0;
    startFraction_ = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    start_ = location;
    width_ = width;
    tracking_ = true;
    return true;
}

bool MDDetailScrubController::continueTrackingWithTouch(GRPoint location)
{
    if (!tracking_) return false;
    double moved = location.x - start_.x;
    // The factor applies to the whole distance from the start. With a start fraction of 0.25,
    // width 300 and duration 200, 60 points right give 0.45, or 90 seconds; with the finger 51
    // points off vertically, 0.35, or 70 seconds.
    if (detailed_ && std::fabs(location.y - start_.y) > 50) moved *= 0.5;
    double fraction = std::clamp(startFraction_ + moved / width_, 0.0, 1.0);
    // std::clamp lets NaN through, so a NaN coordinate reports the starting position.
    if (!std::isfinite(fraction)) fraction = startFraction_;
    if (auto delegate = delegate_.lock())
        delegate->detailScrubControllerDidChangeValue(*this, static_cast<float>(fraction * duration_));
    return true;
}

void MDDetailScrubController::endTrackingWithTouch(GRPoint location)
{
    (void)location;
    tracking_ = false;
}

void MDDetailScrubController::cancelTracking() { tracking_ = false; }
