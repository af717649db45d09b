/*
 * Reduces eight detector scores to one verdict with a confidence. Records are added into one
 * accumulator and divided by their number to give a mean, and summaryOfConfidences then tries an
 * ordered rule table on that mean. The first rule that holds supplies the verdict; if none does,
 * the result is Inconclusive with confidence 0. Adding and dividing change the record in place and
 * take no lock, so accumulate into a record no one else is using.
 */
#include "companion/camerapairing/ZEBWristAttributeConfidences.h"

#include <cstdio>

KQ_REGISTER_CLASS(ZEBWristAttributeConfidences)
KQ_REGISTER_CLASS(ZEBWristAttributeConfidenceSummary)

std::shared_ptr<ZEBWristAttributeConfidences> ZEBWristAttributeConfidences::initWithObservationTimeNoneInvalidLrLlRrRlPalmDock(
    double observationTime, double none, double invalid, double lr, double ll, double rr, double rl, double palm,
    double dock) {
    auto record = std::shared_ptr<ZEBWristAttributeConfidences>(new ZEBWristAttributeConfidences());
    record->observationTime_ = observationTime;
    record->none_ = none;
    record->invalid_ = invalid;
    record->lr_ = lr;
    record->ll_ = ll;
    record->rr_ = rr;
    record->rl_ = rl;
    record->palm_ = palm;
    record->dock_ = dock;
    return record;
}

std::shared_ptr<ZEBWristAttributeConfidences> ZEBWristAttributeConfidences::initWithObservationTime(double observationTime) {
    return initWithObservationTimeNoneInvalidLrLlRrRlPalmDock(observationTime, 0, 0, 0, 0, 0, 0, 0, 0);
}

void ZEBWristAttributeConfidences::addConfidences(const ZEBWristAttributeConfidences& other) {
    none_ += other.none_;
    invalid_ += other.invalid_;
    lr_ += other.lr_;
    ll_ += other.ll_;
    rr_ += other.rr_;
    rl_ += other.rl_;
    palm_ += other.palm_;
    dock_ += other.dock_;
}

void ZEBWristAttributeConfidences::divideConfidencesBy(int64_t count) {
    // Without this, the mean of no frames would be 0/0, a NaN in every score.
    if (count == 0) return;
    const double n = double(count);
    for (double* score : {&none_, &invalid_, &lr_, &ll_, &rr_, &rl_, &palm_, &dock_}) *score /= n;
}

std::string ZEBWristAttributeConfidences::description() const {
    // Eight scores between 0 and 1 take 59 characters. Far larger values are cut at the buffer's
    // end, not written past it.
    char text[160];
    std::snprintf(text, sizeof text, "n:%.2f i:%.2f lr:%.2f ll:%.2f rr:%.2f rl:%.2f p:%.2f d:%.2f", none_, invalid_,
                  lr_, ll_, rr_, rl_, palm_, dock_);
    return text;
}

std::shared_ptr<ZEBWristAttributeConfidenceSummary> ZEBWristAttributeConfidenceSummary::initWithAttributeAndConfidenceValue(
    uint64_t attribute, double confidence) {
    auto summary = std::shared_ptr<ZEBWristAttributeConfidenceSummary>(new ZEBWristAttributeConfidenceSummary());
    summary->attribute_ = attribute;
    summary->confidence_ = confidence;
    return summary;
}

namespace {
// Strict: a tie or a NaN on either side fails.
bool beatsAll(double candidate, const double* others, size_t count, double threshold) {
    // Negated on purpose: a NaN makes the comparison false and is rejected, whereas candidate <=
    // threshold would let it through.
    if (!(candidate > threshold)) return false;
    for (size_t i = 0; i < count; ++i)
        if (!(candidate > others[i])) return false;
    return true;
}
}  // namespace

std::shared_ptr<ZEBWristAttributeConfidenceSummary> ZEBWristAttributeConfidenceSummary::summaryOfConfidences(
    const ZEBWristAttributeConfidences& c) {
    const double lr = c.leftWristRightCrown(), ll = c.leftWristLeftCrown(), rr = c.rightWristRightCrown(),
                 rl = c.rightWristLeftCrown(), none = c.none(), invalid = c.invalid(), palm = c.palm(),
                 dock = c.dock();
    // Order decides when several rules hold: lr 0.90 with none 0.60 satisfies both the first rule
    // and the None rule, and the wrist wins. The last four rules ignore the wrist scores, so lr
    // 0.62 with none 0.60 and the rest 0 gives None, because lr misses its own limit.
    const struct {
        uint64_t attribute;
        double score;
        double others[7];
        size_t count;
        double threshold;
    } rules[] = {
        {ZEBWristAttributeLeftWristRightCrown, lr, {ll, rr, rl, none, invalid, palm, dock}, 7, 0.65},
        {ZEBWristAttributeRightWristRightCrown, rr, {ll, lr, rl, none, invalid, palm, dock}, 7, 0.65},
        {ZEBWristAttributeLeftWristLeftCrown, ll, {lr, rr, rl, none, invalid, palm, dock}, 7, 0.65},
        {ZEBWristAttributeRightWristLeftCrown, rl, {rr, ll, lr, none, invalid, palm, dock}, 7, 0.65},
        {ZEBWristAttributeInvalid, invalid, {none, palm, dock}, 3, 0.65},
        {ZEBWristAttributeNone, none, {invalid, palm, dock}, 3, 0.55},
        {ZEBWristAttributePalm, palm, {invalid, dock, none}, 3, 0.55},
        {ZEBWristAttributeDock, dock, {invalid, palm, none}, 3, 0.55},
    };
    for (const auto& rule : rules)
        if (beatsAll(rule.score, rule.others, rule.count, rule.threshold))
            return initWithAttributeAndConfidenceValue(rule.attribute, rule.score);
    return initWithAttributeAndConfidenceValue(ZEBWristAttributeInconclusive, 0);
}

std::string ZEBWristAttributeConfidenceSummary::attributeDescription(uint64_t attribute) {
    // Indexed by the enum value, so the order of the texts must follow the enum.
    static const char* const texts[] = {"Nothing Interesting", "Invalid",           "Palm",
                                        "Dock",                "Inconclusive",      "LeftWrist RightCrown",
                                        "LeftWrist LeftCrown", "RightWrist RightCrown", "RightWrist LeftCrown"};
    return attribute < 9 ? texts[attribute] : "";
}

std::string ZEBWristAttributeConfidenceSummary::description() const {
    char number[64];
    // Scales to percent: 0.873 prints as 87.30%.
    std::snprintf(number, sizeof number, " - %.2f%%", confidence_ * 100);
    return attributeDescription(attribute_) + number;
}
