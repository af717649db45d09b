/*
 * Ties the two members to field numbers 1 and 2 in a table built on the first call and shared by
 * later ones.
 */
#include "platform/diagnostics/RecordsCategoryInteractionMetricEvent.h"

KQ_REGISTER_CLASS(RecordsCategoryInteractionMetricEvent)

const WPFieldTable& RecordsCategoryInteractionMetricEvent::fieldTable() const {
    using C = RecordsCategoryInteractionMetricEvent;
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::UInt32, &C::_type>(1, "type"),
        wpField<K::Int64, &C::_categoryId>(2, "categoryId"),
    };
    return table;
}
