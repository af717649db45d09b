#pragma once

// Deleting heart-rate-variability readings together with the heartbeat
// series they were computed from. A series belongs to a reading when it lies
// wholly within the reading's interval. Each operation calls its completion
// once, after both deletions, with the first failure if any.

#include <functional>
#include <optional>

#include "platform/core/KQDate.h"
#include "platform/core/KQPredicate.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"

class XJHeartRateVariabilityUtilities {
public:
    using Completion = std::function<void(bool success, KQErrorRef error)>;
    // The reading, and the series within its interval narrowed by the predicate.
    static void deleteHRVSampleHealthStorePredicateOptionsCompletion(const XJSampleRef& sample, XJHealthStore& store,
                                                                     const KQOptionalPredicate& predicate, uint64_t options,
                                                                     Completion completion);
    // Every reading and series that starts in [start, end), narrowed by the predicate.
    static void deleteHRVSamplesFromStartDateEndDatePredicateOptionsHealthStoreCompletion(const KQDate& start, const KQDate& end,
                                                                                          const KQOptionalPredicate& predicate,
                                                                                          uint64_t options, XJHealthStore& store,
                                                                                          Completion completion);
};
