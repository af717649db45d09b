/*
 * Ties the source view's alpha to the alert's appearance callbacks, 0 on appearing and 1 on
 * disappearing, each time after the base class has done its part.
 */
#include "phone/shared/Keypad/PHDialerAlertController.h"

KQ_REGISTER_CLASS(PHDialerAlertController)

std::shared_ptr<PHDialerAlertController> PHDialerAlertController::alertControllerWithTitleMessagePreferredStyle(
    std::optional<std::string> title, std::optional<std::string> message, UXAlertControllerStyle style) {
    auto alert = std::shared_ptr<PHDialerAlertController>(new PHDialerAlertController());
    alert->_initWithTitleMessagePreferredStyle(std::move(title), std::move(message), style);
    return alert;
}

void PHDialerAlertController::viewWillAppear(bool animated) {
    UXAlertController::viewWillAppear(animated);
    if (auto source = sourceView()) source->setAlpha(0);
}

void PHDialerAlertController::viewWillDisappear(bool animated) {
    UXAlertController::viewWillDisappear(animated);
    // The alpha returns to a fixed 1, whatever it was before.
    if (auto source = sourceView()) source->setAlpha(1);
}
