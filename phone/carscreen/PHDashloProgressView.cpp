/*
 * Draws a track with a thin marker on it and puts a time label at each end. The factory builds the
 * views and pins the labels with constraints, while the track and marker get plain frames in
 * layoutSubviews. setProgress just stores the value and asks for layout, so the marker moves on
 * the next layout pass.
 */
#include "phone/carscreen/PHDashloProgressView.h"

#include <cmath>

#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(PHDashloProgressView)

std::shared_ptr<PHDashloProgressView> PHDashloProgressView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PHDashloProgressView>(new PHDashloProgressView());
    view->_initWithFrame(frame);
    auto label = [&] {
        auto l = UXLabel::initWithFrame({});
        l->setTranslatesAutoresizingMaskIntoConstraints(false);
        l->setFont(UXFontCallwrightAdditions::monospacedDigitSystemFontOfSize(14));
        l->setTextColor(UXColor::systemGrayColor());
        l->setTextAlignment(UXTextAlignment::Left);
        l->setBackgroundColor(UXColor::clearColor());
        l->setText("00:00");
        view->addSubview(l);
        return l;
    };
    view->track_ = UXView::initWithFrame({});
    view->track_->setBackgroundColor(UXCarSuperDarkGrayColor());
    view->indicator_ = UXView::initWithFrame({});
    view->indicator_->setBackgroundColor(UXColor::whiteColor());
    view->addSubview(view->track_);
    view->addSubview(view->indicator_);
    view->elapsedLabel_ = label();
    view->remainingLabel_ = label();
    UXLayoutConstraint::activateConstraints(std::vector<UXLayoutConstraintRef>{
        view->elapsedLabel_->rightAnchor().constraintEqualToAnchor(view->leftAnchor(), 30),
        view->remainingLabel_->leftAnchor().constraintEqualToAnchor(view->rightAnchor(), -30),
        view->elapsedLabel_->topAnchor().constraintEqualToAnchor(view->topAnchor()),
        view->remainingLabel_->topAnchor().constraintEqualToAnchor(view->topAnchor()),
    });
    return view;
}

void PHDashloProgressView::setProgress(double progress) {
    // The NaN test comes first because std::clamp would hand a NaN straight through, and it would
    // end up in the marker's frame.
    progress_ = std::isnan(progress) ? 1 : std::clamp(progress, 0.0, 1.0);
    setNeedsLayout();
}

void PHDashloProgressView::layoutSubviews() {
    UXView::layoutSubviews();
    // 38 points stay free at each end: the labels reach 30 points in, which leaves a gap of 8. At
    // a width of 272 the track is 196 wide, and progress 0.5 puts the marker at 38 + 98 = 136.
    const double width = bounds().width() - 76;
    track_->setFrame({38, 6, width, 7});
    indicator_->setFrame({38 + width * progress_, 6, 2, 7});
}
