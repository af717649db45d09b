#pragma once

// One day of a friend's activity as the sharing service keeps it: the day's
// cache index and time span, the summary of its rings and counts, and
// whether its goals were carried forward from an earlier day (no data of the
// day itself yet).

#include <cstdint>
#include <memory>

#include "platform/core/KQDate.h"
#include "platform/stores/health/XJObject.h"

class _XJFitnessFriendActivitySnapshot : public KQObject {
    KQ_CLASS(_XJFitnessFriendActivitySnapshot, KQObject)

public:
    struct Values {
        int64_t snapshotIndex = 0;
        std::optional<KQDate> startDate{}, endDate{};
        // None gives an empty summary.
        XJActivitySummaryRef activitySummary{};
        bool hasCarriedForwardGoals = false;
        // 0 unknown, 1 not a wheelchair user, 2 a wheelchair user.
        int64_t wheelchairUse = 0;
    };
    static std::shared_ptr<const _XJFitnessFriendActivitySnapshot> snapshotWithValues(Values values);

    int64_t snapshotIndex() const { return values_.snapshotIndex; }
    const std::optional<KQDate>& startDate() const { return values_.startDate; }
    const std::optional<KQDate>& endDate() const { return values_.endDate; }
    // Never null.
    const XJActivitySummaryRef& activitySummary() const { return values_.activitySummary; }
    bool hasCarriedForwardGoals() const { return values_.hasCarriedForwardGoals; }
    int64_t wheelchairUse() const { return values_.wheelchairUse; }
    const Values& values() const { return values_; }
    // The same day with this snapshot's goals and nothing achieved, marked carried forward.
    std::shared_ptr<const _XJFitnessFriendActivitySnapshot> snapshotCarryingGoalsForwardToIndex(int64_t index) const;

protected:
    _XJFitnessFriendActivitySnapshot() = default;

private:
    Values values_;
};
using _XJFitnessFriendActivitySnapshotRef = std::shared_ptr<const _XJFitnessFriendActivitySnapshot>;
