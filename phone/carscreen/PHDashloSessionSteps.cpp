// Session steps of the phone app's car screen:
//   {"step": "carRecentsRows"}: logs the car Recents list's call rows and its first row's number
//     kind ("Car recents rows 2, first has a call 1")
//   {"step": "carCalls"}: logs how many calls are going on ("Car calls 1")
//   {"step": "carWindow"}: logs whether the car window is up ("Car window 1")

#include <optional>
#include <string>

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloManager.h"
#include "phone/carscreen/PHDashloRecentsViewController.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/stores/telephony/WXCallCenter.h"

namespace {

using StepError = std::optional<std::string>;

std::shared_ptr<PHDashloRecentsViewController> carRecents() {
    auto root = PHDashloManager::sharedDashloManager() ? PHDashloManager::sharedDashloManager()->rootContainerViewController() : nullptr;
    if (!root || !root->mainMenuContainerViewController()) return nullptr;
    for (const auto& item : root->mainMenuContainerViewController()->rootViewControllerDictionaries())
        if (auto recents = kq::as<PHDashloRecentsViewController>(item.controllerInstance)) return recents;
    return nullptr;
}

StepError carRecentsRows(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto recents = carRecents();
    if (!recents) return std::string("there is no car Recents list");
    const auto& calls = recents->recentCalls();
    KQLogDefault(PHDefaultLog(), "Car recents rows %lld, first has a call %d", static_cast<long long>(calls ? calls->size() : 0),
                 recents->recentCallAtIndex(0) ? 1 : 0);
    return std::nullopt;
}

StepError carCalls(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    KQLogDefault(PHDefaultLog(), "Car calls %lld", static_cast<long long>(WXCallCenter::sharedInstance()->currentCallCount()));
    return std::nullopt;
}

StepError carWindow(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto manager = PHDashloManager::sharedDashloManager();
    KQLogDefault(PHDefaultLog(), "Car window %d", manager && manager->dashloWindow() ? 1 : 0);
    return std::nullopt;
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("carRecentsRows", carRecentsRows);
    KQSessionSteps::registerStep("carCalls", carCalls);
    KQSessionSteps::registerStep("carWindow", carWindow);
    return true;
}();

}  // namespace
