#pragma once

// A bar button item that shows only a spinning activity indicator: a page
// puts it in place of its back button while the user must not leave.

#include <memory>

#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXNavigationController.h"

struct XTBarButtonSpinnerView {
    // Not spinning yet.
    static std::shared_ptr<UXBarButtonItem> init();
    // The item's indicator; nullptr for an item made otherwise.
    static std::shared_ptr<UXActivityIndicatorView> spinnerOf(const UXBarButtonItem& item);
    static void startAnimating(const UXBarButtonItem& item);
    static void stopAnimating(const UXBarButtonItem& item);
};
