/*
 * Runs the weather app's life cycle and passes system events on to one container view controller,
 * the preferences and the location manager. Launch builds the window and container and subscribes
 * to changes made by other processes; the first activation adds the in-app observers and settles
 * whether local weather is on. Going inactive, to the background or to the foreground then saves,
 * suspends or resumes that state. Location updates pass through a one-shot distance filter before
 * a city is looked up. The performance tests drive the same container and keep the run loop
 * turning between steps.
 */
#include "weather/shell/Application.h"

#include <atomic>
#include <cstdlib>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/weather/WeatherConditionBackground.h"
#include "platform/net/KQNetworkReachability.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

namespace {

// The weather preferences' switch of cards that animate their conditions, on during the live tests.
constexpr const char* kLiveWeatherCardModeKey = "LiveWeatherCardMode";

// Facts that belong to the process and not to an Application object: a second instance in the same
// process does not repeat the first-activation work.
struct ProcessState {
    std::atomic<bool> internalInstall{false};
    std::atomic<bool> firstActivationDone{false};
    std::atomic<bool> authorizationCallbackSeen{false};
};

ProcessState& processState()
{
    // Made at the first use and never freed, so it can be read at any point of shutdown. The reset
    // hook is registered together with it, exactly once.
    static ProcessState* s = [] {
        auto* made = new ProcessState();
        kq::detail::addTestResetHook([] { Application::_resetProcessState(); });
        return made;
    }();
    return *s;
}


}  // namespace

void Application::_resetProcessState()
{
    // The fields are reset in place, so references already handed out by processState() stay
    // valid.
    auto& s = processState();
    s.internalInstall = false;
    s.firstActivationDone = false;
    s.authorizationCallbackSeen = false;
}

std::shared_ptr<Application> Application::init()
{
    // A shared_ptr must own the object before shared_from_this() or a weak self can be taken. That
    // is why the constructor sets up nothing that refers back to the application; such work waits
    // for launch and activation.
    auto made = std::shared_ptr<Application>(new Application());
    return made;
}

Application::Application()
{
    WeatherCityUpdater::sharedCityUpdater()->setTrackingParameter("orvane_widget");
    WeatherLocationUpdater::sharedLocationUpdater()->setTrackingParameter("orvane_widget");
}

Application::~Application()
{
    if (auto prefs = WeatherPreferences::sharedPreferences(); prefs->syncDelegate().get() == this) prefs->setSyncDelegate(nullptr);
    // An instance that never finished launching holds neither registration, so both are checked
    // before they are given back.
    if (localCityToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(localCityToken_);
    if (prefsObserver_) KQDistributedNotificationCenter::defaultCenter().removeObserver(prefsObserver_);
}

// The container is built before the two registrations are made, and their callbacks hold the
// application weakly. A late notification therefore finds a container to reload, or finds the
// application gone and does nothing.
bool Application::applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary&)
{
    processState().internalInstall = WeatherInternalPreferences::isInternalInstall();
    // The constant is in minutes and the call takes seconds.
    application.setMinimumBackgroundFetchInterval(static_cast<double>(kWeatherUpdateIntervalMinutes) * 60);
    application.setReceivesMemoryWarnings(true);
    KQLogDefault(YBLogForCategory(0), "Application finished launching, current state = %lld",
                 static_cast<long long>(application.applicationState()));
    setupViewControllers();
    std::weak_ptr<Application> weak = kq::weakSelf(this);
    localCityToken_ = KQKelpra::registerDispatch("com.orvane.weather.localCityChanged", KQQueue::main(), [weak](int) {
        if (auto self = weak.lock(); self && self->containerViewController_) self->containerViewController_->reloadLocalCity();
    });
    prefsObserver_ = KQDistributedNotificationCenter::defaultCenter().addObserver(
        kWeatherPrefGroupPrefsDidUpdate, std::nullopt, KQNotificationSuspensionBehavior::Coalesce, nullptr,
        [weak](const KQDistributedNotification& n) {
            if (auto self = weak.lock()) self->weatherPrefsDidGetUpdated(n.object);
        });
    KQURLCache::setSharedURLCache({0, 0, std::nullopt});
    // Starts without the distance filter, so a location that arrives before the first check is
    // used whatever its distance.
    stopUpdateIfNeeded_ = false;
    KQLogDefault(YBLogForCategory(0), "COUPRA Debug: Finished Launching");
    return true;
}

// Also called while running, when text size or Reduce Motion changes. The window is made once and
// kept, while the container is replaced by a new one, so code must not hold on to an old container
// across such a change; read containerViewController_ again instead.
void Application::setupViewControllers()
{
    if (!window_) {
        window_ = UXWindow::initWithFrame(UXScreen::mainScreen()->bounds());
        window_->setBackgroundColor(UXColor::clearColor());
    }
    // Detaches the old controller before the new one is made, so the two are never in the window
    // together.
    if (window_->rootViewController()) window_->setRootViewController(nullptr);
    auto container = YBContainerViewController::init();
    container->setDelegate(std::static_pointer_cast<Application>(shared_from_this()));
    containerViewController_ = container;
    window_->setRootViewController(container);
    window_->makeKeyAndVisible();
}

// Both are needed: location services switched on for the device, and permission for local weather.
bool Application::localWeatherAuthorised() const
{
    return KQLocationManager::locationServicesEnabled() &&
           WeatherLocationManager::sharedWeatherLocationManager()->localWeatherAuthorized();
}

void Application::applicationDidBecomeActive(UXApplication&)
{
    auto self = std::static_pointer_cast<Application>(shared_from_this());
    // exchange() returns the former value, so this block runs at the first activation only, even
    // though the app becomes active many times.
    if (!processState().firstActivationDone.exchange(true)) {
        WeatherPreferences::sharedPreferences()->setSyncDelegate(self);
        // The starting point that resetLocale() compares with when the first locale notification
        // arrives.
        lastLocale_ = KQLocale::currentLocale();
        auto& centre = KQNotificationCenter::defaultCenter();
        std::weak_ptr<Application> weak = self;
        // In-app observers live as long as the process.
        centre.addObserver<Application>(weak, KQCurrentLocaleDidChangeNotification, nullptr, KQQueue::main(),
                                        [](Application& app, const KQNotification&) { app.resetLocale(); });
        centre.addObserver<Application>(weak, UXAccessibilityReduceMotionStatusDidChangeNotification, nullptr,
                                        KQQueue::main(),
                                        [](Application& app, const KQNotification&) { app.reduceMotionSettingChanged(); });
        centre.addObserver<Application>(weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
                                        [](Application& app, const KQNotification&) { app.userTextSizeDidChange(); });
        bool authorised = localWeatherAuthorised();
        // The stored preference is brought into line with the actual permission before tracking is
        // set from the same value.
        WeatherPreferences::sharedPreferences()->setLocalWeatherEnabled(authorised);
        setLocationTrackingEnabled(authorised);
        // Left for a later turn of the main queue, after this activation has finished its own
        // reloads.
        KQQueue::main()->async([weak] {
            if (auto app = weak.lock(); app && app->containerViewController_) app->containerViewController_->reloadFailedCities();
        });
    }
    // From here on the work is done at every activation: old data goes first, then the local city
    // is reloaded and a check for newer weather is started. checkIfNeedsToUpdate() returns at once
    // and continues on a background queue.
    containerViewController_->discardOldData();
    containerViewController_->reloadLocalCity();
    checkIfNeedsToUpdate();
    auto page = containerViewController_->pageController();
    page->donateUserActionWithCity(page->activeCity());
}

void Application::applicationWillResignActive(UXApplication&)
{
    // The container writes its state first; the preferences are then written to disk, and last to
    // the store shared between devices.
    containerViewController_->saveStateToDisk();
    auto page = containerViewController_->pageController();
    page->stopDonateCity(page->activeCity());
    auto prefs = WeatherPreferences::sharedPreferences();
    prefs->synchronizeStateToDisk();
    prefs->saveToUbiquitousStore();
}

void Application::applicationDidEnterBackground(UXApplication&)
{
    // Shortcut items are refreshed here because the user may see them as soon as the app is left.
    _updateShortcutItems();
    KQLogDefault(YBLogForCategory(4), "application enter background setting location tracking to inactive");
    // Tracking stops in the background; applicationWillEnterForeground() checks permission again
    // before it is resumed, since the user may have changed it in between.
    WeatherLocationManager::sharedWeatherLocationManager()->setLocationTrackingActive(false);
    containerViewController_->suspend();
    KQLogDefault(YBLogForCategory(0), "COUPRA Debug: Entered Background");
}

void Application::applicationWillEnterForeground(UXApplication&)
{
    KQLogDefault(YBLogForCategory(4), "applicationWillEnterForeground update location tracking status");
    updateLocationTrackingStatus();
    _updateShortcutItems();
    // Without cities there is nothing to show, so the user is asked to choose one.
    if (containerViewController_->cities().empty()) containerViewController_->showLocationPickerAnimated(true);
    containerViewController_->resume();
    KQLogDefault(YBLogForCategory(0), "COUPRA Debug: Entered Foreground");
}

void Application::applicationWillTerminate(UXApplication&)
{
    // Transient cities are removed before the state is saved, so that they do not come back at the
    // next launch.
    containerViewController_->purgeTransientCities();
    containerViewController_->saveStateToDisk();
    containerViewController_->suspend();
}

void Application::applicationDidReceiveMemoryWarning(UXApplication&) { WeatherConditionBackgroundPool::handleMemoryWarning(); }

void Application::applicationSignificantTimeChange(UXApplication&) { ++timeResets_; }

void Application::prepareForDefaultImageSnapshotForScreen(const UXScreen&)
{
    // The picture is taken at once: a keyboard still sliding down would be caught halfway.
    UXView::performWithoutAnimation([this] {
        // Resigning the first responder dismisses the keyboard, and outside an animation it is
        // gone at once. Without a window or a responder there is nothing to do.
        if (auto responder = window_ ? window_->firstResponder() : nullptr) responder->resignFirstResponder();
    });
}

void Application::significantTimeChange()
{
    WeatherPreferences::sharedPreferences()->resetLocale();
    // A new location is asked for only when both the device's location services and the local
    // weather preference are on.
    if (KQLocationManager::locationServicesEnabled() && WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled())
        WeatherLocationManager::sharedWeatherLocationManager()->forceLocationUpdate();
}

void Application::resetLocale()
{
    auto current = KQLocale::currentLocale();
    // Equal for weather purposes: the same identifier.
    if (!lastLocale_ || lastLocale_->localeIdentifier() != current->localeIdentifier()) {
        containerViewController_->refreshForLocaleChange();
        WeatherPreferences::sharedPreferences()->resetLocale();
        if (KQLocationManager::locationServicesEnabled() && WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled())
            WeatherLocationManager::sharedWeatherLocationManager()->forceLocationUpdate();
    }
    // Stored in either case, so the next notification is compared with the latest locale.
    lastLocale_ = current;
}

void Application::reduceMotionSettingChanged()
{
    setupViewControllers();
    WeatherClearGraphicsQualityCache();
}

// Replaces the whole view tree, so that all views are built again with the new text size.
void Application::userTextSizeDidChange() { setupViewControllers(); }

void Application::weatherPrefsDidGetUpdated(const std::string& object)
{
    // The notification carries the sender's process name. Our own saves come back here too, and
    // answering them would reload cities that this process has just written.
    if (object == KQDistributedNotificationCenter::processName()) return;
    std::weak_ptr<Application> weak = kq::weakSelf(this);
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock(); self && self->containerViewController_) self->containerViewController_->reloadCitiesFromPrefs();
    });
}

void Application::defaultSelectedCityDidGetUpdated() { WeatherPreferences::sharedPreferences()->synchronizeStateToDisk(); }

void Application::userDefaultsDidChange(bool hasNotification)
{
    if (hasNotification) containerViewController_->reloadCitiesAfterExternalAddition();
}

void Application::ubiquitousDefaultsDidChange(const KQDictionary&)
{
    auto page = containerViewController_->pageController();
    auto active = page->activeCity();
    std::optional<KQLocationCoordinate2D> coordinate;
    bool local = false;
    // The comma operator puts both assignments under the one condition. The place is noted before
    // the reload, because the list may come back in another order or without this city, and an
    // index would then point elsewhere.
    if (active) coordinate = KQLocationCoordinate2D{active->latitude(), active->longitude()}, local = active->isLocalWeatherCity();
    containerViewController_->reloadCities();
    // Finds the remembered place in the new list and gives its index to the container. Without an
    // active city before the reload, the selection is left alone.
    if (coordinate) containerViewController_->setActiveCityIndex(int64_t(page->setActiveCityWithCoordinateLocalCity(*coordinate, local)));
}

// Two updates in a row: the user's cities first, then, from their completion, the local city. The
// errors of the first are carried into the second, so that the system gets one result for both.
void Application::applicationPerformFetchWithCompletionHandler(UXApplication&, std::function<void(int64_t)> completion)
{
    std::weak_ptr<Application> weak = kq::weakSelf(this);
    containerViewController_->updateUserCitiesWithCompletion([weak, completion](const CityList& cities,
                                                                                const KQErrorRef& userError) {
        auto self = weak.lock();
        if (!self) return;
        if (userError) KQLogError(YBLogForCategory(0), "COUPRA Debug: User Cities Returned %@", userError->description());
        else {
            std::string list;
            for (const auto& city : cities) list += (list.empty() ? "" : ", ") + city->name();
            KQLogDefault(YBLogForCategory(0), "COUPRA Debug: User Cities Returned %@", "(" + list + ")");
        }
        // Set before the local update starts, so that the locations it causes are delivered to
        // this object.
        WeatherLocationManager::sharedWeatherLocationManager()->setDelegate(self);
        bool some = !cities.empty();
        self->containerViewController_->updateLocalCityWithCompletion([weak, completion, userError, some](const KQErrorRef& localError) {
            if (!localError) KQLogDefault(YBLogForCategory(0), "COUPRA Debug: Local Weather City updated w/o error");
            else KQLogError(YBLogForCategory(0), "COUPRA Debug: Local Returned %@", localError->description());
            WeatherPreferences::sharedPreferences()->synchronizeStateToDisk();
            if (auto app = weak.lock()) app->_updateShortcutItems();
            // New data means that neither step failed and at least one user city came back. A
            // successful local update with an empty city list therefore still reports a failure.
            auto result = !userError && !localError && some ? UXBackgroundFetchResult::NewData : UXBackgroundFetchResult::Failed;
            if (auto app = weak.lock(); app && app->containerViewController_)
                app->containerViewController_->pageController()->updateCOUPRADebugMessageUserCitiesUpdateErrorLocalWeatherUpdateError(
                    static_cast<int64_t>(result), userError, localError);
            // Reported last, after the state is written and the shortcuts are refreshed, because
            // the system may suspend the app once it has the answer.
            completion(static_cast<int64_t>(result));
        });
    });
}

bool Application::isTallDevice() const
{
    // A phone 568 points tall counts as tall, one of 480 does not, and other kinds of device never
    // do.
    return UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Phone &&
           UXScreen::mainScreen()->referenceBounds().height() >= 548;
}

// Turns the main run loop instead of sleeping, so animations, timers and queued blocks go on
// during the wait. Callers must expect other main-thread work to run in between.
void Application::waitFor(double seconds) { KQRunLoop::main().runFor(seconds); }

bool Application::runTestOptions(const std::string& name, const KQDictionary& options)
{
    // The bodies below count this member down to zero and do not keep a copy, so it must be set
    // anew for each run.
    testIterationCount_ = static_cast<int32_t>(options.get(KQValue("iterations")).integerValue());
    testName_ = name;
    using Body = void (Application::*)();
    static const std::pair<const char*, Body> tests[] = {{"switchCities", &Application::perfTest_toggleCity},
                                                         {"flipWidget", &Application::perfTest_flipWidget},
                                                         {"liveWeatherOverview", &Application::perfTest_liveIcons},
                                                         {"multiCityView", &Application::perfTest_openMultiCityView},
                                                         {"liveMultiCityView", &Application::perfTest_openLiveMultiCityView}};
    // An exact match runs the test to its end and answers true without asking the toolkit.
    for (const auto& [testName, body] : tests)
        if (name == testName) {
            (this->*body)();
            return true;
        }
    // A condition test is scheduled, and the toolkit's own entry still answers.
    if (name.find("Condition-") != std::string::npos) perfTest_condition(name);
    return UXApplication::runTestOptions(name, options);
}

void Application::perfTest_condition(const std::string& name)
{
    // "…Condition-N<code>…" at night, "…Condition-<code>…" by day; the code's digits follow the marker.
    const bool night = name.find("Condition-N") != std::string::npos;
    const std::string marker = night ? "Condition-N" : "Condition-";
    // The name must contain the marker, which runTestOptions() has checked; otherwise find() would
    // give no usable position. Parsing stops at the first character that is not a digit:
    // "Condition-N31" is code 31 at night, "Condition-28x" is 28 by day, and no digits at all give
    // 0.
    const int64_t code = std::strtoll(name.c_str() + name.find(marker) + marker.size(), nullptr, 10);
    std::weak_ptr<Application> weak = kq::weakSelf(this);
    containerViewController_->showPageForCityAtIndexAnimatedCompletion(0, false, [weak, code, night, name] {
        auto self = weak.lock();
        if (!self) return;
        self->containerViewController_->pageController()->setDebugConditionCodeIsNight(code, night);
        // Three seconds for the new condition to settle, three that are measured, and five more
        // after the test has been reported as finished.
        self->waitFor(3.0);
        self->startedTest(name);
        self->waitFor(3.0);
        self->finishedTest(name);
        self->waitFor(5.0);
    });
}

void Application::perfTest_toggleCity()
{
    startedTest(testName_);
    auto page = containerViewController_->pageController();
    int64_t count = static_cast<int64_t>(containerViewController_->cities().size());
    int64_t position = 0, step = 1;
    while (testIterationCount_ >= 1) {
        if (position + step > count || position + step < 0) step = -step;
        position += step;
        // The slide makes the next city active itself once its second stage ends.
        page->_animateSlideLeft(step < 0);
        // The run loop turns during this pause, which lets the slide move on before the next one
        // is asked for.
        waitFor(0.35);
        --testIterationCount_;
    }
    finishedTestExtraResults(testName_, {});
}

void Application::perfTest_flipWidget()
{
    startedTest(testName_);
    while (testIterationCount_ >= 1) {
        // The count runs down, so odd values open the list and even ones the page: 3, 2, 1 gives
        // list, page, list. The last value is 1, so a run ends on the list.
        if (testIterationCount_ % 2 == 1) containerViewController_->showCardListFromCityAtIndexAnimatedCompletion(0, true, {});
        else containerViewController_->showPageForCityAtIndexAnimatedCompletion(0, true, {});
        waitFor(2.0);
        --testIterationCount_;
    }
    finishedTestExtraResults(testName_, {});
}

void Application::perfTest_liveIcons()
{
    auto prefs = WeatherPreferences::sharedPreferences();
    // Switched on before the list opens, so that the cards come up in their live form. The opening
    // and its three seconds lie outside the measured part.
    prefs->writeDefaultValueForKey(KQValue(true), kLiveWeatherCardModeKey);
    containerViewController_->showCardListFromCityAtIndexAnimatedCompletion(0, true, {});
    waitFor(3.0);
    startedTest(testName_);
    while (testIterationCount_ >= 1) {
        if (const auto& list = containerViewController_->cardController()->collectionView())
            list->setContentOffsetAnimated(testIterationCount_ % 2 == 1 ? GRPoint{0, 500} : GRPoint{0, 0}, true);
        waitFor(1.0);
        --testIterationCount_;
    }
    // Written back to false, or the cards would stay live after the test.
    prefs->writeDefaultValueForKey(KQValue(false), kLiveWeatherCardModeKey);
    finishedTestExtraResults(testName_, {});
}

void Application::perfTest_openMultiCityView() { openCardListForTest(false); }

void Application::perfTest_openLiveMultiCityView() { openCardListForTest(true); }

// The measurement covers the opening alone: it starts just before the request and ends in the
// completion of the transition. The live switch is turned off there as well, after the result has
// been reported.
void Application::openCardListForTest(bool live)
{
    auto prefs = WeatherPreferences::sharedPreferences();
    if (live) prefs->writeDefaultValueForKey(KQValue(true), kLiveWeatherCardModeKey);
    startedTest(testName_);
    std::weak_ptr<Application> weak = kq::weakSelf(this);
    containerViewController_->showCardListFromCityAtIndexAnimatedCompletion(0, true, [weak, live, prefs] {
        auto self = weak.lock();
        if (!self) return;
        self->finishedTestExtraResults(self->testName_, {});
        if (live) prefs->writeDefaultValueForKey(KQValue(false), kLiveWeatherCardModeKey);
        // On the next turn: the transition that just ended is still cleaning up and would refuse a new one.
        KQQueue::main()->async([weak] {
            if (auto app = weak.lock()) app->containerViewController_->showPageForCityAtIndexAnimatedCompletion(0, false, {});
        });
    });
    // The completion arrives while the run loop turns here; without the wait the function would
    // return in the middle of the transition.
    waitFor(15.0);
}

// MARK: - Location tracking

void Application::setLocationTrackingEnabled(bool enabled)
{
    KQLogDefault(YBLogForCategory(4), "In application, setting location tracking enabled to %{public}@", KQString::yesNo(enabled));
    auto manager = WeatherLocationManager::sharedWeatherLocationManager();
    manager->setDelegate(std::static_pointer_cast<Application>(shared_from_this()));
    // The first argument stays true when tracking is turned off; only the second follows the
    // switch.
    manager->setLocationTrackingReadyActivelyTrackingWatchExtension(true, enabled, false);
    containerViewController_->setLocalWeatherEnabled(enabled);
    // Drops what the manager remembers of earlier local updates, so that it is not taken as
    // current when tracking is turned on again.
    if (!enabled) manager->clearLocalWeatherUpdateState();
}

// Takes the newest location, applies the distance filter if one is pending, and hands the result
// on to be turned into a city.
void Application::weatherLocationManagerDidUpdateLocations(const std::vector<std::shared_ptr<KQLocation>>& locations)
{
    KQLogDefault(YBLogForCategory(4), "%s , application received location update",
                 "-[Application locationManager:didUpdateLocations:]");
    // An empty delivery leaves the pending filter in place for the next one.
    if (locations.empty()) return;
    auto location = locations.back();
    if (stopUpdateIfNeeded_) {
        // The filter works once. It is cleared before the decision, so whether this location is
        // dropped or used, the next one passes unfiltered unless a new check sets it again.
        stopUpdateIfNeeded_ = false;
        if (!shouldUseNewLocation(*location)) {
            KQLogDefault(YBLogForCategory(4), "Drop this location update because the user has not moved over 500m");
            return;
        }
    }
    // May be null when no local city is displayed yet; the log line allows for that.
    auto local = containerViewController_->displayedLocalWeatherCity();
    KQLogDefault(YBLogForCategory(4), "Use this location:%{private}@ to geocode actual city, currentLocalWeatherCity:%{private}@",
                 location->description(), local ? local->name() : std::string("(none)"));
    WeatherLocationUpdater::sharedLocationUpdater()->updateWeatherForLocationCity(location, local);
    if (processState().internalInstall && !launchedToTest()) containerViewController_->pageController()->_updateDebugDisplay();
}

bool Application::shouldUseNewLocation(const KQLocation& location) const
{
    auto local = containerViewController_->displayedLocalWeatherCity();
    if (!local || !local->location()) return false;
    if (!WeatherLocationManager::sharedWeatherLocationManager()->isLocationWithInRange(location)) return false;
    // Exactly 500 metres is enough: 480 is dropped and 500 is used. Without a displayed local
    // city, or one with a known location, there is nothing to measure from and the answer is no.
    return location.distanceFromLocation(*local->location()) >= 500;
}

void Application::weatherLocationManagerDidChangeAuthorizationStatus(KQAuthorizationStatus status)
{
    auto manager = WeatherLocationManager::sharedWeatherLocationManager();
    // Statuses below 3 are treated as no permission.
    bool denied = static_cast<int32_t>(status) < 3;
    KQLogDefault(YBLogForCategory(4), "location manager did change authorization status: %lld",
                 static_cast<long long>(status));
    KQLogDefault(YBLogForCategory(4), "In didChangeAuthorizationStatus AuthorizationDenied = %{public}@, isLocationTrackingEnabled = %{public}@",
                 KQString::yesNo(denied), KQString::yesNo(manager->isLocationTrackingReady()));
    auto prefs = WeatherPreferences::sharedPreferences();
    bool seen = processState().authorizationCallbackSeen.load();
    // The first callback of a process does not switch tracking, as the first activation settles
    // that; it can only turn local weather off in the container. Later callbacks act on both
    // outcomes, provided tracking has been set up.
    if (manager->isLocationTrackingReady() && seen) {
        if (denied) {
            prefs->setLocalWeatherEnabled(false);
            manager->setLocationTrackingActive(false);
            manager->clearLocalWeatherUpdateState();
            setLocationTrackingEnabled(false);
        } else {
            // The preference comes first, then the manager and container, then active tracking.
            // The local city is reloaded last, when all of them agree.
            prefs->setLocalWeatherEnabled(true);
            setLocationTrackingEnabled(true);
            manager->setLocationTrackingActive(true);
            containerViewController_->reloadLocalCity();
        }
    } else if (!seen && denied) {
        containerViewController_->setLocalWeatherEnabled(false);
    }
    if (status == KQAuthorizationStatus::NotDetermined) manager->askForLocationManagerAuthorization();
    // Recorded after the decisions above, which depend on whether an earlier callback had come.
    processState().authorizationCallbackSeen = true;
    if (containerViewController_->cities().empty()) containerViewController_->showLocationPickerAnimated(true);
}

void Application::checkIfNeedsToUpdate()
{
    std::weak_ptr<Application> weak = kq::weakSelf(this);
    // The checks run off the main thread at low priority, and the weak reference lets the
    // application go away before they start.
    KQQueue::global(KQQoS::Background)->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(YBLogForCategory(4), "Check if needs to update");
        auto manager = WeatherLocationManager::sharedWeatherLocationManager();
        if (manager->isLocationTrackingReady()) {
            KQLogDefault(YBLogForCategory(4), "Location tracking ready");
            // Three conditions must hold for the light path: local data neither stale nor out of
            // date, a current cache, and no full hour passed. If one fails, say the hour has
            // changed, the location is forced and no distance filter is set.
            if (!manager->isLocalStaleOrOutOfDate() && !manager->isCacheOutOfDate() && !manager->hasCrossedHourBoundary()) {
                KQLogDefault(YBLogForCategory(4), "Check current location to see if movement is within distance filter");
                // Set before the request, so that the location it brings already meets the filter
                // in weatherLocationManagerDidUpdateLocations().
                self->stopUpdateIfNeeded_ = true;
                manager->updateLocationWithNoConditionCheck();
            } else {
                KQLogDefault(YBLogForCategory(4), "Forced location update");
                manager->forceLocationUpdate();
            }
        } else {
            KQLogDefault(YBLogForCategory(4), "Location tracking not ready");
            // The container and its views are the main thread's.
            KQQueue::main()->async([weak] {
                if (auto app = weak.lock()) app->updateLocationTrackingStatus();
            });
        }
    });
}

void Application::updateLocationTrackingStatus()
{
    auto manager = WeatherLocationManager::sharedWeatherLocationManager();
    auto prefs = WeatherPreferences::sharedPreferences();
    bool authorised = localWeatherAuthorised();
    // Read before the preference is overwritten below. The branches compare permission with this
    // former value; read any later, it would equal the permission and no change would be seen.
    bool enabled = prefs->isLocalWeatherEnabled();
    bool notSetUp = authorised && enabled && !manager->isLocationTrackingReady();
    KQLogDefault(YBLogForCategory(4), "%s, localEnabled = %{public}@, isTrackingLocalWeather = %{public}@, locationManagerIsNotSetup = %{public}@",
                 "-[Application updateLocationTrackingStatus]", KQString::yesNo(authorised), KQString::yesNo(enabled), KQString::yesNo(notSetUp));
    prefs->setLocalWeatherEnabled(authorised);
    // Three outcomes: permission lost turns everything off; permission gained, or a manager not
    // yet set up, turns everything on. If permission, preference and manager already agree,
    // tracking is left as it is.
    if (!authorised && enabled) {
        prefs->setLocalWeatherEnabled(false);
        setLocationTrackingEnabled(false);
        manager->setLocationTrackingActive(false);
    } else if ((authorised && !enabled) || notSetUp) {
        prefs->setLocalWeatherEnabled(true);
        setLocationTrackingEnabled(true);
        manager->setLocationTrackingActive(true);
    }
}

void Application::applicationWillSuspendForEventsOnly()
{
    KQLogDefault(YBLogForCategory(4), "application will suspend for events only, setting location tracking to NO");
    WeatherLocationManager::sharedWeatherLocationManager()->setLocationTrackingActive(false);
}

void Application::applicationDidResumeForEventsOnly()
{
    auto manager = WeatherLocationManager::sharedWeatherLocationManager();
    // Resumes what applicationWillSuspendForEventsOnly() stopped, but only where tracking had been
    // set up; otherwise this would start it without the permission check.
    if (manager->isLocationTrackingReady()) manager->setLocationTrackingActive(true);
}

KQ_REGISTER_CLASS(Application)
