#pragma once

// A bar button item that shows only a spinning activity indicator: a page
// puts it in place of its back button while the user must not leave.

#include <memory>
#include <string>

#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXNavigationController.h"

struct XTBarButtonSpinnerView {
    // Not spinning yet.
    static std::shared_ptr<UXBarButtonItem> init();
    // The item's indicator; nullptr for an item made otherwise.
    static std::shared_ptr<UXActivityIndicatorView> spinnerOf(const UXBarButtonItem& item);
    static void startAnimating(const UXBarButtonItem& item);
    static void stopAnimating(const UXBarButtonItem& item);

    // A turning spinner in a navigation item's right slot, known by an
    // identifier; stopping it gives the slot back what it held. Main thread.
    static void startAnimatingInNavItemForIdentifier(const std::shared_ptr<UXNavigationItem>& navItem,
                                                     const std::string& identifier);
    static void stopAnimatingForIdentifier(const std::string& identifier);
    static bool isAnimatingForIdentifier(const std::string& identifier);
};
