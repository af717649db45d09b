/*
 * Keeps the newest sample of one display type and tells observers after each load attempt. Nothing
 * is read until the first observer is added; after that, sample updates and invalidateValue lead
 * to _load. One query runs at a time, and requests made meanwhile collapse into a single
 * follow-up. Updates and query answers hop to the main queue, where all the state is changed, so
 * no lock is used.
 */
#include "platform/kits/healthinterface/XJValueDataProvider.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJValueDataProvider)

std::shared_ptr<XJValueDataProvider> XJValueDataProvider::initWithDisplayTypeHealthStoreUpdateController(
    std::shared_ptr<const XJDisplayType> displayType, std::shared_ptr<XJHealthStore> healthStore,
    std::shared_ptr<XJSampleTypeUpdateController> updateController) {
    auto provider = std::shared_ptr<XJValueDataProvider>(new XJValueDataProvider());
    provider->displayType_ = std::move(displayType);
    provider->healthStore_ = std::move(healthStore);
    provider->updateController_ = std::move(updateController);
    // Registered at creation, but updates that arrive before the first observer are ignored
    // through started_.
    if (provider->updateController_ && provider->displayType_ && provider->displayType_->sampleType())
        provider->updateController_->addObserverForType(provider, provider->displayType_->sampleType());
    return provider;
}

XJValueDataProvider::~XJValueDataProvider() = default;

void XJValueDataProvider::addObserver(const std::shared_ptr<XJValueDataProviderObserver>& observer) {
    observers_.add(observer);
    // Later observers start no load of their own. They can read currentValue at once and are
    // called after the next load.
    if (!started_) {
        started_ = true;
        _load();
    }
}

void XJValueDataProvider::invalidateValue() {
    // The value is gone at once, but observers are not told until the new load has answered.
    loaded_ = false;
    value_.reset();
    _load();
}

void XJValueDataProvider::updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController&,
                                                                                            const XJObjectTypeRef&,
                                                                                            const std::vector<XJSampleRef>&,
                                                                                            const std::vector<KQUUID>&) {
    // Told on the update controller's queue.
    std::weak_ptr<XJValueDataProvider> weak = std::static_pointer_cast<XJValueDataProvider>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock(); self && self->started_) self->_load();
    });
}

void XJValueDataProvider::_load() {
    const XJSampleTypeRef type = displayType_ ? displayType_->sampleType() : nullptr;
    if (!healthStore_ || !type) return;
    // A load asked for while one runs waits for it, so answers never land out of order.
    if (loading_) {
        reloadAfterLoad_ = true;
        return;
    }
    loading_ = true;
    const uint64_t generation = ++generation_;
    std::weak_ptr<XJValueDataProvider> weak = std::static_pointer_cast<XJValueDataProvider>(shared_from_this());
    // Sorted by end date descending with a limit of 1, so the single sample returned is the
    // newest.
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        type, std::nullopt, 1, {KQSortDescriptor{XJSampleSortIdentifierEndDate, false}},
        [weak, generation](const auto&, auto samples, KQErrorRef error) {
            KQQueue::main()->async([weak, generation, samples = std::move(samples), error] {
                auto self = weak.lock();
                if (!self || generation != self->generation_) return;
                self->loading_ = false;
                // On an error the previous value and loaded_ stay as they were. An answer without
                // samples sets loaded_ and leaves value_ empty, which tells "no data" from "not
                // loaded yet".
                if (!error) {
                    self->loaded_ = true;
                    self->value_.reset();
                    if (samples && !samples->empty()) self->value_ = XJValueDataProviderValue{samples->front(), samples->front()->endDate()};
                }
                // loading_ was cleared above, so this call really starts a query instead of
                // setting the flag again.
                if (self->reloadAfterLoad_) {
                    self->reloadAfterLoad_ = false;
                    self->_load();
                }
                // Runs after failed loads too, so an observer can't take the call as proof of a
                // new value.
                for (const auto& observer : self->observers_.allObjects()) observer->dataProviderDidUpdateValues(*self);
            });
        });
    healthStore_->executeQuery(query);
}
