/*
 * Serves as the base for a settings app's root navigation, passing the recursive pop to
 * XTPopRecursivelyToRootController and logging wake and lock events. Of the event methods only
 * didLock does more than log.
 */
#include "platform/settingskit/XTRootNavigationController.h"

#include "platform/log/KQLog.h"
#include "platform/settingskit/XTSplitViewController.h"

namespace {
KQ_LOG_HANDLE(rootLog, "com.kq.settingskit", "root")
}  // namespace

KQ_REGISTER_CLASS(XTRootNavigationController)

std::shared_ptr<XTRootNavigationController> XTRootNavigationController::init() {
    auto root = std::shared_ptr<XTRootNavigationController>(new XTRootNavigationController());
    root->_initWithRootViewController(nullptr);
    return root;
}

void XTRootNavigationController::popRecursivelyToRootController() {
    XTPopRecursivelyToRootController(std::static_pointer_cast<UXNavigationController>(shared_from_this()));
}

void XTRootNavigationController::didWake() { KQLogDefault(rootLog(), "didWake"); }

void XTRootNavigationController::didLock() {
    KQLogDefault(rootLog(), "didLock");
    // An override of didLock that does not call this one loses the handleLock call as well.
    handleLock();
}

void XTRootNavigationController::willUnlock() { KQLogDefault(rootLog(), "willUnlock"); }

void XTRootNavigationController::didUnlock() { KQLogDefault(rootLog(), "didUnlock"); }
