/*
 * Builds a ring view holding one group with one ring, adds an arrow glyph at its centre, and later
 * turns an activity summary into that ring's fill. The type is fixed at creation and picks the
 * glyph, the colours and the completion percentage, so the switches in this code must agree on
 * what 1, 2 and 3 mean. Each new summary overwrites ring 0 and asks for a redraw.
 */
#include "health/ViewControllers/Today/QVSingleRingView.h"

#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVSingleRingView)

namespace {

const char* glyphNameForType(uint64_t type) {
    switch (type) {
        case 1: return "arrow_move";
        case 2: return "arrow_exercise";
        case 3: return "arrow_stand";
        default: return nullptr;
    }
}

}  // namespace

XJUIMetricColorsRef QVSingleRingView::metricColorsForType(uint64_t type) {
    switch (type) {
        case 1: return XJMetricColors::energyColors();
        case 2: return XJMetricColors::briskColors();
        case 3: return XJMetricColors::sedentaryColors();
        default: return nullptr;
    }
}

std::shared_ptr<QVSingleRingView> QVSingleRingView::initWithType(uint64_t type) {
    auto view = std::shared_ptr<QVSingleRingView>(new QVSingleRingView());
    view->_initWithFrame({});
    view->type_ = type;
    const XJUIMetricColorsRef colors = metricColorsForType(type);
    // Each type with a glyph also has colours, so colors can be used here without a check. A new
    // glyph case needs a colour case too.
    if (const char* glyph = glyphNameForType(type)) {
        auto image = UXImage::imageNamedInBundleScale(glyph, nullptr, UXScreen::mainScreen()->scale());
        view->imageView_ = UXImageView::initWithImage(image ? UXImage::imageWithRenderingMode(image, 2) : nullptr);
        view->imageView_->sizeToFit();
        view->imageView_->setTintColor(colors->nonGradientTextColor());
    }
    auto group = XJRingGroupController::initWithNumberOfRings(1);
    group->setGroupDiameter(29);
    group->setThickness(5);
    group->setPercentageOfRingAtIndexAnimated(XJRingPercentageValueNoRing, 0, false);
    if (colors) group->setTopColorBottomColorOfRingAtIndex(colors->gradientLightColor(), colors->gradientDarkColor(), 0);
    view->ringView_ = XJRingsView::initWithRingGroupsNumberOfRingsPerGroup({group}, 1);
    view->ringView_->setBackgroundColor(UXColor::clearColor());
    view->ringView_->setPaused(true);
    view->addSubview(view->ringView_);
    if (view->imageView_) view->addSubview(view->imageView_);
    return view;
}

// The ring's frame is set first because the glyph takes its centre from it.
void QVSingleRingView::layoutSubviews() {
    ringView_->setFrame(bounds());
    if (imageView_) imageView_->setCenter(ringView_->center());
}

void QVSingleRingView::setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated) {
    activitySummary_ = std::move(summary);
    // Stays at the no-ring value when the summary is null or the type is not 1 to 3, so clearing
    // the summary also clears a ring drawn before.
    double percentage = XJRingPercentageValueNoRing;
    if (activitySummary_) {
        switch (type_) {
            case 1: percentage = activitySummary_->_activeEnergyCompletionPercentage(); break;
            case 2: percentage = activitySummary_->_exerciseTimeCompletionPercentage(); break;
            case 3: percentage = activitySummary_->_standHoursCompletionPercentage(); break;
            default: break;
        }
    }
    ringView_->ringGroups().front()->setPercentageOfRingAtIndexAnimated(percentage, 0, animated);
    ringView_->setNeedsDisplay();
}
