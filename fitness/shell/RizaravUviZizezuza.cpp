/*
 * Creates the app's window, services and tabs, then reacts to application events. With the splash
 * flag unset, a loading view stays up while a query waits for a calorie goal; the first goal found
 * stores the flag and builds the tabs. With the flag set, the tabs are built at once.
 * _setupActivityAppAndLoadData() makes the services and _createRootViewController() wires them
 * into the screens; until then tabBarController_ is null, which several handlers test. Shortcuts
 * and URLs mostly end in a changed navigation stack plus _selectTab(), whose indices follow the
 * order of the tabs.
 */
#include "fitness/shell/RizaravUviZizezuza.h"

#include "fitness/awards/QYAwardScreensInDayView.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/workouts/QYWorkoutDetailInDayView.h"
#include "platform/core/KQProcessExit.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/fitnessinterface/KVUIActivityKeys.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSClient.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJCalorieGoal.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationLaunchOptions.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(RizaravUviZizezuza)

namespace {

KQ_LOG_HANDLE(appLog, "com.orvane.Rorovuz", "app")

constexpr const char kTodayScheme[] = "activitytoday";

UXImageRef tabImage(const std::string& name) {
    return UXImage::imageWithRenderingMode(UXImage::imageNamedInBundleScale(name, nullptr, 2), 2);
}

}  // namespace

std::shared_ptr<RizaravUviZizezuza> RizaravUviZizezuza::init() {
    return std::shared_ptr<RizaravUviZizezuza>(new RizaravUviZizezuza());
}

RizaravUviZizezuza::~RizaravUviZizezuza() {
    // The token is still invalid when launch never reached the registration, as on the intro path.
    if (fitnessWeekRedefined_ != KQKelpra::kInvalidToken) KQKelpra::cancel(fitnessWeekRedefined_);
}

bool RizaravUviZizezuza::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary& options) {
    window_ = UXWindow::initWithFrame(UXScreen::mainScreen()->bounds());
    window_->setBackgroundColor(UXColor::blackColor());
    window_->_accessibilitySetInterfaceStyleIntent(2);
    healthStore_ = XJHealthStore::init();
    wheelchairCharacteristicCache_ = XJWheelchairUseCharacteristicCache::initWithHealthStore(healthStore_);

    // Unset until a calorie goal has been found, so the intro path repeats on each launch until
    // then.
    if (!KQUserDefaults::standardUserDefaults()->boolForKey(kQYShouldSkipSplashScreenKey)) {
        _setupSimpleIntroView();
        return true;
    }
    // Has to come first: it creates navigationTracker_ and the tabs, without which the shortcut
    // would be dropped.
    _setupActivityAppAndLoadData();
    const KQValue shortcut = options.get(UXApplicationLaunchOptionsShortcutItemKey);
    if (shortcut.isString()) {
        // Handled before start(), which opens the first visit from the selected tab: a workouts
        // shortcut selects position 1 first, so that visit is recorded as tab 1 and not 0.
        _handleShortcutItemDidJustLaunch(shortcut.stringValue(), true);
        navigationTracker_->start();
        // The system would deliver the same action again otherwise.
        return false;
    }
    navigationTracker_->start();
    const KQValue url = options.get(UXApplicationLaunchOptionsURLKey);
    // Only the today scheme is acted on here; a value that is not a string or does not parse is
    // passed over.
    if (url.isString())
        if (auto parsed = KQURL::URLWithString(url.stringValue()); parsed && parsed->scheme() == kTodayScheme) _handleTodayShortcut();
    // Nothing already built is updated for a new first weekday; ending the process makes the next
    // launch build it again.
    fitnessWeekRedefined_ = KQKelpra::registerDispatch(kXJFirstDayOfFitnessWeekDidChangeNotification, KQQueue::main(), [](int) {
        KQLogDefault(appLog(), "The fitness week was redefined underneath of us, bail!");
        KQExitProcess(0);
    });
    return true;
}

void RizaravUviZizezuza::applicationDidReceiveMemoryWarning(UXApplication&) {
    // The factory is null until the tabs are set up, and a warning can arrive during the intro.
    if (badgeImageFactory_) badgeImageFactory_->clearAllCachedImages();
}

void RizaravUviZizezuza::_setupSimpleIntroView() {
    window_->setRootViewController(QYLightContentStatusBarViewController::init());
    loadingView_ = LoadingView::initWithFrame(window_->frame());
    window_->makeKeyAndVisible();
    // Added to the window rather than to the root controller's view, so replacing the root later
    // leaves it in place for the fade.
    window_->addSubview(loadingView_);
    loadingView_->indicatorView()->startAnimating();
    _checkAndWaitForNewCalorieGoal();
}

void RizaravUviZizezuza::_checkAndWaitForNewCalorieGoal() {
    std::weak_ptr<RizaravUviZizezuza> weak = std::static_pointer_cast<RizaravUviZizezuza>(shared_from_this());
    auto handler = [weak](const std::shared_ptr<XJAnchoredObjectQuery>& query, std::optional<std::vector<XJSampleRef>> samples,
                          std::optional<std::vector<XJDeletedObject>>, std::optional<XJQueryAnchor>, KQErrorRef error) {
        if (auto self = weak.lock()) self->_handleCalorieGoalQueryObjectsWithError(query, samples, error);
    };
    auto query = XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(XJCalorieGoalType(), std::nullopt,
                                                                                       std::nullopt, 0, handler);
    // The same handler takes the first results and later changes, so a goal saved while the
    // loading view is up ends the wait just as an existing one does.
    query->setUpdateHandler(handler);
    // A retry replaces the query that failed.
    if (calorieGoalQuery_) healthStore_->stopQuery(calorieGoalQuery_);
    // Stored before it runs, because the result handler compares its query with this member.
    calorieGoalQuery_ = query;
    healthStore_->executeQuery(query);
}

void RizaravUviZizezuza::_handleCalorieGoalQueryObjectsWithError(const std::shared_ptr<XJAnchoredObjectQuery>& query,
                                                                 const std::optional<std::vector<XJSampleRef>>& objects,
                                                                 const KQErrorRef& error) {
    // Each result sets the flag anew: an error leaves it true, and the next activation of the app
    // then starts another query; a result without an error clears it.
    shouldRetryQuery_ = static_cast<bool>(error);
    std::weak_ptr<RizaravUviZizezuza> weak = std::static_pointer_cast<RizaravUviZizezuza>(shared_from_this());
    if (error) {
        KQLogError(appLog(), "[setup] Error occurred while fetching/updating calorie goals: %@.", error->localizedDescription());
        return;
    }
    const size_t count = objects ? objects->size() : 0;
    if (count > 0) {
        KQLogDefault(appLog(), "[setup] Fetched %lu calorie goals; show navigation view and stop query", static_cast<unsigned long>(count));
        // One goal is enough. The query is stopped, and the stored flag makes later launches skip
        // the intro.
        healthStore_->stopQuery(query);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kQYShouldSkipSplashScreenKey);
        // The screens are built on the main queue. The member is dropped only if it still holds
        // this query, since a retry may have put another in its place.
        KQQueue::main()->async([weak, query] {
            if (auto self = weak.lock(); self && self->calorieGoalQuery_ == query) self->calorieGoalQuery_.reset();
            // A later update may arrive before the hop; build once.
            if (auto self = weak.lock(); self && !self->tabBarController_) self->_setupActivityAppAndLoadData();
        });
        return;
    }
    // The query is left running here, so goals that arrive later still come in through its update
    // handler.
    KQLogDefault(appLog(), "[setup] No calorie goals in salvex; show splash message");
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock(); self && self->loadingView_) self->loadingView_->showSplashMessageIfNeeded();
    });
}

// Order matters: services take earlier ones, as the unit manager feeds the formatting manager and
// that one the workout formatting manager, and _createRootViewController() reads the members set
// here. It is meant to run once, so the calorie goal handler checks tabBarController_ before
// calling it.
void RizaravUviZizezuza::_setupActivityAppAndLoadData() {
    queryManager_ = _XJAnchoredObjectQueryManager::initWithHealthStore(healthStore_);
    achievementsDataProvider_ = QYMakeFetchingAchievementsDataProvider(healthStore_);
    badgeImageFactory_ = QAUIBadgeImageFactory::init();
    auto unitManager = KVUIUnitManager::initWithHealthStore(healthStore_);
    trevanelFormattingManager_ = KVUIFormattingManager::initWithUnitManager(unitManager);
    workoutFormattingManager_ = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(trevanelFormattingManager_, healthStore_);
    owdServerConnection_ = OWDServerConnection::initWithComponentId(67);
    friendManager_ = QYFriendManager::initWithClient(KSClient::initWithHealthStore(healthStore_));
    model_ = KVUIModel::initWithHealthStore(healthStore_);
    friendListManager_ = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(model_, nullptr);
    chartDataCache_ = QYActivityChartDataCache::init();
    _createOrbActionsWithSharingEnabled(true);
    std::weak_ptr<RizaravUviZizezuza> weak = std::static_pointer_cast<RizaravUviZizezuza>(shared_from_this());
    friendListObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        kKSFriendListChangedNotificationKey, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->_kinloopFriendListDidChange();
        });
    // This call fills navController_, monthVC_ and the date cache that the day pager needs, so the
    // history stack can be set only afterwards.
    window_->setRootViewController(_createRootViewController());
    window_->makeKeyAndVisible();
    // The day pager is placed over the month view, so the history tab opens on the pager with the
    // month one step back.
    navController_->setViewControllersAnimated({monthVC_, _makeDayPager()}, false);

    if (loadingView_) {
        // Coming from the intro, the tab view grows from 90 percent to full size, a width of 375
        // from 337.5, while the loading view fades above it.
        auto tabView = tabBarController_->view();
        tabView->setTransform(GRAffineTransform::scale(0.9, 0.9));
        auto loading = loadingView_;
        // The root view was installed after the loading view and could otherwise cover it.
        window_->bringSubviewToFront(loading);
        UXView::animateWithDuration(
            0.5,
            [loading, tabView] {
                loading->setAlpha(0);
                tabView->setTransform(GRAffineTransform::identity());
            },
            [weak](bool) {
                auto self = weak.lock();
                if (!self) return;
                if (self->loadingView_) self->loadingView_->removeFromSuperview();
                self->loadingView_.reset();
                // Asked only after the loading view is gone, so the alert does not appear during
                // the fade.
                self->_showCoachingDataCollectionMessageIfNeeded();
            });
    } else {
        _showCoachingDataCollectionMessageIfNeeded();
    }
}

std::shared_ptr<QYRootViewController> RizaravUviZizezuza::_createRootViewController() {
    using qy::detail::localizedAppString;
    // The summary cache gets its store before sharedInstance() is told to load below.
    FitnessActivitySummaryCache::setHealthStore(healthStore_);
    // The day screens open the award strip, the award detail and the workout detail through these.
    QYInstallAwardScreensInActivityDayView();
    QYInstallWorkoutDetailInActivityDayView();
    // One provider serves the workout lists, the month view, the sharing tab and the day pagers,
    // so the single startFetching() below is enough for them.
    dataProvider_ = QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(healthStore_, queryManager_);

    auto monthList = QYWorkoutsMonthListViewController::initWithDataProviderHealthStoreModelFormattingManager(
        dataProvider_, healthStore_, model_, workoutFormattingManager_);
    workoutsNavController_ = UXNavigationController::initWithRootViewController(monthList);
    // The list lies over the month list, so the tab opens on the list and going back leads to the
    // months.
    workoutsNavController_->setViewControllersAnimated({monthList, monthList->workoutsListViewController()}, false);
    // The values 0 to 3 given to the controllers match their positions in the tab vector below.
    // The tracker reads the values and _selectTab() the positions, so a change of order has to
    // touch both.
    qy_setActivityTab(*workoutsNavController_, 1);

    dateCache_ = FitnessDateCache::init();
    monthVC_ = MonthViewController::initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        model_, dateCache_, dataProvider_, chartDataCache_, workoutFormattingManager_, achievementsDataProvider_, badgeImageFactory_);
    navController_ = DizoridIrirorevorAruvararur::initWithDateCache(dateCache_);
    qy_setActivityTab(*navController_, 0);

    FitnessActivitySummaryCache::sharedInstance()->loadDataIfNeeded();
    dataProvider_->startFetching();

    trophyCaseVC_ = QYMakeTrophyCase(badgeImageFactory_, trevanelFormattingManager_, achievementsDataProvider_, wheelchairCharacteristicCache_);
    achievementsNav_ = QYMakeAwardsNavigationController(trophyCaseVC_);

    navController_->setTabBarItem(UXTabBarItem::initWithTitleImage(localizedAppString("HISTORY"), tabImage("history-icon")));
    workoutsNavController_->setTabBarItem(UXTabBarItem::initWithTitleImage(localizedAppString("WORKOUTS"), tabImage("workouts-icon")));
    achievementsNav_->setTabBarItem(UXTabBarItem::initWithTitleImage(localizedAppString("AWARDS"), tabImage("achievements-icon")));
    qy_setActivityTab(*achievementsNav_, 2);

    sharingNavigationController_ =
        QYKinloopNavigationController::initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            {friendListManager_, friendManager_, achievementsDataProvider_, dataProvider_, workoutFormattingManager_,
             trevanelFormattingManager_, badgeImageFactory_});
    // Without a sharing controller the app has three tabs, and _selectTab(3) then selects nothing.
    if (sharingNavigationController_) qy_setActivityTab(*sharingNavigationController_, 3);

    tabBarController_ = QYTabBarController::init();
    auto hairline = UXLayer::layer();
    hairline->setFrame({0, 0, window_->frame().width(), 0.5});
    hairline->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.3, 1));
    tabBarController_->tabBar()->layer()->addSublayer(hairline);
    std::vector<std::shared_ptr<UXViewController>> tabs{navController_, workoutsNavController_, achievementsNav_};
    if (sharingNavigationController_) tabs.push_back(sharingNavigationController_);
    tabBarController_->setViewControllers(tabs);

    // The channels are fractions of 1: 19 / 255 is about 0.075 and 83 / 255 about 0.325.
    window_->setTintColor(UXColor::colorWithRedGreenBlueAlpha(1.0, 19 / 255.0, 83 / 255.0, 1));
    // Created once the tabs are in place, since it makes itself the tab bar controller's delegate.
    // It shares one connection with the reporter below.
    navigationTracker_ = QYNavigationTracker::initWithTabBarControllerServerConnection(tabBarController_, owdServerConnection_);
    QYNavigationTracker::setSharedNavigationTracker(navigationTracker_);
    FitnessOWDReporter::setSharedOWDReporter(FitnessOWDReporter::initWithServerConnection(owdServerConnection_));

    auto root = QYRootViewController::initWithTabBarControllerHealthStoreQueryManager(tabBarController_, healthStore_, queryManager_);
    // From here on _makeDayPager() uses this member; before, it would fall back to dataProvider_,
    // which is the same object.
    workoutsDataProvider_ = dataProvider_;
    return root;
}

// Gives the app four shortcuts either way: sharing and achievements compete for the third place.
// The type strings are what _handleShortcutItemDidJustLaunch() compares, so a new item needs a
// branch there.
void RizaravUviZizezuza::_createOrbActionsWithSharingEnabled(bool sharingEnabled) {
    using qy::detail::localizedAppString;
    auto item = [](const char* type, const char* title, std::shared_ptr<UXApplicationShortcutIcon> icon) {
        return UXApplicationShortcutItem::initWithTypeLocalizedTitle(type, localizedAppString(title), std::nullopt, std::move(icon));
    };
    std::vector<std::shared_ptr<UXApplicationShortcutItem>> items{
        item(kQYMonthViewShortcutItem, "ORB_HISTORY_ACTION", UXApplicationShortcutIcon::iconWithTemplateImageName("history-icon")),
        item(kQYWorkoutListShortcutItem, "ORB_WORKOUTS_ACTION", UXApplicationShortcutIcon::iconWithTemplateImageName("workouts-icon")),
        sharingEnabled
            ? item(kQYSharingShortcutItem, "ORB_SHARING_ACTION", UXApplicationShortcutIcon::iconWithTemplateImageName("sharing-icon"))
            : item(kQYAchievementsShortcutItem, "ORB_ACHIEVEMENTS_ACTION",
                   UXApplicationShortcutIcon::iconWithTemplateImageName("achievements-icon")),
        item(kQYShareTodayActivityShortcutItem, "ORB_SEND_RINGS_ACTION", UXApplicationShortcutIcon::iconWithType(UXApplicationShortcutIconTypeShare)),
    };
    UXApplication::sharedApplication()->setShortcutItems(std::move(items));
}

bool RizaravUviZizezuza::applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary&) {
    if (url.scheme() == kTodayScheme) {
        _handleTodayShortcut();
        return false;
    }
    if (url.scheme() == kKSKinloopScheme) {
        _handleKinloopURL(url);
        return false;
    }
    return true;
}

void RizaravUviZizezuza::applicationDidBecomeActive(UXApplication&) {
    // The flag stays set until a result arrives, so activating again in the meantime replaces the
    // query that is under way.
    if (shouldRetryQuery_) _checkAndWaitForNewCalorieGoal();
    _refreshBadgeCounts();
    // resume() acts only on a paused tracker, so the activation that follows launch does not
    // disturb a visit already running.
    if (navigationTracker_) navigationTracker_->resume();
}

void RizaravUviZizezuza::applicationWillResignActive(UXApplication&) {
    if (navigationTracker_) navigationTracker_->pause();
}

void RizaravUviZizezuza::applicationWillTerminate(UXApplication&) {
    // Sends the visit still open, which would otherwise be lost with the process.
    if (navigationTracker_) navigationTracker_->finish();
}

void RizaravUviZizezuza::applicationPerformActionForShortcutItemCompletionHandler(UXApplication&, const UXApplicationShortcutItem& item,
                                                                                 std::function<void(bool)> completion) {
    _handleShortcutItemDidJustLaunch(item.type(), false);
    // The completion outlives this call and so is moved into the block; it runs on a later turn of
    // the main queue, after the shortcut has been handled.
    KQQueue::main()->async([completion = std::move(completion)] {
        if (completion) completion(true);
    });
}

void RizaravUviZizezuza::_kinloopFriendListDidChange() { _refreshBadgeCounts(); }

void RizaravUviZizezuza::_refreshBadgeCounts() {
    // The sharing controller and tabBarController_ are set in the same run of the tab setup, so
    // this test also covers the tab bar call below.
    if (!friendListManager_ || !sharingNavigationController_) return;
    _setBadgeCountForTabBarItem(friendListManager_->totalNumberOfPendingRequests(),
                                tabBarController_->tabBarItemForViewController(sharingNavigationController_));
}

void RizaravUviZizezuza::_setBadgeCountForTabBarItem(uint64_t count, const std::shared_ptr<UXTabBarItem>& item) {
    if (!item) return;
    // Zero takes the badge off instead of showing a 0.
    if (count == 0) {
        item->setBadgeValue(std::nullopt);
        return;
    }
    item->setBadgeValue(KVUIFormattingManager::stringWithNumberDecimalPrecision(static_cast<double>(count), 1));
    item->setBadgeColor(KVUIMetricColors::energyColors()->nonGradientTextColor());
    item->setBadgeTextAttributesForState({.foregroundColor = UXColor::blackColor()}, UXControlState::Normal);
}

// Has three outcomes: true, false, or no value when the question has not been answered. A stored
// value that is not a bool counts as unanswered.
std::optional<bool> RizaravUviZizezuza::_fitnessDataCollectionEnabledPreference() {
    // The migration runs ahead of the first read, so an answer kept under the old key is already
    // found by it.
    if (!migrationChecked_) {
        migrationChecked_ = true;
        _migrateFitnessDataCollectionPreferenceIfNeeded();
    }
    const KQValue value = KQUserDefaults::initWithSuiteName(kQYLifestyleDomain)->objectForKey(kQYFitnessDataCollectionKey);
    KQLogDebug(appLog(), "Data collection preference: %@", value.isBool() ? (value.boolValue() ? "1" : "0") : "(null)");
    if (!value.isBool()) return std::nullopt;
    return value.boolValue();
}

void RizaravUviZizezuza::_showCoachingDataCollectionMessageIfNeeded() {
    // The optional is tested for a value, not for true, so an earlier "Don't Send" also prevents
    // the question. On other installs the first test ends the check before the preference or its
    // migration is touched.
    if (!XJBehavior::isOrvaneInternalInstall() || _fitnessDataCollectionEnabledPreference()) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        "Orvane Activity Data",
        "[Internal only] Will you send Orvane your workouts, activity and physical details to help improve health and "
        "fitness features? Your account e-mail address may be associated with this data. You can change this later in "
        "the Activity app's internal settings.",
        UXAlertControllerStyle::Alert);
    std::weak_ptr<RizaravUviZizezuza> weak = std::static_pointer_cast<RizaravUviZizezuza>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Don't Send", UXAlertActionStyle::Cancel, [weak](UXAlertAction&) {
        if (auto self = weak.lock()) self->_setFitnessDataCollectionEnabled(false);
    }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Send", UXAlertActionStyle::Default, [weak](UXAlertAction&) {
        if (auto self = weak.lock()) self->_setFitnessDataCollectionEnabled(true);
    }));
    navController_->presentViewControllerAnimatedCompletion(alert, true, {});
}

void RizaravUviZizezuza::_setFitnessDataCollectionEnabled(bool enabled) {
    auto domain = KQUserDefaults::initWithSuiteName(kQYLifestyleDomain);
    domain->setObjectForKey(KQValue(enabled), kQYFitnessDataCollectionKey);
    // Written out before the change is announced, so a process that reacts to the notification can
    // read the new value.
    domain->synchronize();
    QEJManager::init()->synchronizeUserDefaultsDomainKeys(kQYLifestyleDomain, KQSet{KQValue(kQYFitnessDataCollectionKey)});
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(
        kQYDataCollectionDidChangeNotification, KQDistributedNotificationCenter::processName(), {}, true);
}

void RizaravUviZizezuza::_migrateFitnessDataCollectionPreferenceIfNeeded() {
    auto defaults = KQUserDefaults::standardUserDefaults();
    const KQValue old = defaults->objectForKey(kQYLegacyDataCollectionKey);
    if (old.isNil() || old.isNull()) return;
    // A newer answer wins: with false under the new key and true under the old one, false stays.
    // The old key is removed in both cases, so the move happens once.
    if (!KQUserDefaults::initWithSuiteName(kQYLifestyleDomain)->objectForKey(kQYFitnessDataCollectionKey).isBool())
        _setFitnessDataCollectionEnabled(old.boolValue());
    defaults->removeObjectForKey(kQYLegacyDataCollectionKey);
}

bool RizaravUviZizezuza::applicationContinueUserActivityRestorationHandler(UXApplication&, const UXUserActivity& activity,
                                                                          UXRestorationHandler) {
    if (activity.activityType == KVUIActivityCrossDeviceKey) _selectTab(0);
    return true;
}

void RizaravUviZizezuza::_selectTab(size_t index) {
    if (!tabBarController_) return;
    const auto& tabs = tabBarController_->viewControllers();
    if (index < tabs.size()) tabBarController_->setSelectedViewController(tabs[index]);
}

void RizaravUviZizezuza::_handleShortcutItemDidJustLaunch(const std::string& type, bool didJustLaunch) {
    // Before the tabs exist (intro or splash on screen) nothing can be shown.
    if (!tabBarController_) return;
    // A type that matches none of the five is ignored.
    if (type == kQYMonthViewShortcutItem) _handleHistoryShortcutDidJustLaunch(didJustLaunch);
    else if (type == kQYWorkoutListShortcutItem) _handleWorkoutsShortcut();
    else if (type == kQYAchievementsShortcutItem) _handleAchievementsShortcut();
    else if (type == kQYSharingShortcutItem) _handleFriendsShortcut();
    else if (type == kQYShareTodayActivityShortcutItem) _handleActivityShareShortcut();
}

void RizaravUviZizezuza::_handleHistoryShortcutDidJustLaunch(bool didJustLaunch) {
    KQLogDefault(appLog(), "Handling history shortcut");
    // In a running app the stack may be deeper than the day pager, so it is cut back to the month
    // view at once.
    if (!didJustLaunch) {
        navController_->popToRootViewControllerAnimated(false);
        _selectTab(0);
        return;
    }
    // Just after launch the stack is the month view plus the day pager. It is hidden, the pager is
    // popped on the next turn of the main queue, and the view is shown again one turn later, so
    // the pager does not flash up first.
    auto view = navController_->view();
    view->setAlpha(0);
    std::weak_ptr<RizaravUviZizezuza> weak = std::static_pointer_cast<RizaravUviZizezuza>(shared_from_this());
    KQQueue::main()->async([weak, view] {
        auto self = weak.lock();
        if (!self) return;
        self->navController_->popViewControllerAnimated(false);
        self->_selectTab(0);
        KQQueue::main()->async([view] { view->setAlpha(1); });
    });
}

void RizaravUviZizezuza::_handleWorkoutsShortcut() {
    KQLogDefault(appLog(), "Handling workouts shortcut");
    const auto& tabs = tabBarController_->viewControllers();
    auto nav = tabs.size() > 1 ? std::dynamic_pointer_cast<UXNavigationController>(tabs[1]) : nullptr;
    auto monthList = nav && !nav->viewControllers().empty()
                         ? std::dynamic_pointer_cast<QYWorkoutsMonthListViewController>(nav->viewControllers().front())
                         : nullptr;
    // Setting the whole stack drops whatever was open above the list. The tab is selected below
    // even when the month list was not found.
    if (monthList) nav->setViewControllersAnimated({monthList, monthList->workoutsListViewController()}, false);
    _selectTab(1);
}

void RizaravUviZizezuza::_handleAchievementsShortcut() {
    KQLogDefault(appLog(), "Handling achievements shortcut");
    // Reached only through the shortcut dispatcher, which has already returned if the tabs do not
    // exist.
    achievementsNav_->popToRootViewControllerAnimated(false);
    _selectTab(2);
}

void RizaravUviZizezuza::_handleFriendsShortcut() {
    KQLogDefault(appLog(), "Handling friends shortcut");
    if (tabBarController_->viewControllers().size() < 4 || !sharingNavigationController_) return;
    sharingNavigationController_->popToRootViewControllerAnimated(false);
    _selectTab(3);
}

std::shared_ptr<DayPagingViewController> RizaravUviZizezuza::_makeDayPager() {
    return DayPagingViewController::initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        model_, dateCache_, workoutsDataProvider_ ? workoutsDataProvider_ : dataProvider_, chartDataCache_, workoutFormattingManager_,
        achievementsDataProvider_, badgeImageFactory_);
}

void RizaravUviZizezuza::_handleActivityShareShortcut() {
    KQLogDefault(appLog(), "Handling activity share shortcut");
    _selectTab(0);
    auto pager = _makeDayPager();
    // Decides how to share: with today's summary cached, the pager shares on the next turn of the
    // main queue, when it is already in the stack; otherwise the flag, set before the pager goes
    // in, makes it wait for its data.
    const bool cached =
        static_cast<bool>(FitnessActivitySummaryCache::sharedInstance()->activitySummaryForCacheIndex(ActivityCacheIndexForDate(KQDate::now())));
    if (!cached) pager->setShouldShareWhenDataLoads(true);
    navController_->setViewControllersAnimated({monthVC_, pager}, false);
    if (cached) KQQueue::main()->async([pager] { pager->shareImmediately(); });
}

void RizaravUviZizezuza::_handleTodayShortcut() {
    KQLogDefault(appLog(), "Opening Today view");
    // Needed here because URLs do not pass through the shortcut dispatcher and its own check.
    if (!tabBarController_) return;
    _selectTab(0);
    navController_->setViewControllersAnimated({monthVC_, _makeDayPager()}, false);
    navController_->setPaletteExpanded(true);
}

void RizaravUviZizezuza::_handleKinloopURL(const KQURL& url) {
    KQLogInfo(appLog(), "Handling activity sharing URL: %@", url.absoluteString());
    // Without the sharing tab there is nothing to hand it to or select.
    if (!sharingNavigationController_) return;
    sharingNavigationController_->handleKinloopURL(url.absoluteString());
    // Position 3 exists whenever the sharing controller does, since that controller is appended as
    // the fourth tab.
    _selectTab(3);
}
