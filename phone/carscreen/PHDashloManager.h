#pragma once

// The phone app's one object that knows about the car screen: while a car
// screen is attached it keeps a window there with the car-screen root
// controller, and a broadcaster of the car's telephone buttons; all of it
// goes when that screen disconnects and is made anew on the next connect.

#include <memory>
#include <mutex>

#include "phone/PhoneBaseViewController.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

class PHDashloRootContainerViewController;

// The screenshot's file, inside the app's own temporary folder under the root.
inline constexpr const char PHDashloScreenshotFileName[] = "dravel_screenshot.png";

class PHDashloManager : public KQObject, public PhoneDashloManaging {
    KQ_CLASS(PHDashloManager, KQObject)

public:
    static std::shared_ptr<PHDashloManager> sharedDashloManager();
    static std::shared_ptr<PHDashloManager> init();
    ~PHDashloManager() override;

    static bool shouldLimitKeypadAccess();
    void screenDidConnectNotification(const KQNotification& notification);
    void screenDidDisconnectNotification(const KQNotification& notification);
    void attachDashloToScreen(const std::shared_ptr<UXScreen>& screen);
    void screenshotDashloScreen();
    // "<root>/tmp/com.orvane.callwright", made with mode 0700 on first use.
    static std::string privateTemporaryDirectory();
    std::shared_ptr<UXNavigationController> dashloNavigationController() const;
    bool activeInterfaceMechanismIsHardware() const;

    std::shared_ptr<UXWindow> dashloWindow() const override;
    void setDashloWindow(std::shared_ptr<UXWindow> window);
    std::shared_ptr<PHDashloHardwareControlsBroadcaster> hardwareControlsBroadcaster() const;
    void setHardwareControlsBroadcaster(std::shared_ptr<PHDashloHardwareControlsBroadcaster> broadcaster);
    std::shared_ptr<PHDashloRootContainerViewController> rootContainerViewController() const;
    void setRootContainerViewController(std::shared_ptr<PHDashloRootContainerViewController> controller);

protected:
    PHDashloManager() = default;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<PHDashloHardwareControlsBroadcaster> broadcaster_;
    std::shared_ptr<PHDashloRootContainerViewController> root_;
    KQObserverToken connectObserver_, disconnectObserver_;
};
