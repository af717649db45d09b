/*
 * A page that waits for an alert of the migrating type and then reports itself done to the setup
 * flow. Receiving the delegate also makes it an observer of the global alert coordinator, and OK
 * or the awaited alert takes it off again. Alerts may arrive on another queue, so they are handled
 * on the main queue, and the coordinator's completion is called afterwards.
 */
#include "companion/optins/ZEBMigrationHoldScreenViewController.h"

#include "companion/optins/ZEBOptinViewController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(ZEBMigrationHoldScreenViewController)

namespace {

// The test is constantly true, so the page never skips itself; whether it is shown depends on the
// flow leading to it. The None shape describes a default view without buttons.
const bool registeredHold = ZEBRegisterOptinPage<ZEBMigrationHoldScreenViewController>(
    "ZEBMigrationHoldScreenViewController", {ZEBOptinAutomationShape::None, "", ""},
    "ZEBMigrationHoldScreenViewController", [] { return true; });

}  // namespace

std::shared_ptr<ZEBMigrationHoldScreenViewController> ZEBMigrationHoldScreenViewController::init() {
    auto page = std::shared_ptr<ZEBMigrationHoldScreenViewController>(new ZEBMigrationHoldScreenViewController());
    // This class does not derive from ZEBOptinViewController, so it repeats that class's order
    // here: page set-up first, style second.
    page->_initOptinPage();
    page->setStyle(96);
    return page;
}

void ZEBMigrationHoldScreenViewController::setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) {
    // The delegate is stored before observing starts, so an alert that arrives right after
    // registration finds someone to report to.
    ZEBPathmateController::setDelegate(std::move(delegate));
    ZEBGlobalAlertPresentationCoordinator::sharedInstance()->addAlertPresenterObserver(
        std::static_pointer_cast<ZEBMigrationHoldScreenViewController>(shared_from_this()));
    KQLogDefault(zeb_setup_log(), "ZEBMigrationHoldScreenViewController %{public}@",
                 "-[ZEBMigrationHoldScreenViewController setDelegate:]");
}

std::optional<std::string> ZEBMigrationHoldScreenViewController::titleString() { return ZEBOptinString("WENLOW_WAIT"); }
std::optional<std::string> ZEBMigrationHoldScreenViewController::detailString() {
    return ZEBOptinString("WENLOW_WAIT_DETAIL");
}
std::optional<std::string> ZEBMigrationHoldScreenViewController::okayButtonTitle() { return ZEBOptinString("OK"); }
std::optional<std::string> ZEBMigrationHoldScreenViewController::imageResource() {
    return ZEBDeviceAssetPath("Screen-Diagnostics");
}

void ZEBMigrationHoldScreenViewController::okayButtonPressed() {
    // Unregistered before the flow is dismissed, so a later migration alert does not try to finish
    // a page the user has already left.
    ZEBGlobalAlertPresentationCoordinator::sharedInstance()->removeAlertPresenterObserver(this);
    if (auto app = ZEBPreferencesAppController::shared()) app->dismissSetupFlowCompleteAnimated(false, true);
}

void ZEBMigrationHoldScreenViewController::learnMoreButtonPressed() {
    if (auto engine = delegate()) engine->pathmateControllerDone(shared_from_this());
}

// Ends the page for a migration alert. Observing stops first, so a second alert is not delivered
// to a page that is already done; with the delegate gone, only the unregistering happens.
void ZEBMigrationHoldScreenViewController::cleanupAndFinishPathmateController() {
    ZEBGlobalAlertPresentationCoordinator::sharedInstance()->removeAlertPresenterObserver(this);
    if (auto engine = delegate()) engine->pathmateControllerDone(shared_from_this());
}

void ZEBMigrationHoldScreenViewController::globalAlertPresentationCoordinatorPresentAlertWithCompletion(
    ZEBGlobalAlertPresentationCoordinator&, ZEBGlobalAlertType type, std::function<void()> completion) {
    // The queued block holds the page weakly, so waiting on the main queue does not keep a
    // dismissed page alive.
    std::weak_ptr<ZEBMigrationHoldScreenViewController> weak =
        std::static_pointer_cast<ZEBMigrationHoldScreenViewController>(shared_from_this());
    KQQueue::main()->async([weak, type, completion = std::move(completion)] {
        KQLogDefault(zeb_setup_log(), "ZEBMigrationHoldScreenViewController %{public}@ %{public}@",
                     "-[ZEBMigrationHoldScreenViewController globalAlertPresentationCoordinator:presentAlert:"
                     "withCompletion:]_block_invoke",
                     std::to_string(type));
        // Other alert types are logged but leave the page waiting.
        if (auto self = weak.lock(); self && type == ZEBGlobalAlertTypeMigrating) self->cleanupAndFinishPathmateController();
        // Called whatever the type and even when the page is gone, so whoever waits on the
        // completion is not left hanging. An empty function is skipped, since calling one would
        // throw.
        if (completion) completion();
    });
}
