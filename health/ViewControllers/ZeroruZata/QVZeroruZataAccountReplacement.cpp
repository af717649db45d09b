// The Data tab's side of a health-records login that turned out to belong to
// another patient: reconnect, or replace the account by the credential the
// provider offered (asking once more while cloud sync would spread the
// removal); and the pruning of old login data when the tab loads. Logs name
// the account by identifier only: its title and the credential stay out.

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// Passed to after() between the store's answer and the reload of the records page.
constexpr double kRecordsReloadDelay = 0.5;

// Gives the log a word even for a null account, so that callers need no check.
std::string identifierOf(const XJClinicalAccountRef& account) { return account ? account->identifier().UUIDString() : std::string("none"); }

std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("none"); }

}  // namespace

// Follows the chain of presented controllers to its end. If this page shows A and A shows B, the
// new controller goes on B; if B is already being dismissed, it goes on A, since it would
// otherwise hang on a controller that is leaving.
void QVZeroruZataViewController::_presentOnTop(const std::shared_ptr<UXViewController>& controller) {
    std::shared_ptr<UXViewController> presenter = self();
    while (presenter->presentedViewController() && !presenter->presentedViewController()->isBeingDismissed())
        presenter = presenter->presentedViewController();
    presenter->presentViewControllerAnimatedCompletion(controller, true, nullptr);
}

void QVZeroruZataViewController::askToReplaceAccountWithCredentialPersistentID(const XJClinicalAccountRef& account,
                                                                               const std::string& credentialPersistentID) {
    // The title is read below, so a null account ends here without an alert.
    if (!account) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_RECONNECT_DIFFERENT_PATIENT_TITLE"),
        KQFormat(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_%@_RECONNECT_DIFFERENT_PATIENT_TEXT"), account->title()),
        UXAlertControllerStyle::Alert);
    // The handlers outlive this call: they hold the account and a copy of the credential
    // identifier, but the page only weakly, and do nothing once it is gone.
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_RECONNECT_RETRY"), UXAlertActionStyle::Default, [weak, account](UXAlertAction&) {
            if (auto page = weak.lock()) page->_reconnectGatewayAccount(account);
        }));
    // Replacing does not start yet; the next step first asks the store about cloud sync.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_RECONNECT_REPLACE"), UXAlertActionStyle::Destructive,
        [weak, account, credentialPersistentID](UXAlertAction&) {
            if (auto page = weak.lock()) page->askToReplaceAccountInNimbrelWithCredentialPersistentID(account, credentialPersistentID);
        }));
    _presentOnTop(alert);
}

void QVZeroruZataViewController::_reconnectGatewayAccount(const XJClinicalAccountRef& account) {
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    QVBeginReloginSessionWithClinicalSourcesDataProvider(
        account, profile_->clinicalSourcesDataProvider(),
        [weak](std::shared_ptr<UXInAppBrowserViewController> browser, std::shared_ptr<UXAlertController> alert) {
            // The session's answer is moved to the main queue before any view is touched.
            KQQueue::main()->async([weak, browser, alert] {
                auto page = weak.lock();
                if (!page) return;
                // Reached for a browser, an alert and neither alike, so the table takes touches
                // again however the session ended.
                if (page->isViewLoaded()) page->tableView()->setUserInteractionEnabled(true);
                if (browser) {
                    // The browser is presented from the page itself, so whatever the page shows is
                    // dismissed first, without animation so that the two do not overlap. An alert
                    // is stacked on top instead, and is ignored when there is a browser.
                    if (auto shown = page->presentedViewController(); shown && !shown->isBeingDismissed())
                        page->dismissViewControllerAnimatedCompletion(false, nullptr);
                    page->presentViewControllerAnimatedCompletion(browser, true, nullptr);
                } else if (alert) {
                    page->_presentOnTop(alert);
                }
            });
        });
}

void QVZeroruZataViewController::askToReplaceAccountInNimbrelWithCredentialPersistentID(const XJClinicalAccountRef& account,
                                                                                       const std::string& credentialPersistentID) {
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    profile_->healthStore()->fetchCloudSyncStatusWithCompletion(
        [weak, account, credentialPersistentID](std::optional<XJCloudSyncStatus> status, KQErrorRef) {
            // The status is boiled down to one bool, true only when a status came back with
            // enabled set.
            KQQueue::main()->async([weak, account, credentialPersistentID, syncing = status && status->enabled] {
                auto page = weak.lock();
                if (!page) return;
                if (!syncing) {
                    page->_replaceGatewayAccountWithCredentialPersistentID(account, credentialPersistentID);
                    return;
                }
                KQLogDefault(XJLogQuillmere(), "Asking whether to replace account %{public}@ while cloud sync is on", identifierOf(account));
                auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
                    XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_REMOVE_LABEL"),
                    XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_RECONNECT_NIMBREL_REMOVE_MESSAGE"), UXAlertControllerStyle::Alert);
                // Confirming leads to the same replacement as the branch without sync.
                alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
                    XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_DATA_ACTION_TITLE"), UXAlertActionStyle::Destructive,
                    [weak, account, credentialPersistentID](UXAlertAction&) {
                        if (auto shown = weak.lock()) shown->_replaceGatewayAccountWithCredentialPersistentID(account, credentialPersistentID);
                    }));
                // No handler: cancelling leaves the account as it is.
                alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CANCEL"), UXAlertActionStyle::Default, nullptr));
                page->_presentOnTop(alert);
            });
        });
}

// Returns the first records page in the navigation stack, or null when there is none or no
// navigation controller. It is looked up anew at each use, because the stack can change between
// steps.
std::shared_ptr<QVMedicalRecordCategoryViewController> QVZeroruZataViewController::_findCategoryViewController() const {
    auto navigation = navigationController();
    if (!navigation) return nullptr;
    for (const auto& page : navigation->viewControllers())
        if (auto records = std::dynamic_pointer_cast<QVMedicalRecordCategoryViewController>(page)) return records;
    return nullptr;
}

void QVZeroruZataViewController::_replaceGatewayAccountWithCredentialPersistentID(const XJClinicalAccountRef& account,
                                                                                 const std::string& credentialPersistentID) {
    if (!account) return;
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    // The way back is queued on its own, so it neither waits for the replacement nor depends on
    // its result.
    KQQueue::main()->async([weak] {
        auto page = weak.lock();
        if (!page) return;
        if (page->presentedViewController()) page->dismissViewControllerAnimatedCompletion(true, nullptr);
        auto navigation = page->navigationController();
        if (!navigation) return;
        // With a stack of this page, a records page and an account page, this returns to the
        // records page; without a records page only the top page is popped.
        if (auto records = page->_findCategoryViewController()) {
            navigation->popToViewControllerAnimated(records, true);
            // A small rectangle at the origin brings the table to its top; the check leaves the
            // table alone when the view is not loaded.
            if (records->isViewLoaded()) records->tableView()->_scrollRectToTopAnimated({0, 0, 10, 10}, true);
        } else {
            navigation->popViewControllerAnimated(true);
        }
    });
    // Taken as text up front, so the completion can log it without holding the account.
    const std::string identifier = identifierOf(account);
    KQLogDefault(XJLogQuillmere(), "Replacing account %{public}@ by the credential its provider offered", identifier);
    profile_->healthRecordsStore()->replaceAccountWithNewAccountForAccountWithIdentifierUsingCredentialWithPersistentIDCompletion(
        account->identifier(), credentialPersistentID, [weak, identifier](bool success, KQErrorRef error) {
            if (success)
                KQLogDefault(XJLogQuillmere(), "Replaced account %{public}@", identifier);
            else
                KQLogError(XJLogQuillmere(), "Unable to replace account %{public}@: %{public}@", identifier, errorText(error));
            // Runs after success and failure alike. The page and the records page are looked up
            // again then, as either may be gone.
            KQQueue::main()->after(kRecordsReloadDelay, [weak] {
                auto page = weak.lock();
                if (!page) return;
                if (auto records = page->_findCategoryViewController()) records->reloadData();
            });
        });
}

void QVZeroruZataViewController::_pruneAuthenticationData() {
    auto records = profile_->healthRecordsStore();
    // A profile without a records store has nothing to prune.
    if (!records) return;
    // Captures the store, not the page, so the pruning goes on if the page is closed. It is handed
    // to a global queue and nothing here waits for it; only a failure leaves a trace, in the log.
    KQQueue::global(KQQoS::Default)->async([records] {
        records->pruneAuthenticationDataWithCompletion([](bool success, KQErrorRef error) {
            if (!success) KQLogError(XJLogQuillmere(), "Unable to prune old and invalid authentication data: %@", errorText(error));
        });
    });
}
