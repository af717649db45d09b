#include "platform/stores/telephony/WXAudioSystemController.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/media/MDSystemController.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(WXRoute)
KQ_REGISTER_CLASS(WXAudioRoute)
KQ_REGISTER_CLASS(WXAudioSystemController)

std::string WXRoute::description() const {
    return KQFormat("<WXRoute %@ uid=%@ picked=%d>", name_, uniqueIdentifier_, picked_ ? 1 : 0);
}

std::shared_ptr<WXAudioRoute> WXAudioRoute::initWithDictionary(const KQDictionary& d) {
    KQValue uid = d.get(MDController_RouteDescriptionKey_RouteUID);
    KQValue name = d.get(MDController_RouteDescriptionKey_MDAudioRouteName);
    if (!uid.isString() || uid.stringValue().empty() || !name.isString()) return nullptr;
    auto route = std::shared_ptr<WXAudioRoute>(new WXAudioRoute());
    route->description_ = d;
    route->uniqueIdentifier_ = uid.stringValue();
    route->name_ = name.stringValue();
    route->picked_ = d.get(MDController_RouteDescriptionKey_RouteCurrentlyPicked).boolValue();
    route->defaultType_ = d.get(MDController_RouteDescriptionKey_RouteType).stringValue() == MDController_PickableRouteType_Default;
    route->deviceType_ = d.get(MDController_RouteDescriptionKey_DeviceType).integerValue();
    route->carAudio_ = d.get(MDController_RouteDescriptionKey_IsCarAudio).boolValue();
    route->preferred_ = d.get(MDController_RouteDescriptionKey_IsPreferred).boolValue();
    route->bluetooth_ = d.get(MDController_RouteDescriptionKey_IsBluetooth).boolValue();
    route->bluetoothLE_ = d.get(MDController_RouteDescriptionKey_IsBluetoothLE).boolValue();
    return route;
}

std::shared_ptr<WXAudioSystemController> WXAudioSystemController::sharedAudioSystemController() {
    return KQShared<WXAudioSystemController>::get(
        [] { return std::shared_ptr<WXAudioSystemController>(new WXAudioSystemController()); });
}

bool WXAudioSystemController::isTTY() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tty_;
}

std::vector<KQDictionary> WXAudioSystemController::pickableRoutesForTTY() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ttyRoutes_;
}

std::vector<KQDictionary> WXAudioSystemController::bestGuessPickableRoutesForAnyCall() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bestGuess_;
}

namespace {
std::string categoryKey(const std::string& category, const std::optional<std::string>& mode) {
    return category + "/" + mode.value_or("");
}
}  // namespace

void WXAudioSystemController::getPickableRoutesForCategoryModeCompletion(
    const std::string& category, const std::optional<std::string>& mode,
    std::function<void(std::vector<KQDictionary>)> completion) const {
    std::vector<KQDictionary> routes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (silent_) return;
        auto it = byCategory_.find(categoryKey(category, mode));
        if (it != byCategory_.end()) routes = it->second;
    }
    KQQueue::global(KQQoS::UserInitiated)->async([completion = std::move(completion), routes] { completion(routes); });
}

void WXAudioSystemTesting::setTTY(bool tty, std::vector<KQDictionary> ttyRoutes) {
    auto c = WXAudioSystemController::sharedAudioSystemController();
    std::lock_guard<std::mutex> lock(c->mutex_);
    c->tty_ = tty;
    c->ttyRoutes_ = std::move(ttyRoutes);
}

void WXAudioSystemTesting::setSilent(bool silent) {
    auto c = WXAudioSystemController::sharedAudioSystemController();
    std::lock_guard<std::mutex> lock(c->mutex_);
    c->silent_ = silent;
}

void WXAudioSystemTesting::setBestGuessRoutes(std::vector<KQDictionary> routes) {
    auto c = WXAudioSystemController::sharedAudioSystemController();
    std::lock_guard<std::mutex> lock(c->mutex_);
    c->bestGuess_ = std::move(routes);
}

void WXAudioSystemTesting::setRoutesForCategoryMode(const std::string& category, const std::optional<std::string>& mode,
                                                    std::vector<KQDictionary> routes) {
    auto c = WXAudioSystemController::sharedAudioSystemController();
    std::lock_guard<std::mutex> lock(c->mutex_);
    c->byCategory_[categoryKey(category, mode)] = std::move(routes);
}

void WXAudioSystemTesting::postRoutesChanged() {
    KQNotificationCenter::defaultCenter().postNotificationName(WXAudioSystemAudioPickableRoutesChanged);
}

KQDictionary WXAudioSystemTesting::route(const std::string& name, const std::string& uid, bool defaultType, bool picked) {
    return KQDictionary{{MDController_RouteDescriptionKey_MDAudioRouteName, name},
                        {MDController_RouteDescriptionKey_RouteUID, uid},
                        {MDController_RouteDescriptionKey_RouteType,
                         defaultType ? MDController_PickableRouteType_Default : MDController_PickableRouteType_Wireless},
                        {MDController_RouteDescriptionKey_RouteCurrentlyPicked, picked}};
}
