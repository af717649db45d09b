/*
 * Copies a model's output array into named scores by position and wraps them in one time-stamped
 * record, which is built on demand and then kept.
 */
#include "companion/camerapairing/ZEBWristModelTranslator.h"

#include "companion/camerapairing/ZEBCameraPairingLog.h"
#include "platform/core/KQDate.h"

KQ_REGISTER_CLASS(ZEBWristModelTranslator)

std::shared_ptr<ZEBWristModelTranslator> ZEBWristModelTranslator::translatorWithMultiArray(const KQMultiArrayRef& array) {
    auto translator = std::shared_ptr<ZEBWristModelTranslator>(new ZEBWristModelTranslator());
    translator->translateMultiArray(array);
    return translator;
}

void ZEBWristModelTranslator::translateMultiArray(const KQMultiArrayRef& array) {
    // A null array counts as length 0 and ends in the error branch, so the lambda below never
    // dereferences null. There the scores keep their earlier values, 0 on a new translator.
    const size_t count = array ? array->count() : 0;
    auto at = [&](size_t i) { return array->objectAtIndexedSubscript(i); };
    if (count == 8) {
        none_ = at(0), lr_ = at(1), invalid_ = at(2), rr_ = at(3), dock_ = at(4), palm_ = at(5), ll_ = at(6),
        rl_ = at(7);
    } else if (count == 6) {
        none_ = at(0), lr_ = at(1), invalid_ = at(2), rr_ = at(3), ll_ = at(4), rl_ = at(5);
    } else {
        KQLogError(zeb_camera_log(), "MultiArray was invalid length!");
    }
}

ZEBWristAttributeConfidencesRef ZEBWristModelTranslator::confidences() {
    // The record is a snapshot: once it exists, a later translateMultiArray changes the score
    // fields but not what is returned here.
    if (!confidences_)
        confidences_ = ZEBWristAttributeConfidences::initWithObservationTimeNoneInvalidLrLlRrRlPalmDock(
            KQDate::now().timeIntervalSinceReferenceDate(), none_, invalid_, lr_, ll_, rr_, rl_, palm_, dock_);
    return confidences_;
}
