#pragma once

// One workout metric switched on or off for one activity type; the workout
// pane submits it as metric 0x420001 of component 66.

#include <cstdint>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"
#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDEnumNames.h"

class OWDServerConnection;

inline constexpr uint32_t ZOLTWorkoutOWDComponent = 66;
inline constexpr uint32_t ZOLTWorkoutOWDMetricChangeEventIdentifier = 0x420001;

class ZOLTWorkoutOWDWorkoutMetricChangeEvent : public WPCodable {
    KQ_CLASS(ZOLTWorkoutOWDWorkoutMetricChangeEvent, WPCodable)
    WP_MESSAGE_FACTORIES(ZOLTWorkoutOWDWorkoutMetricChangeEvent)

    WP_SCALAR_FIELD(uint64_t, timestamp, Timestamp)
    ZOLT_OWD_ENUM_FIELD(changeType, ChangeType, ZOLTWorkoutOWDEnum::ChangeType)
    ZOLT_OWD_ENUM_FIELD(metricType, MetricType, ZOLTWorkoutOWDEnum::MetricType)
    ZOLT_OWD_ENUM_FIELD(activityType, ActivityType, ZOLTWorkoutOWDEnum::ActivityType)
    WP_SCALAR_FIELD(bool, isIndoor, IsIndoor)

    const WPFieldTable& fieldTable() const override;

protected:
    ZOLTWorkoutOWDWorkoutMetricChangeEvent() = default;
};

// The record's ActivityType for a workout activity identifier of the health
// data numbering: walking, running, cycling, elliptical, rowing, stair
// climbing, and 3000 for any other.
int32_t ZOLTWorkoutOWDActivityTypeForIdentifier(uint64_t identifier);

// Puts the record in a new container 0x420001 of a component-66 connection
// and submits it; false when no container is handed out or the submission fails.
bool ZOLTWorkoutOWDSubmitMetricChangeEvent(const std::shared_ptr<ZOLTWorkoutOWDWorkoutMetricChangeEvent>& event);
// The same through a connection the caller keeps (of component 66).
bool ZOLTWorkoutOWDSubmitMetricChangeEvent(const std::shared_ptr<OWDServerConnection>& connection,
                                           const std::shared_ptr<ZOLTWorkoutOWDWorkoutMetricChangeEvent>& event);

// The reader behind readFrom; true when the reader ends without error.
bool ZOLTWorkoutOWDWorkoutMetricChangeEventReadFrom(ZOLTWorkoutOWDWorkoutMetricChangeEvent& record, WPDataReader& reader);
