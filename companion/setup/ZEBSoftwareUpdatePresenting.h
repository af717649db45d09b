#pragma once

// What the setup engine asks of the watch software-update page, a page of
// the software-update component made by its class name ("ZEBSoftwareUpdateController").

#include <functional>
#include <memory>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"

class UXNavigationController;

inline constexpr const char ZEBSoftwareUpdateControllerClassName[] = "ZEBSoftwareUpdateController";
// Posted by the update page when its attempt ended or the watch was up to date.
inline constexpr const char ZEBSoftwareUpdateDidCompleteNotification[] = "ZEBSoftwareUpdateDidCompleteNotification";

class ZEBSoftwareUpdatePresenting {
public:
    virtual ~ZEBSoftwareUpdatePresenting() = default;
    virtual void presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(
        const VXPairedDeviceRegistry::DeviceRef& device, bool userForcedUpdate,
        const std::shared_ptr<UXNavigationController>& controller, bool animated, std::function<void()> completion) = 0;
    // The updated watch's first boot: how far the wait is (seconds).
    virtual void displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(double elapsed, double total) = 0;
};
