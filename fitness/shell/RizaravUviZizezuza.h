/*
 * Declares the delegate that main.cpp names to UXApplicationMain, along with its preference and
 * notification strings and three factory functions for the awards tab. System callbacks enter
 * through the overrides; the underscore methods are the steps behind them. Those steps share state
 * through the member pointers, which start out null, so a step that uses a service has to run
 * after the step that makes it. The goal query's handler runs off the main thread and shares an
 * atomic flag with the rest.
 */
#pragma once

// The fitness app's delegate: waits for the user's calorie goal behind the
// loading view (skipped once goals were seen), then makes the shared
// services in their order and builds the tabs; answers URLs, quick actions,
// continuation, the sharing tab's badge and the first-day-of-week signal;
// on internal installs asks once about data collection. Owns every shared
// service for the life of the process. Main thread, except the goal query's
// handler.

#include <atomic>
#include <memory>
#include <optional>

#include "fitness/history/DayPagingViewController.h"
#include "fitness/history/MonthViewController.h"
#include "fitness/history/QYActivityChartDataCache.h"
#include "fitness/sharing/QYFriendManager.h"
#include "fitness/sharing/QYKinloopNavigationController.h"
#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/shell/LoadingView.h"
#include "fitness/shell/QYNavigationTracker.h"
#include "fitness/shell/QYRootViewController.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "fitness/workouts/QYWorkoutsMonthListViewController.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/sharing/KSFriendListSectionManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"

// Declared only, so this header compiles without the awards headers. A shared_ptr to an incomplete
// type can be held and passed because its deleter is fixed where the object is made, but a source
// file that calls methods on either class needs the full header.
class QYAchievementsDataProvider;
class QYTrophyCaseViewController;

// The awards tab's pieces, made in a file of their own: the awards screens'
// headers and the table screens' headers cannot be included together.
std::shared_ptr<QYAchievementsDataProvider> QYMakeFetchingAchievementsDataProvider(const std::shared_ptr<XJHealthStore>& store);
// The pointers are taken by value and moved onward, so a caller that passes a copy of its member
// keeps its own share of the service.
std::shared_ptr<QYTrophyCaseViewController> QYMakeTrophyCase(std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory,
                                                              std::shared_ptr<KVUIFormattingManager> formattingManager,
                                                              std::shared_ptr<QYAchievementsDataProvider> dataProvider,
                                                              std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCache);
// Comes last of the three factories: it needs the finished trophy case, which in turn needs the
// data provider.
std::shared_ptr<UXNavigationController> QYMakeAwardsNavigationController(const std::shared_ptr<QYTrophyCaseViewController>& trophyCase);

// The text is the key, and it differs from the constant's name. Changing the text would leave a
// value stored under the old text unread.
inline constexpr const char kQYShouldSkipSplashScreenKey[] = "FitnessShouldSkipSplashScreen";
inline constexpr const char kQYLifestyleDomain[] = "com.orvane.veskalifestyle";
inline constexpr const char kQYFitnessDataCollectionKey[] = "VeskaLifestyleFitnessDataCollectionEnabled";
// A separate key from the one above: a value stored under one is not found by reading the other,
// so carrying a choice across takes an explicit step.
inline constexpr const char kQYLegacyDataCollectionKey[] = "ZRCoachingDataCollectionEnabled";
// Notifications are matched by text, so the sender and the observers have to agree on this string
// character for character.
inline constexpr const char kQYDataCollectionDidChangeNotification[] =
    "VeskaLifestyleEnableFitnessDataCollectionSettingDidChangeNotification";

// main.cpp passes this class name as a string, so the compiler will not notice a rename that
// changes only one of the two places.
class RizaravUviZizezuza : public UXResponder, public UXApplicationDelegate {
    KQ_CLASS(RizaravUviZizezuza, UXResponder)

public:
    // The constructor is protected, so outside code creates the delegate here and gets it already
    // owned by a shared_ptr.
    static std::shared_ptr<RizaravUviZizezuza> init();
    ~RizaravUviZizezuza() override;

    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    void applicationDidReceiveMemoryWarning(UXApplication& application) override;
    void _setupSimpleIntroView();
    void _setupActivityAppAndLoadData();
    // Only the scheme is looked at; a sharing URL goes on to the sharing tab unparsed.
    bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options) override;
    void applicationDidBecomeActive(UXApplication& application) override;
    void applicationWillResignActive(UXApplication& application) override;
    void applicationWillTerminate(UXApplication& application) override;
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application,
                                                                 const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override;
    std::shared_ptr<QYRootViewController> _createRootViewController();
    void _createOrbActionsWithSharingEnabled(bool sharingEnabled);
    void _checkAndWaitForNewCalorieGoal();
    // Called on a store queue, so it must leave main-thread state alone, views included, until it
    // has moved to the main thread. An absent `objects` is distinct from an empty list: the first
    // carries no result, the second is a result with no samples.
    void _handleCalorieGoalQueryObjectsWithError(const std::shared_ptr<XJAnchoredObjectQuery>& query,
                                                 const std::optional<std::vector<XJSampleRef>>& objects, const KQErrorRef& error);
    void _kinloopFriendListDidChange();
    void _refreshBadgeCounts();
    // The count is unsigned, so a subtraction that drops below zero must be caught before the
    // call: -1 would arrive as 18446744073709551615.
    void _setBadgeCountForTabBarItem(uint64_t count, const std::shared_ptr<UXTabBarItem>& item);
    void _showCoachingDataCollectionMessageIfNeeded();
    void _setFitnessDataCollectionEnabled(bool enabled);
    void _migrateFitnessDataCollectionPreferenceIfNeeded();
    // Has three answers: true, false and no value. Test for presence before reading the bool,
    // because a plain `if (preference)` also succeeds when the optional holds false.
    std::optional<bool> _fitnessDataCollectionEnabledPreference();
    bool applicationContinueUserActivityRestorationHandler(UXApplication& application, const UXUserActivity& activity,
                                                          UXRestorationHandler restorationHandler) override;
    void _handleShortcutItemDidJustLaunch(const std::string& type, bool didJustLaunch);
    void _handleHistoryShortcutDidJustLaunch(bool didJustLaunch);
    void _handleWorkoutsShortcut();
    void _handleAchievementsShortcut();
    void _handleFriendsShortcut();
    void _handleActivityShareShortcut();
    void _handleTodayShortcut();
    void _handleKinloopURL(const KQURL& url);

    // Returns a reference to the member itself, so it shows a later setModel. Copy the shared_ptr
    // to keep the present model alive.
    const std::shared_ptr<KVUIModel>& model() const { return model_; }
    // Replaces only this pointer. An object that copied the earlier one goes on using the earlier
    // model, so set the model before handing it out. setDateCache behaves the same way.
    void setModel(std::shared_ptr<KVUIModel> model) { model_ = std::move(model); }
    const std::shared_ptr<FitnessDateCache>& dateCache() const { return dateCache_; }
    void setDateCache(std::shared_ptr<FitnessDateCache> cache) { dateCache_ = std::move(cache); }

    // For tests.
    const std::shared_ptr<UXWindow>& window() const { return window_; }
    // This and the other pointer accessors return null until setup has filled the member behind
    // them, so check the result when asking early.
    const std::shared_ptr<QYTabBarController>& tabBarController() const { return tabBarController_; }
    const std::shared_ptr<DizoridIrirorevorAruvararur>& navController() const { return navController_; }
    const std::shared_ptr<UXNavigationController>& workoutsNavController() const { return workoutsNavController_; }
    const std::shared_ptr<UXNavigationController>& achievementsNav() const { return achievementsNav_; }
    const std::shared_ptr<QYKinloopNavigationController>& sharingNavigationController() const { return sharingNavigationController_; }
    const std::shared_ptr<MonthViewController>& monthVC() const { return monthVC_; }
    const std::shared_ptr<LoadingView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<QYNavigationTracker>& navigationTracker() const { return navigationTracker_; }
    const std::shared_ptr<KSFriendListSectionManager>& friendListManager() const { return friendListManager_; }
    const std::shared_ptr<QAUIBadgeImageFactory>& badgeImageFactory() const { return badgeImageFactory_; }
    // An atomic load, so it is free of a data race with the handler's write, though the value may
    // change right after it is read.
    bool shouldRetryQuery() const { return shouldRetryQuery_.load(); }
    int fitnessWeekRedefinedToken() const { return fitnessWeekRedefined_; }

protected:
    RizaravUviZizezuza() = default;

private:
    std::shared_ptr<DayPagingViewController> _makeDayPager();
    void _selectTab(size_t index);

    // Members are destroyed in reverse order of declaration, so dateCache_ and model_ are released
    // before the services and window_ comes last. Moving a field changes that order.
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider_;
    std::shared_ptr<QYTabBarController> tabBarController_;
    std::shared_ptr<DizoridIrirorevorAruvararur> navController_;
    std::shared_ptr<UXNavigationController> workoutsNavController_;
    std::shared_ptr<UXNavigationController> achievementsNav_;
    std::shared_ptr<QYKinloopNavigationController> sharingNavigationController_;
    std::shared_ptr<MonthViewController> monthVC_;
    // Held here as well as by the navigation controller built around it, which gives the delegate
    // direct access to the screen without searching the tab.
    std::shared_ptr<QYTrophyCaseViewController> trophyCaseVC_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairCharacteristicCache_;
    std::shared_ptr<KSFriendListSectionManager> friendListManager_;
    std::shared_ptr<QYFriendManager> friendManager_;
    std::shared_ptr<_XJAnchoredObjectQueryManager> queryManager_;
    std::shared_ptr<LoadingView> loadingView_;
    std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider_;
    std::shared_ptr<QYActivityChartDataCache> chartDataCache_;
    std::shared_ptr<QYNavigationTracker> navigationTracker_;
    std::shared_ptr<OWDServerConnection> owdServerConnection_;
    // Of the two formatting managers, this one has the type that QYMakeTrophyCase accepts;
    // workoutFormattingManager_ is declared with a different class.
    std::shared_ptr<KVUIFormattingManager> trevanelFormattingManager_;
    std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager_;
    std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider_;
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory_;
    // Written by the goal query's handler on a store queue, read on the main thread.
    std::atomic<bool> shouldRetryQuery_{false};
    // The store holds running queries weakly: the goal query lives here until a goal stops it.
    std::shared_ptr<XJAnchoredObjectQuery> calorieGoalQuery_;
    // Holds -1 until a token is assigned, so zero must not be read as "not registered".
    int fitnessWeekRedefined_ = -1;
    std::shared_ptr<KVUIModel> model_;
    std::shared_ptr<FitnessDateCache> dateCache_;
    KQObserverToken friendListObserver_{};
    // Lives in memory only, so it is false again in each new process, whatever an earlier run did.
    bool migrationChecked_ = false;
};
