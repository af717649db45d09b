/*
 * Declares a coded message record with scalar fields, enum fields and one repeated field. The
 * macros declare the single-valued fields, while the list of metrics is written out by hand over a
 * vector of plain numbers. fieldTable overrides the base class's hook for describing the fields,
 * and the free function at the end fills a record from a reader.
 */
#pragma once

// The summary of one workout session. The pane defines its format only; it
// never fills or submits one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"
#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDEnumNames.h"

class ZOLTWorkoutOWDWorkoutSessionEvent : public WPCodable {
    KQ_CLASS(ZOLTWorkoutOWDWorkoutSessionEvent, WPCodable)
    WP_MESSAGE_FACTORIES(ZOLTWorkoutOWDWorkoutSessionEvent)

    WP_SCALAR_FIELD(uint64_t, timestamp, Timestamp)
    ZOLT_OWD_ENUM_FIELD(startMethod, StartMethod, ZOLTWorkoutOWDEnum::StartMethod)
    WP_SCALAR_FIELD(bool, launchedFromVokra, LaunchedFromVokra)
    ZOLT_OWD_ENUM_FIELD(activityType, ActivityType, ZOLTWorkoutOWDEnum::ActivityType)
    ZOLT_OWD_ENUM_FIELD(goalType, GoalType, ZOLTWorkoutOWDEnum::GoalType)

    size_t metricsCount() const { return _metrics.size(); }
    // Hands out the record's own vector, not a copy. A later addMetrics, setMetrics or
    // clearMetrics can invalidate iterators and element references taken from it.
    const std::vector<int32_t>& metrics() const { return _metrics; }
    void clearMetrics() { _metrics.clear(); }
    // Keeps call order and duplicates, and does not check the number against MetricType.
    void addMetrics(int32_t v) { _metrics.push_back(v); }
    // Raises KQRangeException "idx (%tu) is out of range (%tu)" past the end.
    int32_t metricsAtIndex(size_t index) const;
    // Replaces the whole list instead of appending; a count of 0 leaves it empty. The values must
    // not point into this record's own vector, which assign does not allow.
    void setMetrics(const int32_t* values, size_t count) { _metrics.assign(values, values + count); }
    // Uses the same MetricType table as preferredMetric, so a number has one name in both fields.
    static std::string metricsAsString(int32_t v) { return ZOLTWorkoutOWDEnumName(ZOLTWorkoutOWDEnum::MetricType, v); }
    static int32_t StringAsMetrics(const std::string& s) {
        return ZOLTWorkoutOWDEnumValue(ZOLTWorkoutOWDEnum::MetricType, s);
    }

    WP_SCALAR_FIELD(bool, autoPauseEnabled, AutoPauseEnabled)
    WP_SCALAR_FIELD(bool, isIndoor, IsIndoor)
    WP_SCALAR_FIELD(int64_t, metricViewChangeCountTwoMinutes, MetricViewChangeCountTwoMinutes)
    ZOLT_OWD_ENUM_FIELD(viewMode, ViewMode, ZOLTWorkoutOWDEnum::ViewMode)
    ZOLT_OWD_ENUM_FIELD(preferredMetric, PreferredMetric, ZOLTWorkoutOWDEnum::MetricType)
    WP_SCALAR_FIELD(int64_t, metricChangeCount, MetricChangeCount)
    WP_SCALAR_FIELD(int64_t, pauseCountHardpress, PauseCountHardpress)
    WP_SCALAR_FIELD(int64_t, pauseCountAutopause, PauseCountAutopause)
    WP_SCALAR_FIELD(int64_t, pauseCountSwipe, PauseCountSwipe)
    WP_SCALAR_FIELD(bool, usedSegments, UsedSegments)
    ZOLT_OWD_ENUM_FIELD(endMethod, EndMethod, ZOLTWorkoutOWDEnum::EndMethod)
    WP_SCALAR_FIELD(int64_t, goalCompletionFractionQuarters, GoalCompletionFractionQuarters)
    WP_SCALAR_FIELD(bool, workoutSummaryDidScroll, WorkoutSummaryDidScroll)
    WP_SCALAR_FIELD(bool, workoutSummaryDidSave, WorkoutSummaryDidSave)
    WP_SCALAR_FIELD(int64_t, meanSecondsBetweenHeartRateChecks, MeanSecondsBetweenHeartRateChecks)
    WP_SCALAR_FIELD(int64_t, stddevSecondsBetweenHeartRateChecks, StddevSecondsBetweenHeartRateChecks)
    WP_SCALAR_FIELD(int64_t, percentHeartRateChecksValid, PercentHeartRateChecksValid)

    const WPFieldTable& fieldTable() const override;

protected:
    // Protected, so outside code cannot declare a bare record on the stack.
    ZOLTWorkoutOWDWorkoutSessionEvent() = default;

private:
    // Has no separate presence flag: a list never filled and a cleared one look the same.
    std::vector<int32_t> _metrics;
};

// The reader behind readFrom; true when the reader ends without error.
bool ZOLTWorkoutOWDWorkoutSessionEventReadFrom(ZOLTWorkoutOWDWorkoutSessionEvent& record, WPDataReader& reader);
