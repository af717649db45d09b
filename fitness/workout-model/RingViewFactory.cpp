/*
 * Draws single workout rings as images through one shared factory. A render borrows the template
 * rings view, built on the first request and kept for later ones, and hands it to the kit's ring
 * renderer with the percentage, the size and two gradient colours.
 */
#include "fitness/workout-model/RingViewFactory.h"

#include "platform/dispatch/KQOnce.h"
#include "platform/kits/fitnessinterface/KVUIRingImageFactory.h"

KQ_REGISTER_CLASS(RingViewFactory)

std::shared_ptr<RingViewFactory> RingViewFactory::sharedFactory() {
    static KQOnce once;
    static std::shared_ptr<RingViewFactory> shared;
    // Plain `new`, since the constructor is protected and make_shared could not reach it.
    once.call([] { shared = std::shared_ptr<RingViewFactory>(new RingViewFactory()); });
    return shared;
}

const XJRingsViewRef& RingViewFactory::singleRingView() {
    // Setting a null view makes the next call build a fresh one.
    if (!view_) {
        auto group = XJRingGroupController::initWithNumberOfRings(1);
        view_ = XJRingsView::initWithRingGroupsNumberOfRingsPerGroup({group}, 1);
        view_->setPaused(true);
    }
    return view_;
}

UXImageRef RingViewFactory::workoutRingWithPercentColorsDiameterThickness(double percent,
                                                                          const std::shared_ptr<const KVUIMetricColors>& colors,
                                                                          double diameter, double thickness) {
    // Null `colors` passes null for both gradient ends.
    return KVUIRingImageFactory::renderSingleRingUsingViewForPercentageWithDiameterThicknessTopColorBottomColor(
        singleRingView(), percent, diameter, thickness, colors ? colors->gradientDarkColor() : nullptr,
        colors ? colors->gradientLightColor() : nullptr);
}
