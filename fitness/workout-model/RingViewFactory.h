#pragma once

// The app's one maker of workout ring images: a single ring filled to a
// fraction, drawn by the fitness interface's renderer with one template
// rings view for every render.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/ui/UXGraphics.h"

class RingViewFactory : public KQObject {
    KQ_CLASS(RingViewFactory, KQObject)

public:
    static std::shared_ptr<RingViewFactory> sharedFactory();
    // Made on first use (one group of one ring, paused); used from the main thread.
    const XJRingsViewRef& singleRingView();
    void setSingleRingView(XJRingsViewRef view) { view_ = std::move(view); }
    // The colours' dark gradient colour on top, the light one below.
    UXImageRef workoutRingWithPercentColorsDiameterThickness(double percent, const std::shared_ptr<const KVUIMetricColors>& colors,
                                                             double diameter, double thickness);

protected:
    RingViewFactory() = default;

private:
    XJRingsViewRef view_;
};
