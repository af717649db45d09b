#pragma once

// The notification-content-extension host: loads an extension bundle (kind
// "notification-extension"), makes its principal view controller, shows its
// view at the host's width, hands it notifications, drives size transitions
// and reads the size it asks for.

#include <memory>
#include <string>

#include "platform/ui/UXUserNotificationCenter.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char* KQBundleKindNotificationExtension = "notification-extension";

// What an extension's principal adopts besides being a view controller.
class UXNotificationContentExtension {
public:
    virtual ~UXNotificationContentExtension() = default;
    virtual void didReceiveNotification(const UXNotification& notification) = 0;
};

class UXNotificationExtensionHost {
public:
    // nullptr with `error` set when the bundle does not load or its principal
    // is no content extension.
    static std::unique_ptr<UXNotificationExtensionHost> loadBundle(const std::string& path, double width,
                                                                   std::string* error);
    // A principal already in the process (tests of the controller itself).
    static std::unique_ptr<UXNotificationExtensionHost> withController(std::shared_ptr<UXViewController> controller,
                                                                       double width, std::string* error);

    const std::shared_ptr<UXViewController>& controller() const { return controller_; }
    // Delivers the notification, then lays the view out once work on the main queue settled.
    void deliver(const UXNotification& notification);
    // The host gives the view `height`: a size transition, then layout.
    void transitionToHeight(double height);
    void layout();
    GRSize preferredContentSize() const { return controller_->preferredContentSize(); }

private:
    std::shared_ptr<UXViewController> controller_;
    double width_ = 0;
    double height_ = 0;
};
