#pragma once

// The alerts every account sign-in shares: the no-connection alert that
// stops a sign-in before it starts, and the alert for a failed sign-in.

#include <memory>

#include "platform/core/KQError.h"
#include "platform/ui/UXViewController.h"

class ZEBOrvaneIDLoginViewController {
public:
    // YES when it presented the airplane-mode alert (airplane mode on and Wi-Fi off); the caller then stops.
    static bool showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(
        const std::shared_ptr<UXViewController>& presenter);
    // Nothing for a cancelled sign-in; otherwise the alert for the error.
    static void showAlertForLoginFailureWithErrorPresentingViewController(const KQErrorRef& error,
                                                                          const std::shared_ptr<UXViewController>& presenter);
};
