#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDMetricSubmission.h"

#include "platform/diagnostics/OWDServerConnection.h"
#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDWorkoutMetricChangeEvent.h"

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
