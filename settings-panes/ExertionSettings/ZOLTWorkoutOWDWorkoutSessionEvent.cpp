#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDWorkoutSessionEvent.h"

#include "platform/core/KQException.h"

KQ_REGISTER_CLASS(ZOLTWorkoutOWDWorkoutSessionEvent)

int32_t ZOLTWorkoutOWDWorkoutSessionEvent::metricsAtIndex(size_t index) const {
    if (index >= _metrics.size()) KQ_RAISE(KQRangeException, "idx (%tu) is out of range (%tu)", index, _metrics.size());
    return _metrics[index];
}

const WPFieldTable& ZOLTWorkoutOWDWorkoutSessionEvent::fieldTable() const {
    using C = ZOLTWorkoutOWDWorkoutSessionEvent;
    using K = WPFieldKind;
    using E = ZOLTWorkoutOWDEnum;
    constexpr uint32_t none = WPFieldNoFlags;
    static const WPFieldTable table{
        wpField<K::UInt64, &C::_timestamp>(1, "timestamp"),
        wpField<K::Enum, &C::_startMethod>(10, "startMethod", none, &ZOLTWorkoutOWDEnumNameOf<E::StartMethod>),
        wpField<K::Bool, &C::_launchedFromVokra>(11, "launchedFromVokra"),
        wpField<K::Enum, &C::_activityType>(12, "activityType", none, &ZOLTWorkoutOWDEnumNameOf<E::ActivityType>),
        wpField<K::Enum, &C::_goalType>(13, "goalType", none, &ZOLTWorkoutOWDEnumNameOf<E::GoalType>),
        wpField<K::Enum, &C::_metrics>(14, "metrics", none, &ZOLTWorkoutOWDEnumNameOf<E::MetricType>),
        wpField<K::Bool, &C::_autoPauseEnabled>(15, "autoPauseEnabled"),
        wpField<K::Bool, &C::_isIndoor>(16, "isIndoor"),
        wpField<K::Int64, &C::_metricViewChangeCountTwoMinutes>(20, "metricViewChangeCount_TwoMinutes"),
        wpField<K::Enum, &C::_viewMode>(21, "viewMode", none, &ZOLTWorkoutOWDEnumNameOf<E::ViewMode>),
        wpField<K::Enum, &C::_preferredMetric>(22, "preferredMetric", none, &ZOLTWorkoutOWDEnumNameOf<E::MetricType>),
        wpField<K::Int64, &C::_metricChangeCount>(23, "metricChangeCount"),
        wpField<K::Int64, &C::_pauseCountHardpress>(24, "pauseCountHardpress"),
        wpField<K::Int64, &C::_pauseCountAutopause>(25, "pauseCountAutopause"),
        wpField<K::Int64, &C::_pauseCountSwipe>(26, "pauseCountSwipe"),
        wpField<K::Bool, &C::_usedSegments>(27, "usedSegments"),
        wpField<K::Enum, &C::_endMethod>(30, "endMethod", none, &ZOLTWorkoutOWDEnumNameOf<E::EndMethod>),
        wpField<K::Int64, &C::_goalCompletionFractionQuarters>(31, "goalCompletionFractionQuarters"),
        wpField<K::Bool, &C::_workoutSummaryDidScroll>(32, "workoutSummaryDidScroll"),
        wpField<K::Bool, &C::_workoutSummaryDidSave>(33, "workoutSummaryDidSave"),
        wpField<K::Int64, &C::_meanSecondsBetweenHeartRateChecks>(40, "meanSecondsBetweenHeartRateChecks"),
        wpField<K::Int64, &C::_stddevSecondsBetweenHeartRateChecks>(41, "stddevSecondsBetweenHeartRateChecks"),
        wpField<K::Int64, &C::_percentHeartRateChecksValid>(42, "percentHeartRateChecksValid"),
    };
    return table;
}

bool ZOLTWorkoutOWDWorkoutSessionEventReadFrom(ZOLTWorkoutOWDWorkoutSessionEvent& record, WPDataReader& reader) {
    return record.WPCodable::readFrom(reader);
}
