/*
 * Runs the app's tab bar and three jobs around it: recording and replaying tab switches, showing
 * badges, and exporting health data to a share sheet. Switches travel through the profile's
 * activity manager as dictionaries holding a tab index. Badges are fetched from the health store
 * by domain and applied on the main queue. An export is steered by `exportResult_` (0 running, 1
 * finished, 2 cancelled) and closes with `_cleanUpExport`. Asynchronous callbacks hold the
 * controller weakly, so a pending one does not keep it alive.
 */
#include "health/QVTabBarController.h"

#include "health/Models/Export/QVExportManager.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXActivityTypes.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

// A null badge and one whose string is empty both become nullopt, so the item gets no value rather
// than an empty text; a badge reading "3" is passed on as "3".
void qv_setBadge(UXTabBarItem& item, const XJBadgeRef& badge) {
    const std::string text = badge ? badge->stringValue() : std::string();
    item.setBadgeValue(text.empty() ? std::nullopt : std::optional<std::string>(text));
}

std::shared_ptr<QVTabBarController> QVTabBarController::initWithProfile(const std::shared_ptr<QVProfile>& profile) {
    return _initWithProfileExportManager(profile, QVExportManager::initWithProfile(profile));
}

// Takes the export manager as an argument, so a caller can supply its own; `initWithProfile` makes
// the usual one.
std::shared_ptr<QVTabBarController> QVTabBarController::_initWithProfileExportManager(
    const std::shared_ptr<QVProfile>& profile, std::shared_ptr<QVExportManager> exportManager) {
    KQ_ASSERT(profile);
    // A shared_ptr must own the object before the badge registration below, which calls
    // shared_from_this; without an owner that call throws.
    auto controller = std::shared_ptr<QVTabBarController>(new QVTabBarController());
    controller->_initXJTabBarController();
    controller->profile_ = profile;
    controller->exportManager_ = std::move(exportManager);
    // The controller is its own delegate, which is how the should-select and did-select methods
    // below are reached.
    controller->setDelegate(std::static_pointer_cast<UXTabBarControllerDelegate>(controller));
    controller->restorationIdentifier_ = QVUserActivityRestorationIdentifier;
    controller->_registerForBadgeNotifications();
    return controller;
}

// Works from the stored observer token alone, since shared_from_this can no longer be used in a
// destructor.
QVTabBarController::~QVTabBarController() { _deregisterFromBadgeNotifications(); }

std::shared_ptr<QVUserActivityResponder> QVTabBarController::selfResponder() {
    return std::static_pointer_cast<QVTabBarController>(shared_from_this());
}

void QVTabBarController::viewDidAppear(bool animated) {
    XJTabBarController::viewDidAppear(animated);
    // Turns recording on in the profile's activity manager when the tabs appear; later appearances
    // just set the same value again.
    profile_->userActivityManager()->setRecordActivities(true);
}

void QVTabBarController::setViewControllersAnimated(const std::vector<std::shared_ptr<UXViewController>>& controllers,
                                                   bool animated, std::vector<std::shared_ptr<UXTabBarItem>> items) {
    (void)animated;
    setViewControllers(controllers, std::move(items));
    // Domains are kept by tab index, and another root may now sit at an index, so the badges are
    // asked for again.
    _updateBadges();
}

// ---- tab bar delegate

bool QVTabBarController::tabBarControllerShouldSelectViewController(UXTabBarController& tabBarController,
                                                                    const std::shared_ptr<UXViewController>& controller) {
    (void)tabBarController;
    // Refuses a tap only when it hits `noDoubleTapViewController_` while that tab is already
    // selected. A first tap on it goes through, and so does a repeated tap on another tab.
    return !(controller && controller == noDoubleTapViewController_ && controller == selectedViewController());
}

void QVTabBarController::tabBarControllerDidSelectViewController(UXTabBarController& tabBarController,
                                                                 const std::shared_ptr<UXViewController>& selected) {
    (void)tabBarController;
    // The activity stores an index, not a controller, so the selected root is looked up by
    // identity; a controller that is not a root records nothing.
    const auto& roots = viewControllers();
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == selected) addActivityForSwitchToIndex(i);
}

// ---- user activities

std::shared_ptr<QVUserActivityResponder> QVTabBarController::responderForTabRoot(const std::shared_ptr<UXViewController>& root) {
    // For a navigation controller the responder is the first screen of its stack, not the one on
    // top. An empty stack passes null on to `QVAsUserActivityResponder`.
    std::shared_ptr<UXViewController> screen = root;
    if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(root))
        screen = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
    return QVAsUserActivityResponder(screen);
}

// Records a transition from this controller to the tab's first screen. Index 2 gives a dictionary
// with 2 under `QVTabBarSetTabActivityKey`, the form `applyTransitionActivity` reads back. An
// index past the last tab is ignored.
void QVTabBarController::addActivityForSwitchToIndex(size_t index) {
    const auto& roots = viewControllers();
    if (index >= roots.size()) return;
    profile_->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(
        selfResponder(), responderForTabRoot(roots[index]), KQDictionary{{QVTabBarSetTabActivityKey, static_cast<int64_t>(index)}});
}

// Replays a recorded switch and returns the responder of the tab it selected. An activity without
// the tab key, or with an index out of range, leaves the selection alone and returns the empty
// responder: with four tabs, index 3 selects the last and 4 is refused.
std::shared_ptr<QVUserActivityResponder> QVTabBarController::applyTransitionActivity(const KQDictionary& activity) {
    if (!activity.contains(KQValue(QVTabBarSetTabActivityKey))) return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    const int64_t index = activity.get(QVTabBarSetTabActivityKey).integerValue();
    const auto& roots = viewControllers();
    // A chain from an archive or a URL may name a tab this device lacks.
    if (index < 0 || static_cast<size_t>(index) >= roots.size()) return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    setSelectedViewController(roots[static_cast<size_t>(index)]);
    auto responder = responderForTabRoot(selectedViewController());
    // Records the replayed switch through the same method that a user's tap goes through.
    addActivityForSwitchToIndex(static_cast<size_t>(index));
    return responder;
}

// What is saved is the activity manager's state; the controller adds nothing of its own, such as
// the selected index.
void QVTabBarController::encodeRestorableStateWithCoder(UXStateCoder& coder) const {
    profile_->userActivityManager()->encodeRestorableStateWithCoder(coder);
}

void QVTabBarController::decodeRestorableStateWithCoder(const UXStateCoder& coder) {
    profile_->userActivityManager()->decodeRestorableStateWithCoder(coder);
}

// Builds the chain from its far end: the deeper levels first, then the tab's entry in front of
// them, then an empty dictionary in front of that. Locators [2, 7] with start 0 give an empty
// entry, the tab entry holding 2, then whatever `QVZeroruZataViewController` returns for start 1.
// Locators [2] give just the first two.
KQArray QVTabBarController::activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start) {
    KQ_ASSERT(start < levelLocators.count());
    KQArray chain = start + 1 < levelLocators.count()
                        ? QVZeroruZataViewController::activitiesForLevelLocatorsStartAt(levelLocators, start + 1)
                        : KQArray();
    chain.insert(KQDictionary{{QVTabBarSetTabActivityKey, levelLocators[start]}}, 0);
    chain.insert(KQDictionary(), 0);
    return chain;
}

// ---- badges

void QVTabBarController::setBadgeNotificationDomainForTabAtIndex(int64_t domain, int64_t index) {
    // Remembered even if no tab sits at the index yet: the update below then returns early, and
    // `setViewControllersAnimated` asks again once there are tabs. A second call for the same
    // index replaces its domain.
    tabIndicesToNotificationDomains_[index] = domain;
    _updateBadgeForViewControllerAtIndexDomain(index, domain);
}

void QVTabBarController::_registerForBadgeNotifications() {
    std::weak_ptr<QVTabBarController> weak = std::static_pointer_cast<QVTabBarController>(shared_from_this());
    // The returned token is kept because deregistration needs it to remove this observer.
    badgeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVTabBarController>(
        weak, QVNotificationManagerBadgesDidUpdateNotificationName, nullptr, nullptr,
        [](QVTabBarController& self, const KQNotification&) { self._updateBadges(); });
}

void QVTabBarController::_deregisterFromBadgeNotifications() {
    KQNotificationCenter::defaultCenter().removeObserver(badgeObserver_);
    badgeObserver_.reset();
}

void QVTabBarController::_updateBadges() {
    for (const auto& [index, domain] : tabIndicesToNotificationDomains_) _updateBadgeForViewControllerAtIndexDomain(index, domain);
}

// Requests one tab's badge and applies it when the answer arrives. The root is captured, not the
// index, so if the tabs are rearranged meanwhile the badge still goes to the item of the root it
// was asked for, or nowhere if that root is gone.
void QVTabBarController::_updateBadgeForViewControllerAtIndexDomain(int64_t index, int64_t domain) {
    const auto& roots = viewControllers();
    if (index < 0 || static_cast<size_t>(index) >= roots.size()) return;
    std::weak_ptr<UXViewController> weakRoot = roots[static_cast<size_t>(index)];
    std::weak_ptr<QVTabBarController> weakSelf = std::static_pointer_cast<QVTabBarController>(shared_from_this());
    profile_->healthStore()->badgeForDomainCompletion(domain, [weakSelf, weakRoot](XJBadgeRef badge, KQErrorRef error) {
        // A null badge counts as a failed request and leaves the shown badge as it was; clearing
        // it takes a badge whose string is empty.
        if (!badge) {
            KQLogError(XJLogQuillmere(), "Error updating badge: %{public}@", error);
            return;
        }
        // The completion hops to the main queue before touching the tab bar item, and both weak
        // pointers are locked only there, since either object may go away during the wait.
        KQOperationQueue::mainQueue()->addOperationWithBlock([weakSelf, weakRoot, badge] {
            auto self = weakSelf.lock();
            auto root = weakRoot.lock();
            if (!self || !root) return;
            if (auto item = self->tabBarItemForViewController(root)) qv_setBadge(*item, badge);
        });
    });
}

// ---- export

void QVTabBarController::verifyExportWithPresentingViewController(const std::shared_ptr<UXViewController>& presenting) {
    if (!presenting) return;
    // Kept for the later steps, which present on this screen and dismiss from it. Choosing cancel
    // in the prompt forgets it; choosing yes leads to `_beginExport`.
    exportPresentingViewController_ = presenting;
    std::weak_ptr<QVTabBarController> weak = std::static_pointer_cast<QVTabBarController>(shared_from_this());
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        QVLocalizedString("EXPORT_TITLE"), QVLocalizedString("EXPORT_PROMPT"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CANCEL"), UXAlertActionStyle::Cancel,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->exportPresentingViewController_.reset();
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("EXPORT_YES"), UXAlertActionStyle::Default,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->_beginExport();
                                                                }));
    presenting->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

// Starts the export once the user has agreed: resets the state, shows a progress alert with a
// cancel button, asks for background time, then has the manager create the file. If the presenting
// screen is gone the export still runs, without an alert, and `_exportFinished` then removes its
// files.
void QVTabBarController::_beginExport() {
    isExporting_ = true;
    // Completion moves this from 0 to 1 and cancelling moves it from 0 to 2; whichever comes first
    // decides what the other does.
    exportResult_ = 0;
    std::weak_ptr<QVTabBarController> weak = std::static_pointer_cast<QVTabBarController>(shared_from_this());
    if (auto presenting = exportPresentingViewController_.lock()) {
        auto progress = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            QVLocalizedString("EXPORT_PREPARING_TITLE"), QVLocalizedString("EXPORT_PREPARING_MESSAGE"), UXAlertControllerStyle::Alert);
        progress->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CANCEL"), UXAlertActionStyle::Cancel,
                                                                       [weak](UXAlertAction&) {
                                                                           if (auto self = weak.lock()) self->_progressAlertCancelled();
                                                                       }));
        presenting->presentViewControllerAnimatedCompletion(progress, true, nullptr);
    }
    // On expiry the handler only gives the background task back; it neither cancels the export nor
    // changes its state.
    backgroundTask_ = UXApplication::sharedApplication()->beginBackgroundTaskWithNameExpirationHandler("Export", [weak] {
        KQLogDefault(KQLogHandle(), "Background handler called. Not running background tasks anymore.");
        if (auto self = weak.lock()) self->_endBackgroundTask();
    });
    exportManager_->createExportFileWithCompletion([weak](const std::optional<std::string>& fileURL, KQErrorRef) {
        // Moves to the main queue because the export fields are used without a lock and the next
        // steps present alerts. The later steps see only the file URL; its absence is what selects
        // the no-data alert.
        KQQueue::main()->async([weak, fileURL] {
            if (auto self = weak.lock()) self->_exportFinished(fileURL);
        });
    });
}

// Handles the progress alert's cancel button according to how far the export has got.
void QVTabBarController::_progressAlertCancelled() {
    switch (exportResult_) {
        case 0: {
            exportResult_ = 2;
            exportManager_->cancelCurrentExport();
            // This alert has no button, so it stays up until the manager's completion arrives and
            // `_exportFinished` dismisses it. Cancelling therefore relies on the manager still
            // calling back.
            if (auto presenting = exportPresentingViewController_.lock())
                presenting->presentViewControllerAnimatedCompletion(
                    UXAlertController::alertControllerWithTitleMessagePreferredStyle(QVLocalizedString("EXPORT_CANCELING_TITLE"),
                                                                                    std::nullopt, UXAlertControllerStyle::Alert),
                    true, nullptr);
            return;
        }
        // The export finished before the tap was handled, so there is nothing left to cancel and
        // the result is shared.
        case 1:
            _shareExportFileAndCleanUp();
            return;
        default:
            KQ_ASSERT_MSG(false, "Invalid state in [QVTabBarController _beginExport] cancellation callback!");
    }
}

// Takes the manager's result on the main queue. State 0 means nobody cancelled, so the result is
// kept for sharing; state 2 means the user did, and the result is dropped.
void QVTabBarController::_exportFinished(const std::optional<std::string>& fileURL) {
    switch (exportResult_) {
        case 0: {
            exportResult_ = 1;
            exportFileURL_ = fileURL;
            auto presenting = exportPresentingViewController_.lock();
            if (!presenting || !presenting->presentedViewController()) {
                // Nobody is left to share with: clean up now so the next export can run.
                KQLogDefault(XJLogQuillmere(), "Export finished while nothing is presented; removing its files");
                exportPresentingViewController_.reset();
                _cleanUpExport();
                return;
            }
            std::weak_ptr<QVTabBarController> weak = std::static_pointer_cast<QVTabBarController>(shared_from_this());
            // Sharing waits until the progress alert is dismissed, because a screen that is still
            // presenting one controller cannot present the next.
            presenting->dismissViewControllerAnimatedCompletion(true, [weak] {
                if (auto self = weak.lock()) self->_shareExportFileAndCleanUp();
            });
            return;
        }
        // The URL is not stored here, so a file completed despite the cancel is never offered. The
        // cancelling alert is then dismissed.
        case 2: {
            _cleanUpExport();
            if (auto presenting = exportPresentingViewController_.lock()) presenting->dismissViewControllerAnimatedCompletion(true, nullptr);
            exportPresentingViewController_.reset();
            return;
        }
        default:
            KQ_ASSERT_MSG(false, "Invalid state in [QVTabBarController _beginExport] export callback!");
    }
}

// Offers the file in a share sheet or, without one, tells the user there was no data. The
// presenting screen can have gone since the export finished; then only the cleanup is done.
void QVTabBarController::_shareExportFileAndCleanUp() {
    // The progress alert's cancel and its dismissal after the export both lead here.
    if (!isExporting_ || shareStarted_) return;
    // Set before anything is presented, so the second of the two paths stops at the check above.
    // `_cleanUpExport` clears it for the next export.
    shareStarted_ = true;
    auto presenting = exportPresentingViewController_.lock();
    if (!presenting) {
        KQLogDefault(XJLogQuillmere(), "Export finished while nothing is presented; removing its files");
        _cleanUpExport();
        return;
    }
    std::weak_ptr<QVTabBarController> weak = std::static_pointer_cast<QVTabBarController>(shared_from_this());
    // Passed as the presentation's completion: once the sheet or alert is up, the presenting
    // screen is no longer needed.
    auto forgetPresenting = [weak] {
        if (auto self = weak.lock()) self->exportPresentingViewController_.reset();
    };
    if (exportFileURL_) {
        auto source = QVExportSource::initWithFileURLSubject(*exportFileURL_, QVLocalizedString("EXPORT_SUBJECT"));
        auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities({source->activityItem()});
        sheet->setExcludedActivityTypes({QVCareShareExtensionIdentifier, UXActivityTypePostToFriendsNetwork, UXActivityTypePostToMicroblog,
                                         UXActivityTypePostToRegionalMicroblog, UXActivityTypePrint, UXActivityTypeAssignToContact,
                                         UXActivityTypeSaveToCameraRoll, UXActivityTypeAddToReadingList, UXActivityTypePostToPhotoSharing,
                                         UXActivityTypePostToVideoSharing, UXActivityTypePostToMessagingMicroblog});
        // The sheet's item was made from the file's URL, so the files must stay until the sheet
        // reports that it is done; cleaning up right after presenting could remove them while they
        // are being shared.
        sheet->setCompletionWithItemsHandler([weak](const std::optional<std::string>&, bool) {
            if (auto self = weak.lock()) self->_cleanUpExport();
        });
        presenting->presentViewControllerAnimatedCompletion(sheet, true, forgetPresenting);
        return;
    }
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        QVLocalizedString("EXPORT_TITLE"), QVLocalizedString("EXPORT_NO_DATA"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Cancel, nullptr));
    presenting->presentViewControllerAnimatedCompletion(alert, true, forgetPresenting);
    // No file is on offer in this branch, so cleanup need not wait for the alert to be closed.
    _cleanUpExport();
}

// May be called repeatedly: the first call ends the task and stores the invalid identifier, and
// later ones skip the system call. Both the expiration handler and the cleanup come here, in
// either order.
void QVTabBarController::_endBackgroundTask() {
    if (backgroundTask_ != UXBackgroundTaskInvalid) UXApplication::sharedApplication()->endBackgroundTask(backgroundTask_);
    backgroundTask_ = UXBackgroundTaskInvalid;
}

// Returns the export to its idle state, gives back the background task and has the manager remove
// its files. It leaves `exportPresentingViewController_` alone, as a cancelled export still needs
// it afterwards to dismiss the alert.
void QVTabBarController::_cleanUpExport() {
    isExporting_ = false;
    shareStarted_ = false;
    exportResult_ = 0;
    exportFileURL_.reset();
    _endBackgroundTask();
    exportManager_->cleanupExportFilesWithError(nullptr);
}
