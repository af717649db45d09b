#pragma once

// The weather app's application object, its own delegate: launch, the
// window and the one container, life-cycle events, preference changes from
// other processes, background fetch, the performance-test hooks, and the
// location tracking of the local city.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/intl/KQLocale.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXView.h"
#include "weather/shell/YBContainerViewController.h"

// Home-screen quick actions and the key of their user info (the city's URL as absolute text).
inline constexpr const char* YBShortcutItemTypeCurrentLocation = "com.orvane.weather.shortcut.currentLocation";
inline constexpr const char* YBShortcutItemTypeShowCity = "com.orvane.weather.shortcut.city";
inline constexpr const char* YBShortcutItemTypeAddCity = "com.orvane.weather.shortcut.add";
inline constexpr const char* YBShortcutItemUserInfoURLKey = "url";

class UXScreen;

class Application : public UXApplication,
                    public UXApplicationDelegate,
                    public YBContainerViewControllerDelegate,
                    public WeatherLocationManagerDelegate,
                    public WeatherPreferencesSyncDelegate {
    KQ_CLASS(Application, UXApplication)

public:
    static std::shared_ptr<Application> init();
    ~Application() override;

    const std::shared_ptr<UXWindow>& window() const { return window_; }
    const std::shared_ptr<YBContainerViewController>& containerViewController() const { return containerViewController_; }
    void setContainerViewController(std::shared_ptr<YBContainerViewController> c) { containerViewController_ = std::move(c); }
    bool stopUpdateIfNeeded() const { return stopUpdateIfNeeded_.load(); }
    void setStopUpdateIfNeeded(bool stop) { stopUpdateIfNeeded_ = stop; }

    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    void setupViewControllers();
    void applicationDidBecomeActive(UXApplication& application) override;
    void applicationWillResignActive(UXApplication& application) override;
    void applicationDidEnterBackground(UXApplication& application) override;
    void applicationWillEnterForeground(UXApplication& application) override;
    void applicationWillTerminate(UXApplication& application) override;
    void applicationDidReceiveMemoryWarning(UXApplication& application) override;
    void applicationSignificantTimeChange(UXApplication& application) override;
    void applicationPerformFetchWithCompletionHandler(UXApplication& application,
                                                     std::function<void(int64_t)> completion) override;
    void significantTimeChange();
    void resetLocale();
    void reduceMotionSettingChanged();
    void userTextSizeDidChange();
    void weatherPrefsDidGetUpdated(const std::string& object);
    void defaultSelectedCityDidGetUpdated();
    void userDefaultsDidChange(bool hasNotification);
    void ubiquitousDefaultsDidChange(const KQDictionary& change) override;
    // Before the system pictures the app for its launch image: the on-screen keyboard goes at once.
    void prepareForDefaultImageSnapshotForScreen(const UXScreen& screen);
    bool showProgressIndicator() const { return true; }
    void containerViewControllerRebuildViewControllerHierarchyForTraitCollection(YBContainerViewController&) override
    {
        setupViewControllers();
    }
    bool isTallDevice() const;
    bool runTestOptions(const std::string& name, const KQDictionary& options) override;
    void perfTest_toggleCity();
    void perfTest_flipWidget();
    void perfTest_liveIcons();
    void perfTest_openMultiCityView();
    void perfTest_openLiveMultiCityView();
    // A test named with "Condition-" (night with "Condition-N"): the first city's page with that condition forced.
    void perfTest_condition(const std::string& name);

    // Ways in from outside: URLs, quick actions and continued activities.
    bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options) override;
    bool _handleOpenURL(const KQURL& url);
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application,
                                                                 const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override;
    bool _handleShortcutItem(const UXApplicationShortcutItem& item);
    void _updateShortcutItems();
    bool applicationWillContinueUserActivityWithType(UXApplication&, const std::string&) override { return true; }
    bool applicationContinueUserActivityRestorationHandler(UXApplication& application, const UXUserActivity& activity,
                                                          UXRestorationHandler restorationHandler) override;

    // Location tracking.
    void setLocationTrackingEnabled(bool enabled);
    void weatherLocationManagerDidUpdateLocations(const std::vector<std::shared_ptr<KQLocation>>& locations) override;
    bool shouldUseNewLocation(const KQLocation& location) const;
    void weatherLocationManagerDidChangeAuthorizationStatus(KQAuthorizationStatus status) override;
    void checkIfNeedsToUpdate();
    void updateLocationTrackingStatus();
    void applicationWillSuspendForEventsOnly() override;
    void applicationDidResumeForEventsOnly() override;

    // Once-per-process state, for tests.
    static void _resetProcessState();
    int _timeResets() const { return timeResets_; }
    const std::string& _testName() const { return testName_; }
    int32_t _testIterationCount() const { return testIterationCount_; }

protected:
    // Puts the tracking parameter on both provider updaters.
    Application();

private:
    void waitFor(double seconds);
    // The card list from city 0, the test ending when it shows, then the first page at once.
    void openCardListForTest(bool live);
    bool localWeatherAuthorised() const;

    std::string testName_;
    int32_t testIterationCount_ = 0;
    std::shared_ptr<const KQLocale> lastLocale_;
    // Set by the freshness check on a background queue.
    std::atomic<bool> stopUpdateIfNeeded_{false};
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<YBContainerViewController> containerViewController_;
    uint64_t prefsObserver_ = 0;
    int localCityToken_ = -1;
    int timeResets_ = 0;
};
