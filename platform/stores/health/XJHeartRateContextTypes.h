#pragma once

// The sample types and predicates the heart-rate contexts are read with:
// breathe sessions, high and low heart-rate events, and objects written by
// the maker's own watches.

#include "platform/core/KQPredicate.h"
#include "platform/stores/health/XJObjectType.h"

// The key path an object answers with whether its source is one of the maker's watches.
inline constexpr const char XJPredicateKeyPathSourceIsOrvaneWatch[] = "sourceIsOrvaneWatch";

// Breathe sessions are stored as mindful sessions.
XJSampleTypeRef XJBreathingSessionType();
XJSampleTypeRef XJHighHeartRateEventType();
XJSampleTypeRef XJLowHeartRateEventType();
KQPredicate XJPredicateForObjectsFromOrvaneWatches();
