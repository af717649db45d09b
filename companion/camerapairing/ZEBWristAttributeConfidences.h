#pragma once
// The wrist and crown detector's records: the class scores of one frame (or
// a mean of several) and the verdict over them.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

// Verdicts; only 5 to 8 name a wrist and a crown side.
enum ZEBWristAttribute : uint64_t {
    ZEBWristAttributeNone = 0,
    ZEBWristAttributeInvalid = 1,
    ZEBWristAttributePalm = 2,
    ZEBWristAttributeDock = 3,
    ZEBWristAttributeInconclusive = 4,
    ZEBWristAttributeLeftWristRightCrown = 5,
    ZEBWristAttributeLeftWristLeftCrown = 6,
    ZEBWristAttributeRightWristRightCrown = 7,
    ZEBWristAttributeRightWristLeftCrown = 8,
};

class ZEBWristAttributeConfidences : public KQObject {
    KQ_CLASS(ZEBWristAttributeConfidences, KQObject)

public:
    static std::shared_ptr<ZEBWristAttributeConfidences> initWithObservationTimeNoneInvalidLrLlRrRlPalmDock(
        double observationTime, double none, double invalid, double lr, double ll, double rr, double rl, double palm,
        double dock);
    static std::shared_ptr<ZEBWristAttributeConfidences> initWithObservationTime(double observationTime);

    // Adds the other record's eight scores; the time stays.
    void addConfidences(const ZEBWristAttributeConfidences& other);
    // A count of 0 leaves the scores unchanged.
    void divideConfidencesBy(int64_t count);

    double observationTime() const { return observationTime_; }
    double none() const { return none_; }
    double invalid() const { return invalid_; }
    double leftWristRightCrown() const { return lr_; }
    double leftWristLeftCrown() const { return ll_; }
    double rightWristRightCrown() const { return rr_; }
    double rightWristLeftCrown() const { return rl_; }
    double palm() const { return palm_; }
    double dock() const { return dock_; }
    std::string description() const override;

protected:
    ZEBWristAttributeConfidences() = default;

private:
    double observationTime_ = 0, none_ = 0, invalid_ = 0, lr_ = 0, ll_ = 0, rr_ = 0, rl_ = 0, palm_ = 0, dock_ = 0;
};
using ZEBWristAttributeConfidencesRef = std::shared_ptr<ZEBWristAttributeConfidences>;

class ZEBWristAttributeConfidenceSummary : public KQObject {
    KQ_CLASS(ZEBWristAttributeConfidenceSummary, KQObject)

public:
    static std::shared_ptr<ZEBWristAttributeConfidenceSummary> initWithAttributeAndConfidenceValue(uint64_t attribute,
                                                                                                  double confidence);
    // The verdict table over a record: first rule that holds, strict comparisons.
    static std::shared_ptr<ZEBWristAttributeConfidenceSummary> summaryOfConfidences(
        const ZEBWristAttributeConfidences& confidences);
    // "" outside 0 to 8.
    static std::string attributeDescription(uint64_t attribute);

    uint64_t attribute() const { return attribute_; }
    double confidence() const { return confidence_; }
    std::string description() const override;

protected:
    ZEBWristAttributeConfidenceSummary() = default;

private:
    uint64_t attribute_ = 0;
    double confidence_ = 0;
};
using ZEBWristAttributeConfidenceSummaryRef = std::shared_ptr<ZEBWristAttributeConfidenceSummary>;
