/*
 * Relays the store's change records to observers registered by type. A map guarded by the mutex
 * pairs each watched type's store token with its weak set of observers. A change goes from the
 * store's handler to the serial queue, and the delivery there copies the observers under the lock
 * and calls them outside it.
 */
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"

KQ_REGISTER_CLASS(XJSampleTypeUpdateController)

std::shared_ptr<XJSampleTypeUpdateController> XJSampleTypeUpdateController::initWithHealthStore(
    std::shared_ptr<XJHealthStore> healthStore) {
    auto controller = std::shared_ptr<XJSampleTypeUpdateController>(new XJSampleTypeUpdateController());
    controller->healthStore_ = std::move(healthStore);
    controller->queue_ = KQQueue::serial("com.orvane.rivora.sampleTypeUpdates");
    return controller;
}

XJSampleTypeUpdateController::~XJSampleTypeUpdateController() {
    for (const auto& [identifier, watched] : watched_) healthStore_->removeObserver(watched.storeToken);
}

void XJSampleTypeUpdateController::addObserverForType(const std::shared_ptr<XJSampleTypeUpdateControllerObserver>& observer,
                                                      const XJObjectTypeRef& type) {
    if (!observer || !type) return;
    std::lock_guard lock(mutex_);
    // Only a newly made entry goes on to register with the store, so a type with several observers
    // has one store token and each change is delivered once.
    auto [entry, made] = watched_.try_emplace(type->identifier());
    entry->second.observers.add(observer);
    if (!made) return;
    // shared_from_this needs the controller to be owned by a shared_ptr, as the factory arranges.
    std::weak_ptr<XJSampleTypeUpdateController> weak =
        std::static_pointer_cast<XJSampleTypeUpdateController>(shared_from_this());
    entry->second.storeToken = healthStore_->addObserverForTypeHandler(
        type, [weak](const XJObjectTypeRef& changed, const std::vector<XJSampleRef>& added, const std::vector<KQUUID>& removed) {
            auto self = weak.lock();
            if (!self) return;
            // The records arrive by reference and the block runs later, so it captures copies; the
            // weak capture keeps queued work from prolonging the controller's life.
            self->queue_->async([weak, changed, added, removed] {
                if (auto strong = weak.lock()) strong->_deliver(changed, added, removed);
            });
        });
}

void XJSampleTypeUpdateController::removeObserverForType(const std::shared_ptr<XJSampleTypeUpdateControllerObserver>& observer,
                                                         const XJObjectTypeRef& type) {
    if (!observer || !type) return;
    std::lock_guard lock(mutex_);
    auto entry = watched_.find(type->identifier());
    if (entry == watched_.end()) return;
    entry->second.observers.remove(observer);
    if (entry->second.observers.count() > 0) return;
    healthStore_->removeObserver(entry->second.storeToken);
    watched_.erase(entry);
}

void XJSampleTypeUpdateController::_deliver(const XJObjectTypeRef& type, const std::vector<XJSampleRef>& added,
                                            const std::vector<KQUUID>& removed) {
    std::vector<std::shared_ptr<XJSampleTypeUpdateControllerObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        auto entry = watched_.find(type->identifier());
        // A delivery queued before the last observer left can run after the entry is erased; it is
        // then dropped.
        if (entry == watched_.end()) return;
        observers = entry->second.observers.allObjects();
    }
    // Runs unlocked so that an observer can add or remove itself here. One removed after the copy
    // was taken still receives this update.
    for (const auto& observer : observers)
        observer->updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(*this, type, added, removed);
}
