/*
 * Combines two tables under one mutex: the listener identifiers registered per service, and the
 * availability values set per service. A query consults the first table before the second, so a
 * listener has to be added before any value other than 0 comes back. The test setter writes the
 * second table through the same shared controller, then leaves the mutex and queues the
 * notification for the main queue.
 */
#include "platform/devicelink/QLXServiceAvailability.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(QLXServiceAvailabilityController)

std::shared_ptr<QLXServiceAvailabilityController> QLXServiceAvailabilityController::sharedInstance() {
    return KQShared<QLXServiceAvailabilityController>::get(
        [] { return std::shared_ptr<QLXServiceAvailabilityController>(new QLXServiceAvailabilityController()); });
}

void QLXServiceAvailabilityController::addListenerIDForService(const std::string& listenerID, const std::string& service) {
    std::lock_guard lock(mutex_);
    listeners_[service].insert(listenerID);
}

void QLXServiceAvailabilityController::removeListenerIDForService(const std::string& listenerID,
                                                                  const std::string& service) {
    std::lock_guard lock(mutex_);
    auto found = listeners_.find(service);
    // Removing an unknown service or identifier does nothing. A set that becomes empty stays in
    // the map and reads the same as no entry.
    if (found != listeners_.end()) found->second.erase(listenerID);
}

int64_t QLXServiceAvailabilityController::availabilityForListenerIDForService(const std::string& listenerID,
                                                                             const std::string& service) const {
    std::lock_guard lock(mutex_);
    auto found = listeners_.find(service);
    if (found == listeners_.end() || !found->second.count(listenerID)) return 0;
    auto off = unavailable_.find(service);
    // No entry means 1. Despite the map's name, an entry can hold 1 too: setting 0 and then 1
    // leaves a stored 1.
    return off == unavailable_.end() ? 1 : off->second;
}

std::set<std::string> QLXServiceAvailabilityController::listenersForService(const std::string& service) const {
    std::lock_guard lock(mutex_);
    auto found = listeners_.find(service);
    return found == listeners_.end() ? std::set<std::string>{} : found->second;
}

void QLXServiceAvailabilityTesting::setAvailability(const std::string& service, int64_t availability) {
    auto controller = QLXServiceAvailabilityController::sharedInstance();
    {
        std::lock_guard lock(controller->mutex_);
        auto found = controller->unavailable_.find(service);
        int64_t before = found == controller->unavailable_.end() ? 1 : found->second;
        // The missing entry was read as 1 above, so setting 1 on an untouched service returns
        // here, with nothing stored and nothing posted.
        if (before == availability) return;
        controller->unavailable_[service] = availability;
    }
    // Posted outside the lock because the mutex is not recursive and an observer may query the
    // controller. The captured shared_ptr keeps the raw pointer passed below valid until the block
    // has run.
    KQQueue::main()->async([controller, service] {
        KQDictionary info;
        info.set(KQValue(QLXServiceAvailabilityServiceKey), KQValue(service));
        KQNotificationCenter::defaultCenter().postNotificationName(QLXServiceAvailabilityDidChangeNotification,
                                                                   controller.get(), info);
    });
}
