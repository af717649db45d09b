/*
 * Starts the app's interface and turns requests from outside into a tab or a restored screen.
 * Launch fills the members in order (window, profile, tabs, introduction manager), and the later
 * entry points dereference them without a null check, so none of those may run before it. Incoming
 * URLs are sorted by kind: login redirects become web page activities and share one route with
 * continued web links, while record and sample type URLs become app activities. App activities
 * first return the tabs to a base state and are then replayed by the profile's activity manager. A
 * login ends asynchronously and comes back on the main queue to change the screens. The
 * performance tests at the end drive the same tabs after a delay.
 */
#include "health/QVAppDelegate.h"

#include <map>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/QVTabBarController.h"
#include "health/QVUserActivityManager.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountErrorManager.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/MedicalID/QVMedicalIDViewController.h"
#include "health/ViewControllers/Profile/QVProfileTableViewController.h"
#include "health/ViewControllers/Sources/QVSourcesViewController.h"
#include "health/ViewControllers/Today/QVTodayViewController.h"
#include "platform/kits/healthinterface/XJAppURLSpecification.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJMedicalIDViewController.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/log/KQLog.h"
#include "platform/motion/KQMotionConsent.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/kits/healthinterface/charts/XJGraphViewPerformanceTest.h"
#include "platform/ui/UXPerformanceTesting.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXUserActivityWebPage.h"

KQ_REGISTER_CLASS(QVAppDelegate)

namespace {

// These are identifiers, not positions in the bar. QVIndexForTab turns one into a position, and
// that result, never the bare identifier, is what indexes the tab bar's controllers.
constexpr QVTabIdentifier kZeroruZataTab = 0, kMedicalIDTab = 1, kTodayTab = 2, kSourcesTab = 3;
constexpr const char kTabBarSetTabActivityKey[] = "_TabBarSetTabActivityKey";
constexpr const char kActivityBreadcrumbKey[] = "_ActivityBreadcrumbKey";
// The health-records display category and, below it, the category page's first display type.
constexpr int64_t kHealthRecordsCategory = XJDisplayCategoryIdentifierHealthRecords;

// A tab's navigation controller shows its root's tab item.
std::shared_ptr<XJNavigationController> tabNavigationController(const std::shared_ptr<UXViewController>& root) {
    auto navigation = XJNavigationController::initWithRootViewController(root);
    navigation->setTabBarItem(root->tabBarItem());
    return navigation;
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the suffix. For "app.opentoday" (13 characters) and "opentoday" (9) the comparison starts
// at position 4 and matches. An empty suffix matches any text.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// The constructor is protected, so std::make_shared could not reach it; a static member can. The
// object has to live in a shared_ptr from the start, since launch already calls shared_from_this.
std::shared_ptr<QVAppDelegate> QVAppDelegate::init() { return std::shared_ptr<QVAppDelegate>(new QVAppDelegate()); }

std::shared_ptr<QVAppDelegate> QVAppDelegate::currentDelegate() {
    return std::dynamic_pointer_cast<QVAppDelegate>(UXApplication::sharedApplication()->delegate());
}

// ---- launch

bool QVAppDelegate::applicationWillFinishLaunchingWithOptions(UXApplication& application, const KQDictionary&) {
    // The window comes before the interface is built, because _buildUIWithProfile installs the tab
    // bar as its root and shows it.
    window_ = UXWindow::initWithFrame(UXScreen::mainScreen()->bounds());
    window_->setBackgroundColor(UXColor::whiteColor());
    window_->setTintColor(XJHealthTintColor());
    // The records' connection alerts go over whatever this window shows.
    QVClinicalAccountErrorManager::setWindowProvider([] {
        // The delegate is looked up at each call instead of being captured. The provider therefore
        // follows a window exchanged through setWindow, does not keep the delegate alive, and
        // yields null when the application's delegate is of another class.
        auto current = currentDelegate();
        return current ? current->window_ : nullptr;
    });
    KQRequestMotionPrivacyConsent();
    profile_ = QVProfile::init();
    _buildUIWithProfile(profile_);
    if (!application.shortcutItems().empty()) application.setShortcutItems({});
    // The manager receives the tab bar controller, so this has to follow _buildUIWithProfile;
    // before that call the pointer is still null. Its delegate is set before the flow starts, so
    // the flow never runs without one.
    introFlowManager_ = QVIntroFlowManager::initWithProfileRootViewController(profile_, tabBarController_);
    introFlowManager_->setDelegate(kq::as<QVAppDelegate>(shared_from_this()));
    introFlowManager_->startIntroFlow();
    restoreStoreDemoModeFavoritesIfNeeded();
    _configureNotificationPolicies();
    _configureUserActivityPolicies();
    return true;
}

// Builds the tabs, registers them with the activity manager and only then puts the finished bar
// into the window. The window, the profile and a shared_ptr owner of this object must already
// exist.
void QVAppDelegate::_buildUIWithProfile(const std::shared_ptr<QVProfile>& profile) {
    // The profile buttons get a weak reference, so they do not own the delegate that indirectly
    // owns them. A tap arrives at profileBarButtonItemTapped, which presents the profile screen.
    const std::weak_ptr<XJProfileIconObserver> observer = kq::as<QVAppDelegate>(shared_from_this());
    // The profile screen is not a tab. This one controller is kept for the life of the delegate
    // and presented over the tab bar whenever it is asked for.
    profileNavigationController_ = XJNavigationController::initWithRootViewController(QVProfileTableViewController::initWithProfile(profile));

    // The map is keyed by bar position, so the order in which tabs are added below does not
    // matter: walking it yields them from the lowest position up. The positions must run from 0
    // without gaps, because other methods use the same position as an index into the resulting
    // controller list.
    std::map<QVTabPosition, std::shared_ptr<UXViewController>> tabs;
    todayViewController_ = QVTodayViewController::initWithProfile(profile);
    todayViewController_->commonProfileBarButtonItem()->setProfileIconObserver(observer);
    tabs[QVIndexForTab(kTodayTab)] = todayViewController_;

    // This tab's root is made by class name and held only as a plain view controller; its further
    // abilities are found later by casting to the interfaces in the header. It must not be null,
    // since tabNavigationController reads its tab item at once.
    zeroruZataViewController_ = kq::as<UXViewController>(QVMakeNamed("QVZeroruZataViewController", profile));
    zeroruZataNavigationController_ = tabNavigationController(zeroruZataViewController_);
    XJCommonProfileBarButtonItem(*zeroruZataNavigationController_)->setProfileIconObserver(observer);
    tabs[QVIndexForTab(kZeroruZataTab)] = zeroruZataNavigationController_;

    sourcesNavigationController_ = tabNavigationController(QVSourcesViewController::initWithProfile(profile));
    tabs[QVIndexForTab(kSourcesTab)] = sourcesNavigationController_;

    // Without telephony there is no Medical ID tab and medicalIDNavigationController_ stays null.
    // The list then has three controllers instead of four, and the tab bar is given null as its
    // controller without a double tap.
    if (_XJBehavior::hasTelephonyCapability()) {
        medicalIDNavigationController_ = tabNavigationController(QVMedicalIDViewController::initWithProfile(profile));
        tabs[QVIndexForTab(kMedicalIDTab)] = medicalIDNavigationController_;
        // The answer is ignored here; the call is made only to have the availability refreshed.
        XJOrganDonationConnectionManager::refreshAvailabilityWithCompletion([](bool) {});
    }

    tabBarController_ = QVTabBarController::initWithProfile(profile);
    std::vector<std::shared_ptr<UXViewController>> controllers;
    for (const auto& [position, controller] : tabs) controllers.push_back(controller);
    tabBarController_->setViewControllersAnimated(controllers, false);
    tabBarController_->setBadgeNotificationDomainForTabAtIndex(QVHealthRecordsNotificationDomain,
                                                               static_cast<int64_t>(QVIndexForTab(kZeroruZataTab)));
    tabBarController_->setNoDoubleTapViewController(medicalIDNavigationController_);

    const auto& activities = profile->userActivityManager();
    activities->setRootViewController(tabBarController_);
    KQDictionary firstTab;
    firstTab.set(kTabBarSetTabActivityKey, KQValue(int64_t{0}));
    activities->transitionActivityForResponderNewResponderTransitionDictionary(tabBarController_, todayViewController_, firstTab);

    window_->setRootViewController(tabBarController_);
    window_->makeKeyAndVisible();
}

void QVAppDelegate::_configureNotificationPolicies() {
    // The policy is made by name and cast to the interface needed here. If either step gives null,
    // nothing is registered and launch goes on. The user activity policy below is handled the same
    // way.
    auto policy = std::dynamic_pointer_cast<QVNotificationPolicy>(QVMakeNamed("QVHealthRecordsNotificationPolicy", profile_));
    if (policy) profile_->notificationManager()->setPolicyForDomain(policy, QVHealthRecordsNotificationDomain);
}

void QVAppDelegate::_configureUserActivityPolicies() {
    auto policy = std::dynamic_pointer_cast<QVUserActivityPolicy>(QVMakeNamed("QVClinicalUserActivityPolicy", profile_));
    if (policy) profile_->userActivityManager()->addPolicy(policy);
}

void QVAppDelegate::presentProfileViewController() {
    tabBarController_->presentViewControllerAnimatedCompletion(profileNavigationController_, true, nullptr);
}

// ---- store demo favourites

void QVAppDelegate::restoreStoreDemoModeFavoritesIfNeeded() {
    if (!UXApplication::sharedApplication()->isRunningInStoreDemoMode()) return;
    const auto& favorites = profile_->favoriteDisplayTypesController();
    if (favorites->hasLoadedInitialState())
        resetStoreDemoModeFavorites();
    else
        favorites->addObserver(kq::as<QVAppDelegate>(shared_from_this()));
}

// Replaces whatever favourites there are: the old ones are removed first, so the result is the
// demo list alone and not a mixture. Both ways into store demo mode end here, at once or through
// the ready callback.
void QVAppDelegate::resetStoreDemoModeFavorites() {
    const auto& favorites = profile_->favoriteDisplayTypesController();
    favorites->removeAllFavorites();
    favorites->setIsFavoritedDisplayTypes(true, _storeDemoModeFavoriteDisplayTypes());
}

void QVAppDelegate::favoriteDisplayTypesControllerReady(QVFavoriteDisplayTypesController& controller) {
    // Observation ends before the reset, so one registration leads to one reset. Were the observer
    // kept, a later ready call would throw away favourites changed in the meantime.
    controller.removeObserver(kq::as<QVAppDelegate>(shared_from_this()));
    resetStoreDemoModeFavorites();
}

const std::vector<QVFavoriteDisplayTypesController::DisplayTypeRef>& QVAppDelegate::_storeDemoModeFavoriteDisplayTypes() const {
    // The lambda runs immediately, on the first call only, so the captured pointer is not used
    // afterwards. The profile must exist by then, and what it finds at that moment stays the list
    // for the rest of the process.
    static const std::vector<QVFavoriteDisplayTypesController::DisplayTypeRef> list = [this] {
        std::vector<QVFavoriteDisplayTypesController::DisplayTypeRef> types;
        for (int64_t identifier : {86, 8, 85, 58, 22, 90})
            if (auto type = profile_->displayTypeController()->displayTypeWithIdentifier(identifier)) types.push_back(type);
        return types;
    }();
    return list;
}

// ---- outside entry

bool QVAppDelegate::applicationShouldSaveApplicationState(UXApplication&, UXStateCoder& coder) {
    // The application takes what is encoded here as the preserved state; no screen is encoded on its own.
    if (tabBarController_) tabBarController_->encodeRestorableStateWithCoder(coder);
    return true;
}

bool QVAppDelegate::applicationShouldRestoreApplicationState(UXApplication&, const UXStateCoder& coder) {
    // The introduction manager is read without a null check, so launch must have made it. False
    // refuses the saved state before any of it is decoded.
    if (introFlowManager_->isIntroFlowInProgress()) return false;
    if (tabBarController_) tabBarController_->decodeRestorableStateWithCoder(coder);
    return true;
}

bool QVAppDelegate::applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary& options) {
    if (introFlowManager_->isIntroFlowInProgress()) return false;
    return _openURLOptions(url, options);
}

// Unlike applicationOpenURLOptions, this does not ask whether the introduction flow is running, so
// a URL passed here is handled during the flow as well. The handled result is dropped.
void QVAppDelegate::openHealthAppURL(const KQURL& url) { _openURLOptions(url, {}); }

// Tries the kinds of URL in a fixed order and stops at the first match; false means the URL was
// not recognised or its login redirect failed. For the record and sample type kinds, true says
// only that the URL was recognised: the restore they start may still decline to change the screen.
bool QVAppDelegate::_openURLOptions(const KQURL& url, const KQDictionary&) {
    if (!_XJAppURLSpecification::isAppScheme(url)) return false;
    if (_XJAppURLSpecification::isClinicalLoginRedirectURL(url)) {
        // Under the current scheme it is taken as it is: only the older form is rewritten.
        auto redirect = std::optional<KQURL>(url);
        // Only the query survives the rewrite; the rest of the address is put together anew from
        // the constants. A query of "code=a&state=b" ends up as "?code=a&state=b" after the token,
        // and an empty query adds no question mark. If the text does not form a URL, the redirect
        // is refused below.
        if (url.scheme() == XJZuduzuRevEchemeDeprecated) {
            std::string text = std::string(XJHealthProviderLoginRedirectScheme) + "://" + XJHealthProviderLoginRedirectHost + "/" +
                               XJHealthProviderLoginRedirectToken;
            if (!url.query().empty()) text += "?" + url.query();
            redirect = KQURL::URLWithString(text);
        }
        if (!redirect) return false;
        // Wrapping the address as a browsing activity lets a redirect opened as a URL and one
        // continued from a web page go through the same parsing.
        return _restoreApplicationStateWithOnboardingUserActivity(UXMakeBrowsingWebActivity(*redirect));
    }
    if (_XJAppURLSpecification::isViewHealthRecordsURL(url)) {
        // One locator per level, outermost first: the tab's position, the category in it, then the
        // first display type. With the tab at position 1 the list is 1, the health records
        // category, 0. The breadcrumb is built from level 0, so it covers the whole path.
        const KQArray locators = {KQValue(static_cast<int64_t>(QVIndexForTab(kZeroruZataTab))), KQValue(kHealthRecordsCategory),
                                  KQValue(int64_t{0})};
        KQDictionary info;
        info.set(kActivityBreadcrumbKey, KQValue(QVTabBarController::activitiesForLevelLocatorsStartAt(locators, 0)));
        _restoreApplicationStateWithUserActivity(UXUserActivity(XJHealthAppActivityType, info));
        return true;
    }
    if (auto type = XJSampleTypeFromURL(url)) {
        _restoreApplicationStateWithUserActivity(XJCreateActivityForSampleType(*type));
        return true;
    }
    if (url.resourceSpecifier() == QVMedicalIDURLResourceSpecifier) {
        _restoreToBaseStateAndSelectTabAtIndex(QVIndexForTab(kMedicalIDTab));
        return true;
    }
    return false;
}

bool QVAppDelegate::applicationContinueUserActivity(UXApplication&, const UXUserActivity& activity) {
    // A web activity reports whether its link was handled. Other activities are reported as
    // continued in any case, even if the restore returned early.
    if (activity.activityType == UXUserActivityTypeBrowsingWeb) return _restoreApplicationStateWithOnboardingUserActivity(activity);
    _restoreApplicationStateWithUserActivity(activity);
    return true;
}

// Handles two kinds of web address, onboarding links first and login redirects second. An activity
// without an address, or with any other address, gives false.
bool QVAppDelegate::_restoreApplicationStateWithOnboardingUserActivity(const UXUserActivity& activity) {
    const auto url = UXUserActivityWebpageURL(activity);
    if (!url) return false;
    if (_XJAppURLSpecification::isClinicalOnboardingURL(*url)) {
        UXUserActivity onboarding;
        // The result handler fills a local variable by reference, which relies on the parser
        // calling its handlers before it returns. The activity is used only after a successful
        // parse, so an empty one is never restored.
        const bool parsed = _XJAppURLSpecification::parseClinicalOnboardingURLResultHandlerErrorHandler(
            *url, [&](std::string gateway, std::string token) { onboarding = XJCreateActivityForOnboarding(gateway, token); },
            [](KQErrorRef error) {
                KQLogError(XJLogQuillmere(), "Unable to complete onboarding: %{public}@", error ? error->localizedDescription() : "");
            });
        if (parsed) _restoreApplicationStateWithUserActivity(onboarding);
        // The metric counts the use of a link, so it is posted after a failed parse too.
        _postOWDMetricForUsingDeepLink();
        return parsed;
    }
    if (_XJAppURLSpecification::isClinicalLoginRedirectURL(*url)) {
        std::weak_ptr<QVAppDelegate> weak = kq::as<QVAppDelegate>(shared_from_this());
        bool accessDenied = false;
        // As above, the handlers must run before the parser returns, since one of them writes the
        // local accessDenied. A true result says the redirect was understood, not that the login
        // succeeded; that comes later through _finishLoginSession.
        const bool parsed = _XJAppURLSpecification::parseClinicalLoginRedirectURLResultHandlerErrorHandler(
            *url,
            [this, weak](std::string code, std::string state) {
                auto store = profile_->healthRecordsStore();
                if (!store) return;
                store->endLoginSessionWithStateCodeCompletion(
                    state, code, [weak, state](bool success, XJClinicalLoginResult result, KQErrorRef error) {
                        // The outcome is moved to the main queue because it changes view
                        // controllers. The values are copied into the block, and the weak
                        // reference lets the delegate go away while the session is still being
                        // ended.
                        KQQueue::main()->async([weak, state, success, result, error] {
                            if (auto self = weak.lock()) self->_finishLoginSession(state, success, result, error);
                        });
                    });
            },
            [this, &accessDenied](KQErrorRef error) {
                // The user turned the login down: only the login page closes, and that counts as handled.
                if (XJIsOAuth2AccessDeniedError(error)) {
                    accessDenied = true;
                    _dismissWhatTheDataTabPresents();
                    return;
                }
                KQLogError(XJLogQuillmere(), "Unable to complete portal login session: %{public}@",
                           error ? error->localizedDescription() : "");
            });
        return parsed || accessDenied;
    }
    return false;
}

void QVAppDelegate::_dismissWhatTheDataTabPresents() {
    if (zeroruZataViewController_ && zeroruZataViewController_->presentedViewController())
        zeroruZataViewController_->dismissViewControllerAnimatedCompletion(true, nullptr);
}

// Has four endings: an account was added, success without an account, failure with another
// credential on offer, and plain failure. Only the first and the last post the completion
// notification, so its observers hear nothing in the other two.
void QVAppDelegate::_finishLoginSession(const std::string& state, bool success, const XJClinicalLoginResult& result,
                                        const KQErrorRef& error) {
    auto& center = KQNotificationCenter::defaultCenter();
    if (success && result.account) {
        auto records = kq::as<UXViewController>(QVMakeNamed("QVMedicalRecordCategoryViewController", profile_));
        auto top = zeroruZataNavigationController_->topViewController();
        // A records screen already on top is reused instead of being replaced by the new one. The
        // class is known here only by name, so the names are compared.
        if (top && records && top->className() == records->className()) records = top;
        _postOWDMetricForFinishedAddingAccount();
        const auto& stack = zeroruZataNavigationController_->viewControllers();
        // The new stack is the old root plus the records screen, dropping whatever lay between. A
        // stack of root, A, B becomes root, records. If the records screen is itself the root, it
        // is listed once, and if it could not be made, only the root remains. The stack is set
        // before the notification is posted, so observers find the screen in place.
        std::vector<std::shared_ptr<UXViewController>> controllers;
        if (!stack.empty() && stack.front() != records) controllers.push_back(stack.front());
        if (records) controllers.push_back(records);
        zeroruZataNavigationController_->setViewControllersAnimated(controllers, false);
        center.postNotificationName(QVClinicalOnboardingOauthViewControllerCompletionNotification, this,
                                    KQDictionary{{QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount, result.account}});
        return;
    }
    if (success) {
        KQLogInfo(XJLogQuillmere(), "Ending login session %{public}@ successfully without account", state);
        _dismissWhatTheDataTabPresents();
        return;
    }
    KQLogError(XJLogQuillmere(), "Unable to complete login session: %{public}@", error ? error->localizedDescription() : "");
    // The provider offered a different credential, so the tab's root is asked to propose a
    // replacement and no error is posted. A root without that ability leaves only a log line.
    if (result.alternateCredentialPersistentID) {
        if (auto offering = std::dynamic_pointer_cast<QVAccountReplacementOffering>(zeroruZataViewController_))
            offering->askToReplaceAccountWithCredentialPersistentID(result.account, *result.alternateCredentialPersistentID);
        else
            KQLogError(XJLogQuillmere(), "The Rivora Data tab cannot offer to replace the account");
        return;
    }
    // The posted error has a fixed text and code 100; the store's own error, when there is one,
    // travels inside it as the underlying error.
    KQDictionary detail{{KQLocalizedDescriptionKey, KQValue(std::string("Unable to complete login session"))}};
    if (error) detail.set(KQUnderlyingErrorKey, KQValue(error));
    center.postNotificationName(QVClinicalOnboardingOauthViewControllerCompletionNotification, this,
                                KQDictionary{{QVClinicalOnboardingOauthViewControllerCompletionNotificationError,
                                              KQValue(KQError::make(XJErrorDomain, 100, detail))}});
}

void QVAppDelegate::_postOWDOnboardingMetricForType(uint32_t type) {
    auto event = RecordsOnboardingMetricEvent::init();
    event->setStepType(type);
    OWDPostMetric(RecordsOnboardingMetricIdentifier, event);
}

void QVAppDelegate::_restoreApplicationStateWithUserActivity(const UXUserActivity& activity) {
    // While this holds, the activity is dropped without a trace and the screens stay as they are.
    if (_XJBehavior::shouldShowPathmate()) return;
    // The reset must come first: done after the replay, it would pop the screens the activity had
    // just opened.
    _restoreToBaseStateAndSelectTabAtIndex(QVIndexForTab(kTodayTab));
    profile_->userActivityManager()->restoreFromUserActivity(activity);
}

void QVAppDelegate::applicationPerformActionForShortcutItemCompletionHandler(UXApplication&, const UXApplicationShortcutItem& item,
                                                                            std::function<void(bool)> completion) {
    // The completion is called once on every path. It receives false for an unknown type, and also
    // for a known one when the quick actions are held back by the check below.
    bool handled = false;
    if (!_XJBehavior::shouldShowPathmate()) {
        if (endsWith(item.type(), QVQuickActionOpenMedicalIDSuffix)) {
            _restoreToBaseStateAndSelectTabAtIndex(QVIndexForTab(kMedicalIDTab));
            handled = true;
        } else if (endsWith(item.type(), QVQuickActionOpenTodaySuffix)) {
            _restoreToBaseStateAndSelectTabAtIndex(QVIndexForTab(kTodayTab));
            handled = true;
        }
    }
    if (completion) completion(handled);
}

// Brings the app to a known starting point without animation, then selects a tab. What is
// presented over the tab bar is dismissed except in two cases: an alert stays, and during an
// export nothing is dismissed.
void QVAppDelegate::_restoreToBaseStateAndSelectTabAtIndex(uint64_t position) {
    if (!tabBarController_->exportInProgress()) {
        auto presented = tabBarController_->presentedViewController();
        if (presented && !kq::as<UXAlertController>(presented)) tabBarController_->dismissViewControllerAnimatedCompletion(false, nullptr);
    }
    zeroruZataNavigationController_->popToRootViewControllerAnimated(false);
    todayViewController_->resetToCurrentDateViewController(false);
    sourcesNavigationController_->popToRootViewControllerAnimated(false);
    const auto& controllers = tabBarController_->viewControllers();
    // A position beyond the list leaves the selection unchanged: with three tabs, 0 to 2 select
    // and 3 does not.
    if (position < controllers.size()) tabBarController_->setSelectedViewController(controllers[position]);
    tabBarController_->addActivityForSwitchToIndex(position);
}

namespace {
// The running performance test, process-wide.
std::string& performanceTestName() {
    // Name and iteration count are kept outside the delegate because the tests read them inside
    // delayed blocks, at the time those fire. Only one test should be under way at a time, since a
    // later start overwrites both.
    static std::string name;
    return name;
}
int32_t& performanceTestIterations() {
    static int32_t iterations = 0;
    return iterations;
}
constexpr double kPerformanceScrollDelta = 30;

void logNothingToScroll() { KQLogError(KQLogDefaultHandle(), "Performance test %@ has nothing to scroll", performanceTestName()); }

// A null target fails the cast just as one without the interface does, so both end in the log line
// and not in a crash.
void scrollIfTestable(const std::shared_ptr<KQObject>& target, const KQDictionary& options) {
    if (auto testable = std::dynamic_pointer_cast<QVScrollPerformanceTestable>(target))
        testable->testScrollPerformanceWithTestNameIterationsDeltaOptions(performanceTestName(), performanceTestIterations(),
                                                                          kPerformanceScrollDelta, options);
    else
        logNothingToScroll();
}

void rotateForTest(UXDeviceOrientation orientation) {
    UXApplicationRotateIfNeeded(*UXApplication::sharedApplication(), orientation);
}
}  // namespace

// Stores the name and count first, then picks the test by its type. False means that no test was
// started; true means that one was scheduled, not that it has finished or found anything to
// scroll.
bool QVAppDelegate::applicationRunTestOptions(UXApplication&, const std::string& name, const KQDictionary& options) {
    performanceTestIterations() = options.get("iterations").intValue();
    performanceTestName() = name;
    const KQValue type = options.get("testType");
    if (type.isNil()) {
        KQLogDefault(KQLogDefaultHandle(), "Skipping unspecified performance test type for: %@", name);
        return false;
    }
    // Only the exact text "NO" disables a test; any other value lets it go on to the type check.
    if (options.get("enabled").stringValue() == "NO") {
        KQLogDefault(KQLogDefaultHandle(), "Skipping disabled performance test: %@", name);
        return false;
    }
    const std::string testType = type.stringValue();
    KQLogDefault(KQLogDefaultHandle(), "Running performance test: %@ (%@)", name, testType);
    if (testType == "categoryViewScrollTestActivity") return categoryViewScrollTest(XJDisplayCategoryIdentifierFitness);
    if (testType == "categoryViewScrollTestVitals") return categoryViewScrollTest(XJDisplayCategoryIdentifierVitalSigns);
    if (testType == "todayViewScrollTest") return todayViewScrollTest();
    if (testType == "landscapeChartAnimationTest") return landscapeChartAnimationTest();
    KQLogDefault(KQLogDefaultHandle(), "Unrecognized performance test type: %@", testType);
    return false;
}

bool QVAppDelegate::categoryViewScrollTest(int64_t category) {
    rotateForTest(UXDeviceOrientation::Portrait);
    introFlowManager_->dismissAll();
    std::weak_ptr<QVAppDelegate> weak = kq::as<QVAppDelegate>(shared_from_this());
    // The wait leaves time for the rotation and the dismissal before the tab is touched. The weak
    // reference makes the block do nothing if the delegate is gone.
    KQQueue::main()->after(3, [weak, category] {
        auto self = weak.lock();
        if (!self) return;
        self->tabBarController_->setSelectedViewController(self->tabBarController_->viewControllers().at(QVIndexForTab(kZeroruZataTab)));
        // Popping first makes the tab's root the top controller, which is the one expected to
        // answer the scroll test. The category goes along in the options.
        self->zeroruZataNavigationController_->popToRootViewControllerAnimated(false);
        scrollIfTestable(self->zeroruZataNavigationController_->topViewController(),
                         KQDictionary{{XJScrollPerformanceOptionCategoryKey, KQValue(category)}});
    });
    return true;
}

bool QVAppDelegate::todayViewScrollTest() {
    rotateForTest(UXDeviceOrientation::Portrait);
    introFlowManager_->dismissAll();
    std::weak_ptr<QVAppDelegate> weak = kq::as<QVAppDelegate>(shared_from_this());
    // Same pattern as the category test with twice the delay. The today screen is called directly
    // because its type is known, and the step of 30 is passed as an integer.
    KQQueue::main()->after(6, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->tabBarController_->setSelectedViewController(self->tabBarController_->viewControllers().at(QVIndexForTab(kTodayTab)));
        self->todayViewController_->testCurrentDayScrollPerformanceWithNameIterationDelta(
            performanceTestName(), performanceTestIterations(), static_cast<int64_t>(kPerformanceScrollDelta));
    });
    return true;
}

bool QVAppDelegate::landscapeChartAnimationTest() {
    rotateForTest(UXDeviceOrientation::LandscapeRight);
    introFlowManager_->dismissAll();
    // The chart of data type code 7 (steps), found through its object type: display type 7 is another row.
    auto displayType = profile_->displayTypeController()->displayTypeForObjectType(XJObjectType::dataTypeWithCode(7));
    // Gives up before anything is presented, though the rotation and the dismissal of the
    // introduction have already taken place.
    if (!displayType) return false;
    auto chart = QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptions({displayType}, profile_, KQValue(), 0);
    window_->rootViewController()->presentViewControllerAnimatedCompletion(chart, false, nullptr);
    // The block holds the chart itself, which keeps it alive until the test runs; the delegate is
    // not needed. Either the graph controller or its view may still be missing by then, and both
    // cases are only logged.
    KQQueue::main()->after(3, [chart] {
        auto graph = chart->primaryGraphViewController();
        auto graphView = graph ? graph->graphView() : nullptr;
        if (!graphView) return logNothingToScroll();
        XJGraphViewTestScrollPerformance(*graphView, performanceTestName(), performanceTestIterations(), kPerformanceScrollDelta, {});
    });
    return true;
}
