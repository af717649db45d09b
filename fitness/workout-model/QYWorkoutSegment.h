#pragma once

// One piece of a workout between two of the user's markers: its span, its
// active (unpaused) time, and its distance or, for workouts without
// distance, its active energy.

#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJQuantity.h"

class QYWorkoutSegment : public KQObject {
    KQ_CLASS(QYWorkoutSegment, KQObject)

public:
    static std::shared_ptr<QYWorkoutSegment> init();

    const KQDate& startDate() const { return start_; }
    void setStartDate(KQDate date) { start_ = date; }
    const KQDate& endDate() const { return end_; }
    void setEndDate(KQDate date) { end_ = date; }
    double elapsedTime() const { return elapsed_; }
    void setElapsedTime(double seconds) { elapsed_ = seconds; }
    const XJQuantityRef& activeEnergy() const { return energy_; }
    void setActiveEnergy(XJQuantityRef energy) { energy_ = std::move(energy); }
    const XJQuantityRef& distance() const { return distance_; }
    void setDistance(XJQuantityRef distance) { distance_ = std::move(distance); }

    std::string formattedDurationValueWithFormattingManager(const KVUIFormattingManager& manager) const;
    std::string formattedActiveEnergyValueForUnit(const XJUnit& unit) const;
    // 0 to 2 fraction digits.
    std::string formattedDistanceValueForUnit(const XJUnit& unit) const;
    // A segment without active time is timed by its span.
    std::string formattedPaceUsingFormatTypeFormattingManager(int64_t paceFormat, const KVUIFormattingManager& manager) const;
    std::string description() const override;

protected:
    QYWorkoutSegment() = default;

private:
    KQDate start_, end_;
    double elapsed_ = 0;
    XJQuantityRef energy_, distance_;
};
using QYWorkoutSegmentRef = std::shared_ptr<QYWorkoutSegment>;
