/*
 * Binds stepType to field 1 and gatewayURL to field 2 in one static table, built on first use and
 * then reused.
 */
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"

KQ_REGISTER_CLASS(RecordsOnboardingMetricEvent)

const WPFieldTable& RecordsOnboardingMetricEvent::fieldTable() const {
    using C = RecordsOnboardingMetricEvent;
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::UInt32, &C::_stepType>(1, "stepType"),
        wpField<K::String, &C::_gatewayURL>(2, "gatewayURL"),
    };
    return table;
}
