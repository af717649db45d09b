/*
 * Reads and saves the order of sources for a data type through a health store, and tells observers
 * about a new order. A save goes to the store first, and its callback then queues the observer
 * calls on the main queue. Reads go straight to the caller's completion and notify nobody.
 */
#include "health/Models/QVSourceOrderController.h"

#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVSourceOrderController)

std::shared_ptr<QVSourceOrderController> QVSourceOrderController::initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore) {
    auto controller = std::shared_ptr<QVSourceOrderController>(new QVSourceOrderController());
    controller->healthStore_ = std::move(healthStore);
    return controller;
}

std::shared_ptr<QVSourceOrderController> QVSourceOrderController::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "QVSourceOrderController");
}

void QVSourceOrderController::getOrderedSourcesForDataTypeWithCompletion(const XJObjectTypeRef& dataType, OrderCompletion completion) {
    // With no store the call returns without ever running the completion.
    if (!completion || !healthStore_) return;
    // The store's error is dropped, so the completion sees only the optional sources, and there is
    // no hop to the main queue as there is after a save.
    healthStore_->orderedSourcesForObjectTypeCompletion(
        dataType, [completion, dataType](std::optional<std::vector<XJSourceRef>> sources, KQErrorRef) { completion(sources, dataType); });
}

void QVSourceOrderController::setOrderedSourcesDataType(const std::vector<XJSourceRef>& orderedSources, const XJObjectTypeRef& dataType) {
    if (!healthStore_) return;
    // A weak pointer keeps a pending save from extending the controller's life; shared_from_this()
    // needs the controller to be owned by a shared_ptr already.
    std::weak_ptr<QVSourceOrderController> weak = std::static_pointer_cast<QVSourceOrderController>(shared_from_this());
    healthStore_->updateOrderedSourcesForObjectTypeCompletion(
        orderedSources, dataType, [weak, orderedSources, dataType](bool success, KQErrorRef) {
            if (!success) KQLogError(XJLogLegacy(), "Error saving source order");
            // The observers learn the order the user chose even when the store kept the old one.
            if (!weak.lock()) return;
            KQQueue::main()->async([weak, orderedSources, dataType] {
                // Locked again because the controller can go away while this block waits in the
                // queue.
                if (auto self = weak.lock()) self->_notifyObserversForDataTypeWithProviders(dataType, orderedSources);
            });
        });
}

void QVSourceOrderController::addObserver(const std::shared_ptr<QVSourceOrderObserver>& observer) { observers_.add(observer); }

void QVSourceOrderController::removeObserver(const std::shared_ptr<QVSourceOrderObserver>& observer) { observers_.remove(observer); }

void QVSourceOrderController::_notifyObserversForDataTypeWithProviders(const XJObjectTypeRef& dataType,
                                                                     const std::vector<XJSourceRef>& providers) {
    for (const auto& observer : observers_.allObjects()) observer->sourceOrderUpdatedWithOrderDataType(providers, dataType);
}
