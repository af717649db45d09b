/*
 * Runs the passcode sheet of a settings row, from building the controller the row names to
 * reporting its close. XTShowPINSheet sets the row and delegate before it presents; enterPasscode
 * then checks the typed text and, on success, goes through the delegate into dismissPINPane. The
 * delegate is held weakly, so a list that is gone is simply not told.
 */
#include "platform/settingskit/XTPasscodeController.h"

#include "platform/device/KQDeviceManagement.h"
#include "platform/log/KQLog.h"

namespace {
KQ_LOG_HANDLE(passcodeLog, "com.kq.settingskit", "passcode")
}  // namespace

std::shared_ptr<XTPasscodePane> XTPasscodePane::init() { return std::shared_ptr<XTPasscodePane>(new XTPasscodePane()); }

std::shared_ptr<XTPasscodeController> XTPasscodeController::init() {
    return std::shared_ptr<XTPasscodeController>(new XTPasscodeController());
}

int64_t XTPasscodeController::mode() const {
    return specifier_ ? specifier_->propertyForKey(XTPINModeKey).integerValue() : 0;
}

bool XTPasscodeController::enterPasscode(const std::string& passcode) {
    KQErrorRef error;
    if (!KQDeviceManagement::sharedConnection()->unlockDeviceWithPasscode(passcode, &error)) return false;
    // The delegate hears of the acceptance before the close. If it closes the sheet from this
    // call, the dismissPINPane below returns at once.
    if (auto delegate = delegate_.lock()) delegate->didAcceptEnteredPIN(*this);
    dismissPINPane();
    return true;
}

void XTPasscodeController::dismissPINPane() {
    if (dismissed_) return;
    // Set before anything is called out to, so the delegate is told of the close once.
    dismissed_ = true;
    // Keeps the controller alive until the delegate has been called, even if dismissing drops the
    // last other reference.
    auto self = std::static_pointer_cast<XTPasscodeController>(shared_from_this());
    if (presentingViewController()) dismissViewControllerAnimatedCompletion(true, nullptr);
    if (auto delegate = delegate_.lock()) delegate->devicePINControllerDidDismissPINPane(*self);
}

std::shared_ptr<XTPasscodeController> XTShowPINSheet(XTListController& list, const XTSpecifierRef& row) {
    const std::string name = row ? row->propertyForKey(XTSetupCustomClassKey).stringValue() : "";
    const KQClass* cls = KQClass::named(name);
    auto controller = cls ? kq::as<XTPasscodeController>(cls->create()) : nullptr;
    if (!controller) {
        KQLogError(passcodeLog(), "No passcode controller class %{public}@", name);
        return nullptr;
    }
    controller->setSpecifier(row);
    if (auto delegate = std::dynamic_pointer_cast<XTPasscodeControllerDelegate>(list.shared_from_this()))
        controller->setPinDelegate(delegate);
    list.presentViewControllerAnimatedCompletion(controller, true, nullptr);
    return controller;
}
