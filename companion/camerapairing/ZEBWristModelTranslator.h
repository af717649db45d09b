#pragma once
// One model output turned into a confidences record; the element count
// tells the 8-element layout (with palm and dock) from the 6-element one.
#include <memory>

#include "companion/camerapairing/ZEBWristAttributeConfidences.h"
#include "platform/media/KQModel.h"

class ZEBWristModelTranslator : public KQObject {
    KQ_CLASS(ZEBWristModelTranslator, KQObject)

public:
    static std::shared_ptr<ZEBWristModelTranslator> translatorWithMultiArray(const KQMultiArrayRef& array);
    void translateMultiArray(const KQMultiArrayRef& array);
    // Made on the first request, stamped with its time.
    ZEBWristAttributeConfidencesRef confidences();

    double noneValue() const { return none_; }
    double invalidValue() const { return invalid_; }
    double leftWristRightCrownValue() const { return lr_; }
    double rightWristRightCrownValue() const { return rr_; }
    double leftWristLeftCrownValue() const { return ll_; }
    double rightWristLeftCrownValue() const { return rl_; }
    double dock() const { return dock_; }
    double palm() const { return palm_; }

protected:
    ZEBWristModelTranslator() = default;

private:
    double none_ = 0, invalid_ = 0, lr_ = 0, rr_ = 0, ll_ = 0, rl_ = 0, dock_ = 0, palm_ = 0;
    ZEBWristAttributeConfidencesRef confidences_;
};
