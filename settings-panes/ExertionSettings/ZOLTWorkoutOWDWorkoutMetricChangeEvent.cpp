#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDWorkoutMetricChangeEvent.h"

#include "platform/diagnostics/OWDServerConnection.h"

KQ_REGISTER_CLASS(ZOLTWorkoutOWDWorkoutMetricChangeEvent)

const WPFieldTable& ZOLTWorkoutOWDWorkoutMetricChangeEvent::fieldTable() const {
    using C = ZOLTWorkoutOWDWorkoutMetricChangeEvent;
    using K = WPFieldKind;
    using E = ZOLTWorkoutOWDEnum;
    static const WPFieldTable table{
        wpField<K::UInt64, &C::_timestamp>(1, "timestamp"),
        wpField<K::Enum, &C::_changeType>(2, "changeType", WPFieldNoFlags, &ZOLTWorkoutOWDEnumNameOf<E::ChangeType>),
        wpField<K::Enum, &C::_metricType>(3, "metricType", WPFieldNoFlags, &ZOLTWorkoutOWDEnumNameOf<E::MetricType>),
        wpField<K::Enum, &C::_activityType>(4, "activityType", WPFieldNoFlags,
                                           &ZOLTWorkoutOWDEnumNameOf<E::ActivityType>),
        wpField<K::Bool, &C::_isIndoor>(5, "isIndoor"),
    };
    return table;
}

bool ZOLTWorkoutOWDWorkoutMetricChangeEventReadFrom(ZOLTWorkoutOWDWorkoutMetricChangeEvent& record,
                                                    WPDataReader& reader) {
    return record.WPCodable::readFrom(reader);
}

bool ZOLTWorkoutOWDSubmitMetricChangeEvent(const std::shared_ptr<ZOLTWorkoutOWDWorkoutMetricChangeEvent>& event) {
    return ZOLTWorkoutOWDSubmitMetricChangeEvent(OWDServerConnection::initWithComponentId(ZOLTWorkoutOWDComponent), event);
}

bool ZOLTWorkoutOWDSubmitMetricChangeEvent(const std::shared_ptr<OWDServerConnection>& connection,
                                           const std::shared_ptr<ZOLTWorkoutOWDWorkoutMetricChangeEvent>& event) {
    if (!connection) return false;
    auto container = connection->newMetricContainerWithIdentifier(ZOLTWorkoutOWDMetricChangeEventIdentifier);
    if (!container) return false;
    container->setMetric(event);
    return connection->submitMetric(container);
}

int32_t ZOLTWorkoutOWDActivityTypeForIdentifier(uint64_t identifier) {
    switch (identifier) {
    case 52: return 1;
    case 37: return 2;
    case 13: return 3;
    case 16: return 4;
    case 35: return 5;
    case 44: return 6;
    default: return 3000;
    }
}
