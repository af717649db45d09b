/*
 * Declares a view whose layers and label are created once by initWithFrame; the two update calls
 * then move or refill those same objects, so what an accessor returned earlier stays current.
 */
#pragma once
// The internal overlay of the detector: one bar per class score and the
// verdict as a line of text.
#include <memory>

#include "companion/camerapairing/ZEBWristAttributeConfidences.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXView.h"

class ZEBWristDetectionHUD : public UXView {
    KQ_CLASS(ZEBWristDetectionHUD, UXView)

public:
    static std::shared_ptr<ZEBWristDetectionHUD> initWithFrame(GRRect frame);
    void updateWithConfidences(const ZEBWristAttributeConfidences& confidences);
    void updateWithSummary(const ZEBWristAttributeConfidenceSummary& summary);

    const std::shared_ptr<UXLayer>& none() const { return none_; }
    const std::shared_ptr<UXLayer>& invalid() const { return invalid_; }
    const std::shared_ptr<UXLayer>& lr() const { return lr_; }
    const std::shared_ptr<UXLayer>& ll() const { return ll_; }
    const std::shared_ptr<UXLayer>& rr() const { return rr_; }
    const std::shared_ptr<UXLayer>& rl() const { return rl_; }
    const std::shared_ptr<UXLayer>& p() const { return p_; }
    const std::shared_ptr<UXLayer>& d() const { return d_; }
    const std::shared_ptr<UXLabel>& prediciton() const { return prediciton_; }

protected:
    // Leaves the layer and label pointers null. The update methods dereference them unchecked, so
    // an instance has to come from initWithFrame.
    ZEBWristDetectionHUD() = default;

private:
    std::shared_ptr<UXLayer> none_, invalid_, lr_, ll_, rr_, rl_, p_, d_;
    std::shared_ptr<UXLabel> prediciton_;
};
