#pragma once

// The health app's delegate: at launch it builds the window, asks once for
// motion access, makes the one profile context and the tabs, starts the
// introduction flow, puts back the store-demo favourites and registers the
// health-records policies. Then it is the app's entry from outside: URLs,
// quick actions, continued activities and state restoration, all refused
// while the introduction flow runs (URLs of the flow itself excepted).
// Main thread.

#include <memory>

#include "health/IntroFlow/QVIntroFlowManager.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJProfileBarButtonItem.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationTestingDelegate.h"

class QVProfile;
class QVTabBarController;
class QVTodayViewController;
class QVSourcesViewController;

// The quick-action type endings the app answers.
inline constexpr const char QVQuickActionOpenMedicalIDSuffix[] = "openmedicalid";
inline constexpr const char QVQuickActionOpenTodaySuffix[] = "opentoday";
// The resource specifier of the URL that opens the Medical ID tab.
inline constexpr const char QVMedicalIDURLResourceSpecifier[] = "MedicalID";

// Types of the health-records onboarding metric.
inline constexpr uint32_t QVOnboardingMetricDeepLinkUsed = 0;
inline constexpr uint32_t QVOnboardingMetricAccountAdded = 4;

// What the Rivora Data tab's root answers to the category scroll test.
class QVScrollPerformanceTestable {
public:
    virtual ~QVScrollPerformanceTestable() = default;
    virtual void testScrollPerformanceWithTestNameIterationsDeltaOptions(const std::string& name, int32_t iterations, double delta,
                                                                         const KQDictionary& options) = 0;
};
inline constexpr const char XJScrollPerformanceOptionCategoryKey[] = "XJScrollPerformanceOptionCategory";

// The Rivora Data tab's root offers to replace an account by the other
// credential a provider offered when ending its login session.
class QVAccountReplacementOffering {
public:
    virtual ~QVAccountReplacementOffering() = default;
    virtual void askToReplaceAccountWithCredentialPersistentID(const XJClinicalAccountRef& account,
                                                               const std::string& credentialPersistentID) = 0;
};

class QVAppDelegate : public UXResponder,
                      public UXApplicationDelegate,
                      public UXApplicationTestingDelegate,
                      public XJProfileIconObserver,
                      public QVIntroFlowManagerDelegate,
                      public QVFavoriteDisplayTypesControllerObserver,
                      public QVIntroFlowManagerProvider {
    KQ_CLASS(QVAppDelegate, UXResponder)

public:
    static std::shared_ptr<QVAppDelegate> init();
    // The delegate of the shared application, when it is this class.
    static std::shared_ptr<QVAppDelegate> currentDelegate();

    bool applicationWillFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    bool applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) override { return true; }
    // State is always saved: the tab bar's, the chain of screens the user stands on. It is restored
    // unless the introduction flow runs.
    bool applicationShouldSaveApplicationState(UXApplication&, UXStateCoder& coder) override;
    bool applicationShouldRestoreApplicationState(UXApplication&, const UXStateCoder& coder) override;
    bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options) override;
    void openHealthAppURL(const KQURL& url) override;
    bool _openURLOptions(const KQURL& url, const KQDictionary& options);
    bool applicationWillContinueUserActivityWithType(UXApplication&, const std::string&) override { return true; }
    bool applicationContinueUserActivity(UXApplication& application, const UXUserActivity& activity) override;
    void _restoreApplicationStateWithUserActivity(const UXUserActivity& activity);
    // Health-records onboarding links and provider login redirects, by the activity's web page address.
    bool _restoreApplicationStateWithOnboardingUserActivity(const UXUserActivity& activity);
    void _postOWDOnboardingMetricForType(uint32_t type);
    void _postOWDMetricForFinishedAddingAccount() { _postOWDOnboardingMetricForType(QVOnboardingMetricAccountAdded); }
    void _postOWDMetricForUsingDeepLink() { _postOWDOnboardingMetricForType(QVOnboardingMetricDeepLinkUsed); }
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application, const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override;

    bool applicationRunTestOptions(UXApplication& application, const std::string& name, const KQDictionary& options) override;
    bool categoryViewScrollTest(int64_t category);
    bool todayViewScrollTest();
    bool landscapeChartAnimationTest();

    void _buildUIWithProfile(const std::shared_ptr<QVProfile>& profile);
    void _configureNotificationPolicies();
    void _configureUserActivityPolicies();
    void _restoreToBaseStateAndSelectTabAtIndex(uint64_t position);
    void presentProfileViewController();

    // Store demo mode: the favourites become the demo list, at once when loaded, else once they are.
    void restoreStoreDemoModeFavoritesIfNeeded();
    void resetStoreDemoModeFavorites();
    void favoriteDisplayTypesControllerReady(QVFavoriteDisplayTypesController& controller) override;
    // Made once per process; identifiers without a display type are skipped.
    const std::vector<QVFavoriteDisplayTypesController::DisplayTypeRef>& _storeDemoModeFavoriteDisplayTypes() const;
    void profileBarButtonItemTapped(XJProfileBarButtonItem&) override { presentProfileViewController(); }

    std::shared_ptr<QVIntroFlowManager> introFlowManager() const override { return introFlowManager_; }
    const std::shared_ptr<QVTabBarController>& tabBarController() const { return tabBarController_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<UXWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<UXWindow> window) { window_ = std::move(window); }
    const std::shared_ptr<XJNavigationController>& profileNavigationController() const { return profileNavigationController_; }
    const std::shared_ptr<XJNavigationController>& medicalIDNavigationController() const { return medicalIDNavigationController_; }
    const std::shared_ptr<XJNavigationController>& sourcesNavigationController() const { return sourcesNavigationController_; }
    const std::shared_ptr<UXViewController>& zeroruZataViewController() const { return zeroruZataViewController_; }
    const std::shared_ptr<QVTodayViewController>& todayViewController() const { return todayViewController_; }

protected:
    QVAppDelegate() = default;

private:
    void _finishLoginSession(const std::string& state, bool success, const XJClinicalLoginResult& result, const KQErrorRef& error);
    void _dismissWhatTheDataTabPresents();

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<QVIntroFlowManager> introFlowManager_;
    std::shared_ptr<XJNavigationController> profileNavigationController_;
    std::shared_ptr<XJNavigationController> medicalIDNavigationController_;
    std::shared_ptr<XJNavigationController> sourcesNavigationController_;
    std::shared_ptr<QVTabBarController> tabBarController_;
    std::shared_ptr<UXViewController> zeroruZataViewController_;
    std::shared_ptr<XJNavigationController> zeroruZataNavigationController_;
    std::shared_ptr<QVTodayViewController> todayViewController_;
    std::shared_ptr<UXWindow> window_;
};
