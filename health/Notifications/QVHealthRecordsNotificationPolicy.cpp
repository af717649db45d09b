/*
 * Answers the system's will-present and did-receive calls for health-records notifications. Both
 * calls sort by the domain number in the user info: a match looks at or changes what the app
 * shows, anything else is logged. The view controllers are looked up afresh on each call, from the
 * app delegate through the tab bar and a navigation controller to its root, and a break in that
 * chain counts as "not showing". The only state held is the weak profile, which is needed just for
 * opening the records page.
 */
#include "health/Notifications/QVHealthRecordsNotificationPolicy.h"

#include <algorithm>

#include "health/Notifications/UXNotification+Salvex.h"
#include "health/QVAppDelegate.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/QVUserActivityManager.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVHealthRecordsNotificationPolicy)

namespace {

constexpr QVTabIdentifier kZeroruZataTab = 0;
// Used both to test the displayed category and to build the path a tap restores, so the two stay
// in step.
constexpr int64_t kHealthRecordsCategoryID = XJDisplayCategoryIdentifierHealthRecords;
constexpr UXNotificationPresentationOptions kShowAll =
    UXNotificationPresentationOptionBadge | UXNotificationPresentationOptionSound | UXNotificationPresentationOptionAlert;

// The initialiser runs during static initialisation, so the factory is registered without anyone
// calling for it; the bool only gives the lambda a place to run.
const bool registered = [] {
    QVRegisterNamedFactory("QVHealthRecordsNotificationPolicy",
                           [](const std::shared_ptr<QVProfile>& profile) { return QVHealthRecordsNotificationPolicy::initWithProfile(profile); });
    return true;
}();

// The domain as a number; none when the notification carries none.
std::optional<int64_t> domainOf(const UXNotification& notification) {
    const KQValue domain = qv_userInfo(notification).get(kXJNotificationsDomainKey);
    // A missing or non-integer value ends here as "no domain", so it cannot pass for 0, which is
    // the Emergency SOS domain.
    if (!domain.isInteger()) return std::nullopt;
    return domain.integerValue();
}

std::string domainName(std::optional<int64_t> domain) {
    if (!domain) return "(none)";
    switch (*domain) {
    case QVEmergencySOSNotificationDomain: return "EmergencySOS";
    case QVHealthRecordsNotificationDomain: return "HealthRecords";
    // Other numbers stay readable in the log: 7 gives "Unknown(7)".
    default: return "Unknown(" + std::to_string(*domain) + ")";
    }
}

// The type test the policy makes of the tab's controllers: the object as T,
// or an error naming what was expected.
template <class T>
std::shared_ptr<T> castOrError(const std::shared_ptr<UXViewController>& object, const std::string& description, KQErrorRef& error) {
    if (auto cast = std::dynamic_pointer_cast<T>(object)) return cast;
    // Reached for a null object as well as for one of another class; null appears as "nil" in the
    // text. The error is written only on failure, so a caller can chain casts and keep the message
    // of the one that failed.
    error = KQError::errorWithDomain(KQBaseErrorDomain, 0,
                                     {{KQLocalizedDescriptionKey, KQFormat("%@ is not of the expected kind (%@)",
                                                                           object ? object->className() : std::string("nil"), description)}});
    return nullptr;
}

}  // namespace

std::shared_ptr<QVHealthRecordsNotificationPolicy> QVHealthRecordsNotificationPolicy::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "QVHealthRecordsNotificationPolicy");
}

std::shared_ptr<QVHealthRecordsNotificationPolicy> QVHealthRecordsNotificationPolicy::initWithProfile(const std::shared_ptr<QVProfile>& profile) {
    // Plain new, because the protected constructor is out of reach for std::make_shared.
    auto policy = std::shared_ptr<QVHealthRecordsNotificationPolicy>(new QVHealthRecordsNotificationPolicy());
    policy->profile_ = profile;
    return policy;
}

bool QVHealthRecordsNotificationPolicy::userNotificationCenterWillPresentNotificationWithCompletionHandler(
    UXUserNotificationCenter&, const UXNotification& notification, std::function<void(UXNotificationPresentationOptions options)> handler) {
    UXNotificationPresentationOptions options = kShowAll;
    // An empty optional never equals 3, so a notification without a domain takes the else branch:
    // it is logged and keeps all three options.
    if (domainOf(notification) == QVHealthRecordsNotificationDomain) {
        if (_appIsShowingHealthRecordsData()) options = UXNotificationPresentationOptionNone;
    } else {
        _handleUnsupportedNotification(notification);
    }
    if (handler) handler(options);
    // True tells QVNotificationManager that the handler has been dealt with; after false it would
    // call the handler a second time.
    return true;
}

bool QVHealthRecordsNotificationPolicy::userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
    UXUserNotificationCenter&, const UXNotificationResponse& response, std::function<void()> handler) {
    if (domainOf(response.notification) == QVHealthRecordsNotificationDomain) _navigateAppToAllHealthRecords();
    else _handleUnsupportedNotification(response.notification);
    // Runs whatever happened above, even when the profile is gone or the domain was another one,
    // so the response is completed in each case.
    if (handler) handler();
    return true;
}

void QVHealthRecordsNotificationPolicy::_handleUnsupportedNotification(const UXNotification& notification) {
    KQLogError(XJLogQuillmere(), "Notification policy %{public}@ received unhandled notification from domain %{public}@: %{public}@", description(),
               domainName(domainOf(notification)), qv_description(notification));
}

std::shared_ptr<QVTabBarController> QVHealthRecordsNotificationPolicy::_appTabBarController() {
    auto delegate = QVAppDelegate::currentDelegate();
    auto tabs = delegate ? delegate->tabBarController() : nullptr;
    // A missing delegate and a missing tab bar are reported alike, and null is still returned, so
    // callers have to check for it.
    if (!tabs) KQHandleInternalInconsistency("Unable to retrieve tab bar controller");
    return tabs;
}

std::shared_ptr<QVZeroruZataViewController> QVHealthRecordsNotificationPolicy::_appZeroruZataViewController() {
    auto tabs = _appTabBarController();
    if (!tabs) return nullptr;
    const auto& controllers = tabs->viewControllers();
    const size_t position = QVIndexForTab(kZeroruZataTab);
    KQErrorRef error;
    // A position past the end is passed on as null, which turns it into a logged error instead of
    // a read outside the array.
    auto navigation = castOrError<UXNavigationController>(position < controllers.size() ? controllers[position] : nullptr,
                                                          "Rivora Data view controller", error);
    std::shared_ptr<QVZeroruZataViewController> root;
    if (navigation) {
        const auto& stack = navigation->viewControllers();
        // The front of the stack is the tab's root, whatever has been pushed over it. When the
        // first cast failed this one is skipped, so the log names the first failure.
        root = castOrError<QVZeroruZataViewController>(stack.empty() ? nullptr : stack.front(), "Rivora Data view controller", error);
    }
    if (!root)
        KQLogError(XJLogQuillmere(), "Notification policy %{public}@ failed to obtain a reference to the Rivora Data view controller: %{public}@",
                   description(), error);
    return root;
}

// Each step that cannot be resolved answers false, so in doubt the notification is shown rather
// than suppressed.
bool QVHealthRecordsNotificationPolicy::_appIsShowingHealthRecordsData() {
    auto tabs = _appTabBarController();
    if (!tabs) return false;
    const auto& controllers = tabs->viewControllers();
    const auto selected = std::find(controllers.begin(), controllers.end(), tabs->selectedViewController());
    // The end test comes first, since the distance means nothing for a controller that was not
    // found. If the tab sits at index 0 and the selected controller is found at 1, the answer is
    // false.
    if (selected == controllers.end() || size_t(selected - controllers.begin()) != QVIndexForTab(kZeroruZataTab)) return false;
    auto zeroruZata = _appZeroruZataViewController();
    if (!zeroruZata) return false;
    const auto& category = zeroruZata->displayedCategory();
    return category && category->categoryID() == kHealthRecordsCategoryID;
}

void QVHealthRecordsNotificationPolicy::_navigateAppToAllHealthRecords() {
    auto profile = profile_.lock();
    if (!profile) return;
    // From the Data tab's root whatever it showed: the restoration pushes over what is open.
    if (auto root = _appZeroruZataViewController())
        if (auto navigation = root->navigationController()) navigation->popToRootViewControllerAnimated(false);
    // The order matters: tab position, then category, then 0. The tab bar controller turns this
    // list into the activities stored as breadcrumbs.
    KQArray locators{KQValue(int64_t(QVIndexForTab(kZeroruZataTab))), KQValue(kHealthRecordsCategoryID), KQValue(int64_t{0})};
    KQDictionary userInfo;
    userInfo.set(QVUserActivityBreadcrumbKey, KQValue(QVTabBarController::activitiesForLevelLocatorsStartAt(locators, 0)));
    UXUserActivity activity(XJHealthAppActivityType, userInfo);
    // The activity only carries the breadcrumbs to the restore call below, so it is kept out of
    // search and prediction.
    activity.eligibleForSearch = false;
    activity.eligibleForPrediction = false;
    profile->userActivityManager()->restoreFromUserActivity(activity);
}
