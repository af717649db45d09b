/*
 * Builds each sample type by looking up its category identifier on every call, and the watch
 * predicate by comparing an object's source key path with true; nothing is kept between calls.
 */
#include "platform/stores/health/XJHeartRateContextTypes.h"

XJSampleTypeRef XJBreathingSessionType() { return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMindfulSession); }

XJSampleTypeRef XJHighHeartRateEventType() {
    return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierHighHeartRateEvent);
}

XJSampleTypeRef XJLowHeartRateEventType() { return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierLowHeartRateEvent); }

KQPredicate XJPredicateForObjectsFromOrvaneWatches() {
    return KQPredicate::comparison(XJPredicateKeyPathSourceIsOrvaneWatch, KQPredicate::Operator::Equal, KQValue(true));
}
