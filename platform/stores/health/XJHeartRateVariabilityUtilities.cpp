/*
 * Starts two independent store deletions per request, one for readings and one for heartbeat
 * series, and folds their answers into a single completion through a shared Joined. Nothing is
 * rolled back: when one deletion fails, the other may still have removed its objects.
 */
#include "platform/stores/health/XJHeartRateVariabilityUtilities.h"

#include <memory>
#include <mutex>

#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuery.h"

namespace {

// Without a caller's predicate the period alone applies; with one, both must hold, so a caller can
// only narrow the deletion.
KQOptionalPredicate both(const KQOptionalPredicate& a, const KQPredicate& b) {
    return a ? KQPredicate::andPredicateWithSubpredicates({*a, b}) : b;
}

// Joins two deletions into one answer: success when both succeed, else the first error.
struct Joined {
    std::mutex mutex;
    // Must equal the number of deletions started, or the completion comes early or not at all.
    int left = 2;
    bool success = true;
    KQErrorRef error;
    XJHeartRateVariabilityUtilities::Completion completion;
    void done(bool ok, KQErrorRef e) {
        XJHeartRateVariabilityUtilities::Completion call;
        {
            std::lock_guard lock(mutex);
            // Keeps the first failure by arrival: if one deletion fails with A and the other then
            // fails with B, the answer is false with A.
            if (!ok && success) {
                success = false;
                error = e;
            }
            if (--left) return;
            // Moved out under the lock and called after it is released, so the callback never runs
            // with the mutex held.
            call = std::move(completion);
        }
        if (call) call(success, error);
    }
};

}  // namespace

void XJHeartRateVariabilityUtilities::deleteHRVSampleHealthStorePredicateOptionsCompletion(const XJSampleRef& sample, XJHealthStore& store,
                                                                                          const KQOptionalPredicate& predicate,
                                                                                          uint64_t options, Completion completion) {
    if (!sample) {
        if (completion) completion(false, KQError::errorWithDomain("XJErrorDomain", 3));
        return;
    }
    auto joined = std::make_shared<Joined>();
    joined->completion = std::move(completion);
    // The predicate doesn't apply here: the given reading is deleted whether or not it matches.
    store.deleteObjectOptionsWithCompletion(sample, options, [joined](bool ok, KQErrorRef e) { joined->done(ok, e); });
    store.deleteObjectsOfTypePredicateOptionsWithCompletion(
        XJSeriesType::heartbeatSeriesType(),
        both(predicate, XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(sample->startDate(), sample->endDate(), true, 3)),
        options, [joined](bool ok, int64_t, KQErrorRef e) { joined->done(ok, e); });
}

void XJHeartRateVariabilityUtilities::deleteHRVSamplesFromStartDateEndDatePredicateOptionsHealthStoreCompletion(
    const KQDate& start, const KQDate& end, const KQOptionalPredicate& predicate, uint64_t options, XJHealthStore& store,
    Completion completion) {
    auto joined = std::make_shared<Joined>();
    joined->completion = std::move(completion);
    // One predicate serves both types, so a series is chosen by its own dates, not by whether a
    // reading is deleted with it.
    const KQOptionalPredicate inPeriod = both(predicate, XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, end, 1));
    for (const XJObjectTypeRef& type : {XJObjectTypeRef(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRateVariabilitySDNN)),
                                        XJObjectTypeRef(XJSeriesType::heartbeatSeriesType())})
        store.deleteObjectsOfTypePredicateOptionsWithCompletion(type, inPeriod, options,
                                                                [joined](bool ok, int64_t, KQErrorRef e) { joined->done(ok, e); });
}
