/*
 * Keeps the routing attributes in one dictionary of a shared controller, with a mutex around each
 * access. The test class can plant an error that makes the next set of the picked route fail.
 */
#include "platform/media/MDSystemController.h"

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(MDSystemController)

std::shared_ptr<MDSystemController> MDSystemController::sharedInstance() {
    return KQShared<MDSystemController>::get([] { return std::shared_ptr<MDSystemController>(new MDSystemController()); });
}

KQValue MDSystemController::attributeForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attributes_.get(key);
}

bool MDSystemController::setAttributeForKeyError(const KQValue& value, const std::string& key, KQErrorRef* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (key == MDController_PickedRouteAttribute && refuseNextPick_) {
        // Taking the error also clears it, so a refusal works once and the following set is
        // stored.
        if (error) *error = std::exchange(refuseNextPick_, nullptr);
        else refuseNextPick_ = nullptr;
        return false;
    }
    attributes_.set(key, value);
    return true;
}

// A second call replaces a pending refusal, and a null error cancels it.
void MDSystemControllerTesting::refuseNextPickedRoute(KQErrorRef error) {
    auto controller = MDSystemController::sharedInstance();
    std::lock_guard<std::mutex> lock(controller->mutex_);
    controller->refuseNextPick_ = std::move(error);
}

void MDSystemControllerTesting::setHeadphoneJackConnected(bool connected) {
    auto controller = MDSystemController::sharedInstance();
    std::lock_guard<std::mutex> lock(controller->mutex_);
    // Written directly, because setAttributeForKeyError would lock the mutex already held here.
    controller->attributes_.set(MDSystemController_HeadphoneJackIsConnectedAttribute, connected);
}
