#pragma once

// The application object and its delegate. One per process, on the main
// thread. The test driver launches it and moves it between states; a
// program's main hands over to UXApplicationMain.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXUserActivity.h"

class UXApplication;
class UXWindow;

// Home-screen quick actions.
class UXApplicationShortcutIcon : public KQObject {
    KQ_CLASS(UXApplicationShortcutIcon, KQObject)

public:
    // The system's own icons.
    enum class Type : int64_t { None = -1, Add = 3, Location = 10 };
    static std::shared_ptr<UXApplicationShortcutIcon> iconWithType(Type type);
    // An image of the application's, drawn as a template.
    static std::shared_ptr<UXApplicationShortcutIcon> iconWithTemplateImageName(std::string name);
    const std::string& templateImageName() const { return name_; }
    Type type() const { return type_; }

protected:
    UXApplicationShortcutIcon() = default;

private:
    std::string name_;
    Type type_ = Type::None;
};

class UXApplicationShortcutItem : public KQObject {
    KQ_CLASS(UXApplicationShortcutItem, KQObject)

public:
    static std::shared_ptr<UXApplicationShortcutItem> initWithTypeLocalizedTitle(
        std::string type, std::string title, std::optional<std::string> subtitle = std::nullopt,
        std::shared_ptr<UXApplicationShortcutIcon> icon = nullptr, std::optional<KQDictionary> userInfo = std::nullopt);

    const std::string& type() const { return type_; }
    const std::string& localizedTitle() const { return title_; }
    const std::optional<std::string>& localizedSubtitle() const { return subtitle_; }
    const std::shared_ptr<UXApplicationShortcutIcon>& icon() const { return icon_; }
    const std::optional<KQDictionary>& userInfo() const { return userInfo_; }

protected:
    UXApplicationShortcutItem() = default;

private:
    std::string type_, title_;
    std::optional<std::string> subtitle_;
    std::shared_ptr<UXApplicationShortcutIcon> icon_;
    std::optional<KQDictionary> userInfo_;
};

// The user's preferred text size. The five accessibility categories are the largest.
inline constexpr const char* UXContentSizeCategoryExtraSmall = "UXContentSizeCategoryXS";
inline constexpr const char* UXContentSizeCategorySmall = "UXContentSizeCategoryS";
inline constexpr const char* UXContentSizeCategoryMedium = "UXContentSizeCategoryM";
inline constexpr const char* UXContentSizeCategoryLarge = "UXContentSizeCategoryL";
inline constexpr const char* UXContentSizeCategoryExtraLarge = "UXContentSizeCategoryXL";
inline constexpr const char* UXContentSizeCategoryExtraExtraLarge = "UXContentSizeCategoryXXL";
inline constexpr const char* UXContentSizeCategoryExtraExtraExtraLarge = "UXContentSizeCategoryXXXL";
inline constexpr const char* UXContentSizeCategoryAccessibilityMedium = "UXContentSizeCategoryAccessibilityM";
inline constexpr const char* UXContentSizeCategoryAccessibilityLarge = "UXContentSizeCategoryAccessibilityL";
inline constexpr const char* UXContentSizeCategoryAccessibilityExtraLarge = "UXContentSizeCategoryAccessibilityXL";
inline constexpr const char* UXContentSizeCategoryAccessibilityExtraExtraLarge =
    "UXContentSizeCategoryAccessibilityXXL";
inline constexpr const char* UXContentSizeCategoryAccessibilityExtraExtraExtraLarge =
    "UXContentSizeCategoryAccessibilityXXXL";
// Posted on the default centre, on the main thread, when the category changes.
inline constexpr const char* UXContentSizeCategoryDidChangeNotification = "UXContentSizeCategoryDidChangeNotification";
// Posted on the default centre, object the application, each time it becomes active.
inline constexpr const char* UXApplicationDidBecomeActiveNotification = "UXApplicationDidBecomeActiveNotification";
// Posted after the delegate heard that the application resigns active.
inline constexpr const char* UXApplicationWillResignActiveNotification = "UXApplicationWillResignActiveNotification";
// Posted the same way each time it is about to leave the background.
inline constexpr const char* UXApplicationWillEnterForegroundNotification = "UXApplicationWillEnterForegroundNotification";
// Posted the same way each time it has entered the background, after the delegate heard it.
inline constexpr const char* UXApplicationDidEnterBackgroundNotification = "UXApplicationDidEnterBackgroundNotification";
// Posted on the default centre, object the application, once the system has taken the picture of
// the application's screen that it shows while the application is suspended.
inline constexpr const char* UXApplicationDidFinishSuspensionSnapshotNotification =
    "UXApplicationDidFinishSuspensionSnapshotNotification";
// The entry of the suspension settings that names the default image to show while suspended.
inline constexpr const char* UXApplicationSuspendedDefaultImageKey = "SuspendedDefaultImage";
bool UXContentSizeCategoryIsAccessibilityCategory(const std::string& category);
// Every category, smallest first.
const std::vector<std::string>& UXContentSizeCategories();
// The category a stored name stands for: the name itself, or a name an earlier layout spelt with
// another prefix before "ContentSizeCategory"; empty for anything else.
std::string UXContentSizeCategoryNamed(const std::string& name);

enum class UXApplicationState : int64_t { Active = 0, Inactive = 1, Background = 2 };


// What an application saves of its state and reads back at the next launch.
class UXStateCoder {
public:
    void encodeIntegerForKey(int64_t value, const std::string& key) { values_.set(KQValue(key), KQValue(value)); }
    int64_t decodeIntegerForKey(const std::string& key) const { return values_.get(KQValue(key)).integerValue(); }
    // An absent value or one of another kind decodes as an empty array.
    void encodeArrayForKey(const KQArray& value, const std::string& key) { values_.set(KQValue(key), KQValue(value)); }
    KQArray decodeArrayForKey(const std::string& key) const { return values_.get(KQValue(key)).arrayValue(); }
    bool containsValueForKey(const std::string& key) const { return values_.contains(KQValue(key)); }
    const KQDictionary& values() const { return values_; }
    static UXStateCoder withValues(KQDictionary values)
    {
        UXStateCoder c;
        c.values_ = std::move(values);
        return c;
    }

private:
    KQDictionary values_;
};

using UXBackgroundTaskIdentifier = int64_t;
inline constexpr UXBackgroundTaskIdentifier UXBackgroundTaskInvalid = 0;
// Background fetch results.
enum class UXBackgroundFetchResult : int64_t { NewData = 0, NoData = 1, Failed = 2 };

// Every operation is optional.
class UXApplicationDelegate {
public:
    virtual ~UXApplicationDelegate() = default;
    virtual bool applicationWillFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options)
    {
        (void)application;
        (void)options;
        return true;
    }
    virtual bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options)
    {
        (void)application;
        (void)options;
        return true;
    }
    virtual void applicationDidBecomeActive(UXApplication&) {}
    virtual void applicationWillResignActive(UXApplication&) {}
    virtual void applicationDidEnterBackground(UXApplication&) {}
    virtual void applicationWillEnterForeground(UXApplication&) {}
    virtual void applicationWillTerminate(UXApplication&) {}
    // The user picked a quick action; `completion` is to be called once.
    virtual void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application,
                                                                         const UXApplicationShortcutItem& item,
                                                                         std::function<void(bool)> completion)
    {
        (void)application;
        (void)item;
        completion(false);
    }
    // A background fetch: call `completion` once with the result.
    virtual void applicationPerformFetchWithCompletionHandler(UXApplication& application,
                                                             std::function<void(int64_t result)> completion)
    {
        (void)application;
        completion(1);
    }
    virtual void applicationDidReceiveMemoryWarning(UXApplication&) {}
    virtual void applicationSignificantTimeChange(UXApplication&) {}
    // The system asks the application to open `url`; whether it did.
    virtual bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options)
    {
        (void)application;
        (void)url;
        (void)options;
        return false;
    }
    // Before an activity of `type` is handed over: whether the app will take one (then the system
    // continues it).
    virtual bool applicationWillContinueUserActivityWithType(UXApplication& application, const std::string& type)
    {
        (void)application;
        (void)type;
        return true;
    }
    // The user continues an activity in the app; whether the app took it.
    virtual bool applicationContinueUserActivity(UXApplication& application, const UXUserActivity& activity)
    {
        (void)application;
        (void)activity;
        return false;
    }
    // The same with a handler the app may call with objects to restore; by default the form above.
    using UXRestorationHandler = std::function<void(const std::vector<std::shared_ptr<KQObject>>& restorable)>;
    virtual bool applicationContinueUserActivityRestorationHandler(UXApplication& application,
                                                                  const UXUserActivity& activity,
                                                                  UXRestorationHandler restorationHandler)
    {
        (void)restorationHandler;
        return applicationContinueUserActivity(application, activity);
    }
    // State restoration: whether to save (after encoding into `coder`) and
    // whether to restore what `coder` holds.
    virtual bool applicationShouldSaveApplicationState(UXApplication& application, UXStateCoder& coder)
    {
        (void)application;
        (void)coder;
        return false;
    }
    virtual bool applicationShouldRestoreApplicationState(UXApplication& application, const UXStateCoder& coder)
    {
        (void)application;
        (void)coder;
        return false;
    }
};

class UXApplication : public KQObject {
    KQ_CLASS(UXApplication, KQObject)

public:
    static std::shared_ptr<UXApplication> sharedApplication();

    // Held weakly; UXApplicationMain keeps the delegate it made alive.
    std::shared_ptr<UXApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UXApplicationDelegate>& delegate) { delegate_ = delegate; }

    UXApplicationState applicationState() const { return state_; }
    std::shared_ptr<UXWindow> keyWindow() const { return keyWindow_.lock(); }
    // Windows made key so far that are still alive.
    std::vector<std::shared_ptr<UXWindow>> windows() const;

    // True while the application runs only to render its launch image; the
    // test face sets it, nothing else does.
    static bool shouldMakeUIForDefaultPNG();

    // True on a store's demonstration unit: the device answer "StoreDemoMode".
    bool isRunningInStoreDemoMode() const;

    // The status bar: its style and whether it hides are the key window's
    // root controller's answers. Its frame spans the screen's width and is
    // 20 points tall (44 on screens taller than 736 points in portrait);
    // it has no height while hidden or while the screen is wider than tall.
    // Its orientation is the interface orientation (1 to 4 of
    // UXDeviceOrientation), which only turns to portrait and landscape.
    GRRect statusBarFrame() const;
    bool isStatusBarHidden() const;
    int64_t statusBarStyle() const;
    // The style of what the system draws behind the app's windows (the platform's numbers; 0 the default).
    int64_t _backgroundStyle() const { return backgroundStyle_; }
    void _setBackgroundStyle(int64_t style) { backgroundStyle_ = style; }
    // Counted: touches that go down while any begin is unmatched are dropped
    // whole; an end without a begin is refused with an error line.
    void beginIgnoringInteractionEvents() { ++ignoringInteractionEvents_; }
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoringInteractionEvents_ > 0; }
    int64_t _ignoringInteractionEventsDepth() const { return ignoringInteractionEvents_; }
    int64_t statusBarOrientation() const { return statusBarOrientation_; }
    void _setStatusBarOrientation(int64_t orientation) { statusBarOrientation_ = orientation; }

    // Suspension as the system tells it: suspended, and whether under the
    // lock screen or only to handle events in the background. The test face sets it.
    bool isSuspended() const { return suspended_; }
    bool isSuspendedUnderLock() const { return suspended_ && suspendedUnderLock_; }
    bool isSuspendedEventsOnly() const { return suspended_ && suspendedEventsOnly_; }
    void _setSuspended(bool suspended, bool underLock = false, bool eventsOnly = false)
    {
        suspended_ = suspended;
        suspendedUnderLock_ = underLock;
        suspendedEventsOnly_ = eventsOnly;
    }
    // The application class's own hooks around a suspension for events only
    // (under the lock screen, or to handle events in the background): the
    // suspended state is already set when the first runs and still set when
    // the second runs. The system (and the test face) calls
    // _suspendForEventsOnly and _resumeForEventsOnly.
    virtual void applicationWillSuspendForEventsOnly() {}
    virtual void applicationDidResumeForEventsOnly() {}
    void _suspendForEventsOnly(bool underLock)
    {
        _setSuspended(true, underLock, true);
        applicationWillSuspendForEventsOnly();
    }
    void _resumeForEventsOnly()
    {
        applicationDidResumeForEventsOnly();
        _setSuspended(false);
    }
    // Asks the system to suspend the application and go back to the one before: counted, nothing moves.
    void suspendReturningToLastApp() { ++suspendRequests_; }
    int64_t _suspendRequests() const { return suspendRequests_; }
    // Whether the system sends memory warnings to the application object (data only).
    bool receivesMemoryWarnings() const { return receivesMemoryWarnings_; }
    void setReceivesMemoryWarnings(bool receives) { receivesMemoryWarnings_ = receives; }
    // Begins or ends ignoring interaction events; subclasses may watch it.
    virtual void setIgnoresInteractionEvents(bool ignores)
    {
        if (ignores) beginIgnoringInteractionEvents();
        else endIgnoringInteractionEvents();
    }
    // Before the system suspends the application it lets it edit the
    // suspension settings (UXApplicationSuspendedDefaultImageKey); the answer
    // is whether the application suspended itself. _suspendWithSettings asks
    // and hands back the settings as edited.
    virtual bool applicationSuspendWithSettings(KQDictionary& settings)
    {
        (void)settings;
        return false;
    }
    KQDictionary _suspendWithSettings(KQDictionary settings)
    {
        applicationSuspendWithSettings(settings);
        return settings;
    }

    // The dynamic quick actions, replaced as a whole.
    const std::vector<std::shared_ptr<UXApplicationShortcutItem>>& shortcutItems() const { return shortcutItems_; }
    void setShortcutItems(std::vector<std::shared_ptr<UXApplicationShortcutItem>> items)
    {
        shortcutItems_ = std::move(items);
    }

    // Background fetch: the shortest time between fetches, in seconds (data only).
    double minimumBackgroundFetchInterval() const { return fetchInterval_; }
    void setMinimumBackgroundFetchInterval(double seconds) { fetchInterval_ = seconds; }

    // The performance-test harness: no harness exists here, so these are
    // recorded no-ops (UXApplicationTesting::harnessCalls) and the default
    // test entry runs nothing.
    virtual bool runTestOptions(const std::string& name, const KQDictionary& options);
    void startedTest(const std::string& name);
    void finishedTestExtraResults(const std::string& name, const KQDictionary& results);
    void finishedTest(const std::string& name) { finishedTestExtraResults(name, {}); }
    void failedTestWithFailure(const std::string& name, const std::string& failure);
    // "started <sub> in <name>", "finished <sub> in <name>".
    void startedSubTestForTest(const std::string& subTest, const std::string& name);
    void finishedSubTestForTest(const std::string& subTest, const std::string& name);
    // "finished <name>", recorded once the next interface commit has run when `waitForCommit`.
    void finishedTestWaitForCommitExtraResults(const std::string& name, bool waitForCommit, const KQDictionary& results);
    // The harness's scroll test of a scroll view: "scroll <name> iterations=<n> delta=<d>".
    void runScrollTestIterationsDelta(const std::string& name, int64_t iterations, int64_t delta);
    // Runs `block` once, at the next interface commit (the next turn of the main queue).
    static void installLayerCommitCompletionBlock(std::function<void()> block);

    // Background tasks: time the app asks for to finish work in the
    // background. The expiry handler runs when the test face expires the
    // tasks; ending an unknown or ended task does nothing.
    UXBackgroundTaskIdentifier beginBackgroundTaskWithNameExpirationHandler(const std::string& name,
                                                                            std::function<void()> expiration);
    void endBackgroundTask(UXBackgroundTaskIdentifier identifier);
    // Launched to run a performance test: set only by the test face.
    bool launchedToTest() const { return launchedToTest_; }
    // The status bar's spinning network indicator (data only).
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }
    void _setLaunchedToTest(bool launched) { launchedToTest_ = launched; }

    // Whether the screen is kept from dimming and locking while idle.
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    // The number on the app's icon (0: none).
    int64_t applicationIconBadgeNumber() const { return iconBadgeNumber_; }
    void setApplicationIconBadgeNumber(int64_t number) { iconBadgeNumber_ = number; }

    // Hands `url` to the system: recorded (UXApplicationTesting::openedURLs),
    // never opened; the completion, when given, runs on the next main-queue turn with true.
    void openURLOptionsCompletionHandler(const KQURL& url, const KQDictionary& options,
                                         std::function<void(bool)> completion = {});

    const std::string& preferredContentSizeCategory() const { return contentSizeCategory_; }
    // When the category changes: posts the change notification, then every window tells the trait
    // change down its tree (UXWindow::_traitCollectionMayHaveChanged).
    void _setPreferredContentSizeCategory(const std::string& category);

    // The system's calls into the delegate: a picked quick action (its
    // completion answer, or nullopt when the delegate never called it) and
    // an open-URL request.
    std::optional<bool> _performShortcutItem(const UXApplicationShortcutItem& item);
    bool _openURL(const KQURL& url, const KQDictionary& options = {});
    // Asks will-continue, then continues; false when refused at either. The restoration
    // handler restores nothing here.
    bool _continueUserActivity(const UXUserActivity& activity);
    // State restoration: the saved values when the delegate agreed to save;
    // whether the delegate restored `values`.
    std::optional<KQDictionary> _saveApplicationState();
    bool _restoreApplicationState(const KQDictionary& values);
    void _terminate();
    // Ends the app as the user asked: the delegate hears will-terminate, then the process exits with status 0.
    void terminateWithSuccess();
    // Test face: called in place of the exit (none: exit again).
    static void _setTerminationHookForTesting(std::function<void()> hook);
    // A launch into the background (before _finishLaunching).
    void _setLaunchesInBackground() { state_ = UXApplicationState::Background; }

    // Lifecycle steps, each telling the delegate; the test driver and
    // UXApplicationMain call them.
    bool _finishLaunching(const KQDictionary& options = {});
    // A background fetch: `completion` gets the delegate's result once, whenever it completes.
    void _performFetch(std::function<void(int64_t result)> completion);
    void _receiveMemoryWarning();
    void _significantTimeChange();
    // The class sharedApplication makes from now on (a UXApplication); nullptr: UXApplication.
    static void _setPrincipalClass(const KQClass* cls);
    void _becomeActive();
    void _resignActive();
    void _enterBackground();
    void _enterForeground();
    void _setKeyWindow(const std::shared_ptr<UXWindow>& window);

protected:
    UXApplication() = default;

private:
    std::weak_ptr<UXApplicationDelegate> delegate_;
    std::shared_ptr<UXApplicationDelegate> ownedDelegate_;
    UXApplicationState state_ = UXApplicationState::Inactive;
    std::weak_ptr<UXWindow> keyWindow_;
    std::vector<std::weak_ptr<UXWindow>> windows_;
    bool launchImageMode_ = false;
    bool launchedToTest_ = false;
    bool networkActivityIndicatorVisible_ = false;
    int64_t statusBarOrientation_ = 1;
    bool suspended_ = false, suspendedUnderLock_ = false, suspendedEventsOnly_ = false;
    bool receivesMemoryWarnings_ = false;
    int64_t suspendRequests_ = 0;
    int64_t backgroundStyle_ = 0;
    int64_t ignoringInteractionEvents_ = 0;
    std::vector<std::shared_ptr<UXApplicationShortcutItem>> shortcutItems_;
    std::string contentSizeCategory_ = UXContentSizeCategoryLarge;
    bool idleTimerDisabled_ = false;
    int64_t iconBadgeNumber_ = 0;
    double fetchInterval_ = 0;
    std::vector<std::string> harnessCalls_;
    struct BackgroundTask {
        UXBackgroundTaskIdentifier identifier;
        std::string name;
        std::function<void()> expiration;
    };
    std::vector<BackgroundTask> backgroundTasks_;
    UXBackgroundTaskIdentifier nextBackgroundTask_ = 1;
    std::vector<std::string> openedURLs_;

    friend class UXApplicationTesting;

    friend int UXApplicationMain(int, char**, const std::string&, const std::string&, const std::string&);
};

// Whether a text size recorded earlier exists and differs from the application's current one (a
// controller that keeps the category it last laid out for); a view told of a trait change compares
// the previous traits' `preferredContentSizeCategory` with its own traits'.
inline bool UXContentSizeCategoryDidChange(const std::optional<std::string>& previous)
{
    return previous && *previous != UXApplication::sharedApplication()->preferredContentSizeCategory();
}

// Makes the delegate from the class registry (it must be a KQObject that
// adopts UXApplicationDelegate), launches, becomes active and runs the main
// run loop. Returns when the run loop stops; 1 when the delegate class is unknown.
// `principalClassName` names the application class (a UXApplication made by
// name; when empty, the main bundle's KQPrincipalClass, else UXApplication);
// with an empty `delegateClassName` that object is its own delegate.
//
// With `--session <script> --report <file>` (and optionally `--png <file>`)
// it plays the script on virtual time instead of running the loop (UXSession.h) and returns 0 when every
// step passed, 2 with the failing step on stderr otherwise (no report is
// written then); a bad command line gets the usage and 2 as well.
// `summary` says what the app is in a sentence: `--help` prints it with the
// options and every step its sessions take.
int UXApplicationMain(int argc, char** argv, const std::string& principalClassName,
                      const std::string& delegateClassName, const std::string& summary);
inline int UXApplicationMain(int argc, char** argv, const std::string& principalClassName,
                             const std::string& delegateClassName)
{
    return UXApplicationMain(argc, argv, principalClassName, delegateClassName, "");
}

// An app's --help, the usage line first: the summary, the options and the
// session steps of this process (UXSession::stepSummaries).
std::string UXApplicationUsage(const std::string& program, const std::string& summary);
// Its parts that an extension's help shares: the session options, one line
// each, and the list of session steps.
extern const char* const UXSessionOptionsHelp;
std::string UXSessionStepsHelp();
