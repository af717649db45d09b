/*
 * Keeps, for each sample type, the earliest start and latest end found in the health store. The
 * factory registers a store observer per type and then starts one computation over all of them; a
 * later change starts another for its own type alone. A computation runs its queries
 * asynchronously, joins them in a group and lands on the main queue, where the merge updates the
 * map under the mutex and tells observers what differs.
 */
#include "platform/kits/healthinterface/XJSampleTypeDateRangeController.h"

#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJSampleTypeDateRangeController)

namespace {

std::vector<XJObjectTypeRef> sampleTypes() {
    std::vector<XJObjectTypeRef> types;
    for (const auto& type : XJObjectType::allTypes())
        if (type->isSampleType()) types.push_back(type);
    return types;
}

// Two nil ends stand both for nothing stored and for nothing known yet; the merge also uses this
// as the old value of a type it has not met.
XJValueRangeRef emptyRange() { return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(), KQValue()); }

}  // namespace

std::shared_ptr<XJSampleTypeDateRangeController> XJSampleTypeDateRangeController::initWithHealthStore(
    std::shared_ptr<XJHealthStore> healthStore) {
    auto controller = std::shared_ptr<XJSampleTypeDateRangeController>(new XJSampleTypeDateRangeController());
    controller->healthStore_ = std::move(healthStore);
    // The handlers hold the controller weakly: it owns the store that keeps them, so a strong
    // capture would form a cycle and the destructor that removes them would not run.
    std::weak_ptr<XJSampleTypeDateRangeController> weak = controller;
    const auto types = sampleTypes();
    // Observers are registered before the first computation starts, so a sample saved while its
    // queries run still causes a recomputation of its type.
    for (const auto& type : types) {
        controller->storeTokens_.push_back(controller->healthStore_->addObserverForTypeHandler(
            type, [weak](const XJObjectTypeRef& changed, const std::vector<XJSampleRef>&, const std::vector<KQUUID>&) {
                // The range is queried again instead of being widened from the samples passed in,
                // because a deletion can shrink it and brings only identifiers.
                if (auto self = weak.lock())
                    self->_computeRanges({changed}, [weak](Ranges ranges) {
                        if (auto strong = weak.lock()) strong->_mainQueue_merge(ranges, false);
                    });
            }));
    }
    controller->_computeRanges(types, [weak](Ranges ranges) {
        if (auto self = weak.lock()) self->_mainQueue_merge(ranges, true);
    });
    return controller;
}

XJSampleTypeDateRangeController::~XJSampleTypeDateRangeController() {
    for (uint64_t token : storeTokens_) healthStore_->removeObserver(token);
}

XJValueRangeRef XJSampleTypeDateRangeController::dateRangeForSampleType(const XJObjectTypeRef& type) const {
    std::lock_guard lock(mutex_);
    if (!type || !ranges_) return emptyRange();
    auto found = ranges_->find(type->identifier());
    return found == ranges_->end() ? emptyRange() : found->second;
}

std::optional<std::map<std::string, XJValueRangeRef>> XJSampleTypeDateRangeController::dateRangesBySampleType() const {
    std::lock_guard lock(mutex_);
    return ranges_;
}

void XJSampleTypeDateRangeController::addObserver(const std::shared_ptr<XJSampleTypeDateRangeControllerObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.add(observer);
}

void XJSampleTypeDateRangeController::removeObserver(const std::shared_ptr<XJSampleTypeDateRangeControllerObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.remove(observer);
}

void XJSampleTypeDateRangeController::_computeRanges(const std::vector<XJObjectTypeRef>& types,
                                                     std::function<void(Ranges)> done) const {
    // One slot per query, each written once by that query's own queue.
    struct Results {
        // The two queries of a type share one map entry, and queries of different types insert
        // into the same map, so every write takes this lock.
        std::mutex mutex;
        std::map<std::string, std::pair<KQValue, KQValue>> ends;
    };
    auto results = std::make_shared<Results>();
    auto group = KQGroup::create();
    for (const auto& type : types) {
        for (bool earliest : {true, false}) {
            group->enter();
            // The flag picks both the key and the direction, so a limit of one sample is enough.
            // With samples of 1 to 3 May and 2 to 9 May, ascending start gives 1 May and
            // descending end gives 9 May; the ends may come from different samples.
            KQSortDescriptor sort{earliest ? XJSampleSortIdentifierStartDate : XJSampleSortIdentifierEndDate, earliest};
            auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
                type, std::nullopt, 1, {sort},
                [results, group, identifier = type->identifier(), earliest](const auto&, auto samples, KQErrorRef) {
                    if (samples && !samples->empty()) {
                        std::lock_guard lock(results->mutex);
                        auto& ends = results->ends[identifier];
                        (earliest ? ends.first : ends.second) =
                            earliest ? KQValue(samples->front()->startDate()) : KQValue(samples->front()->endDate());
                    }
                    // Leaves on every outcome, including an error or no samples; a missed leave
                    // would keep the group from ever notifying, and `done` would not run.
                    group->leave();
                });
            healthStore_->executeQuery(query);
        }
    }
    group->notify(KQQueue::main(), [results, types, done = std::move(done)] {
        Ranges ranges;
        std::lock_guard lock(results->mutex);
        for (const auto& type : types) {
            auto found = results->ends.find(type->identifier());
            // A type without results still gets an entry, so that deleting its last sample
            // replaces the old range in the merge instead of leaving it in place.
            ranges[type->identifier()] = found == results->ends.end()
                                             ? emptyRange()
                                             : XJValueRange::valueRangeWithMinValueMaxValue(found->second.first, found->second.second);
        }
        done(std::move(ranges));
    });
}

void XJSampleTypeDateRangeController::_mainQueue_merge(const Ranges& computed, bool first) {
    Ranges changed;
    std::vector<std::shared_ptr<XJSampleTypeDateRangeControllerObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        // A change computed before the first computation ended is newer: it is applied after it.
        if (!first && !ranges_) {
            // Held back without telling anyone; a second early change of the same type overwrites
            // the first.
            for (const auto& [identifier, range] : computed) pendingBeforeFirst_[identifier] = range;
            return;
        }
        const Ranges before = ranges_.value_or(Ranges());
        if (!ranges_) ranges_.emplace();
        Ranges merged = computed;
        if (first)
            for (const auto& [identifier, range] : std::exchange(pendingBeforeFirst_, {})) merged[identifier] = range;
        for (const auto& [identifier, range] : merged) {
            auto old = before.find(identifier);
            // A type seen for the first time is compared with the empty range, so the first
            // computation announces only types that have samples.
            const bool same = old == before.end() ? range->isEqual(*emptyRange()) : old->second->isEqual(*range);
            (*ranges_)[identifier] = range;
            if (!same) changed[identifier] = range;
        }
        // Strong references are copied under the lock and called after it is released: an observer
        // may ask for a range from its callback, which takes this same non-recursive mutex.
        observers = observers_.allObjects();
    }
    if (changed.empty()) return;
    for (const auto& observer : observers) observer->sampleTypeDateRangeControllerDidUpdateDateRanges(*this, changed);
}
