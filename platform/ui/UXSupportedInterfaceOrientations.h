#pragma once

// Which orientations the interface may take, asked down from a root
// controller: a navigation controller asks its delegate when the delegate
// answers, else its top controller; a tab bar controller asks its selected
// controller; any other controller gives its own answer when it has one,
// else every orientation. Main thread.

#include <memory>

#include "platform/ui/UXInterfaceOrientationMask.h"

class UXViewController;
class UXNavigationController;

// A controller with an answer of its own.
class UXInterfaceOrientationSource {
public:
    virtual ~UXInterfaceOrientationSource() = default;
    virtual UXInterfaceOrientationMask supportedInterfaceOrientations() const = 0;
};

// A navigation controller's delegate that answers for the whole stack.
class UXNavigationControllerOrientationDelegate {
public:
    virtual ~UXNavigationControllerOrientationDelegate() = default;
    virtual UXInterfaceOrientationMask navigationControllerSupportedInterfaceOrientations(UXNavigationController& navigationController) const = 0;
};

UXInterfaceOrientationMask UXSupportedInterfaceOrientationsOfController(const std::shared_ptr<UXViewController>& controller);
