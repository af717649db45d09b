#pragma once

// The phone app's application object, its own delegate: launch,
// activation and suspension, the window and root view controller, the
// call-history controller, URLs and voicemail dialling, the capability
// questions every phone screen asks, and the app's contacts stores.
// PhoneApplication is what phone-style apps share; each question it
// declares goes through the assertion handler ("Subclass of
// PhoneApplication should implement %@") and answers false.
// CallwrightApplication answers them for this app and adds the quick
// actions, the car-screen manager and continued call-history activities.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/PhoneBaseViewController.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQURL.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/KDCardfile.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXCallHistoryController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

class PhoneRootViewController;

inline constexpr const char PhoneApplicationPreferencesChangedNotification[] =
    "PhoneApplicationPreferencesChangedNotification";
inline constexpr const char PhoneApplicationActivatedNotification[] = "PhoneApplicationActivatedNotification";
inline constexpr const char PhoneApplicationDeactivatedNotification[] = "PhoneApplicationDeactivatedNotification";
inline constexpr const char PhoneApplicationLocaleChangedNotification[] = "PhoneApplicationLocaleChangedNotification";
inline constexpr const char PhoneApplicationCardfileChangedNotification[] = "PhoneApplicationCardfileChangedNotification";
inline constexpr const char PhoneApplicationDidReleaseCardfile[] = "PhoneApplicationDidReleaseCardfile";

inline constexpr const char PHServiceAvailabilityListenerID[] = "com.orvane.callwright.ZXCServiceAvailabilityListenerID";
inline constexpr const char PHLastTabTypeKey[] = "PHLastTabTypeKey";
inline constexpr const char PHContactStoreQueueLabel[] = "com.orvane.callwright.contactStoreQueue";

// Home-screen quick actions.
inline constexpr const char PHShortcutItemTypeCreateContact[] = "com.orvane.callwright.contacts.create";
inline constexpr const char PHShortcutItemTypeSearchContacts[] = "com.orvane.callwright.contacts.search";
inline constexpr const char PHShortcutItemTypeRecents[] = "com.orvane.callwright.recents";
inline constexpr const char PHShortcutItemTypeVoicemail[] = "com.orvane.callwright.voicemail";

// Whether the user removed the video-calling app (its record's flag).
bool PHIsOcutelAppRemoved();

class PhoneApplication : public UXApplication, public UXApplicationDelegate, public PHVoicemailShowing {
    KQ_CLASS(PhoneApplication, UXApplication)

public:
    ~PhoneApplication() override;

    // The 23 questions a subclass answers.
    virtual bool usesBlendModes() const { return mustImplement("usesBlendModes"); }
    virtual bool alwaysShowLocalVideo() const { return mustImplement("alwaysShowLocalVideo"); }
    virtual bool contentViewCanRotate() const { return mustImplement("contentViewCanRotate"); }
    virtual bool tabBarFillsScreen() const { return mustImplement("tabBarFillsScreen"); }
    virtual bool tabBarCanSlide() const { return mustImplement("tabBarCanSlide"); }
    virtual bool showSplashScreenOnSignin() const { return mustImplement("showSplashScreenOnSignin"); }
    virtual bool showsTelephonyCalls() const { return mustImplement("showsTelephonyCalls"); }
    virtual bool showsOcutelAudio() const { return mustImplement("showsOcutelAudio"); }
    virtual bool showsOcutelVideo() const { return mustImplement("showsOcutelVideo"); }
    virtual bool showsTelephonyFavorites() const { return mustImplement("showsTelephonyFavorites"); }
    virtual bool showsOcutelAudioFavorites() const { return mustImplement("showsOcutelAudioFavorites"); }
    virtual bool showsOcutelVideoFavorites() const { return mustImplement("showsOcutelVideoFavorites"); }
    virtual bool showsTelephonyRecents() const { return mustImplement("showsTelephonyRecents"); }
    virtual bool showsThirdPartyRecents() const { return mustImplement("showsThirdPartyRecents"); }
    virtual bool showsOcutelAudioRecents() const { return mustImplement("showsOcutelAudioRecents"); }
    virtual bool showsOcutelVideoRecents() const { return mustImplement("showsOcutelVideoRecents"); }
    virtual bool badgesMissedTelephonyCalls() const { return mustImplement("badgesMissedTelephonyCalls"); }
    virtual bool badgesMissedOcutelAudio() const { return mustImplement("badgesMissedOcutelAudio"); }
    virtual bool badgesMissedOcutelVideo() const { return mustImplement("badgesMissedOcutelVideo"); }
    virtual bool showsPhoneDialer() const { return mustImplement("showsPhoneDialer"); }
    bool showsPhoneVoicemail() const override { return mustImplement("showsPhoneVoicemail"); }
    virtual bool shouldHideVoicemailUI() const { return mustImplement("shouldHideVoicemailUI"); }
    virtual bool hasEnhancedVoicemail() const { return mustImplement("hasEnhancedVoicemail"); }

    // Answered here; a subclass may override.
    virtual int64_t userInterfaceStyle() const { return 0; }
    virtual int64_t backdropStyle() const { return -2; }
    virtual int32_t defaultAction() const { return 0; }
    bool defaultActionIsOcutelVideo() const { return defaultAction() == 1; }
    bool defaultActionIsOcutelAudio() const { return defaultAction() == 2; }
    virtual bool usesUnifiedInterface() const { return false; }
    virtual int64_t contentViewOffscreenEdge() const { return 0; }
    virtual bool contentViewAnimationsFadeInsteadOfMove() const { return false; }
    virtual UXColorRef applicationTintColor() const;
    virtual bool headerViewShowsAllRecentCalls() const { return headerViewShowsAllRecentCalls_; }
    virtual int64_t headerViewNumberOfCallsToShow() const { return headerViewNumberOfCallsToShow_; }
    virtual bool audioButtonAllowsPhoneCallsAndOcutelAudio() const { return audioButtonAllowsPhoneCallsAndOcutelAudio_; }
    bool suspendingApplication() const { return suspendingApplication_; }
    bool resumingApplication() const { return resumingApplication_; }

    // Device and service answers.
    bool isDeviceCapableOfTelephonyCalls() const;
    bool telephonyCallingIsAvailable() const { return isDeviceCapableOfTelephonyCalls(); }
    bool isDeviceCapableOfOcutelAudio() const;
    bool isDeviceCapableOfOcutelVideo() const;
    bool ocutelAudioIsAvailable() const;
    bool ocutelVideoIsAvailable() const;

    static std::shared_ptr<KQNumberFormatter> sharedNumberFormatter();

    // Life cycle.
    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    virtual void applicationDidFinishLaunching();
    void applicationDidBecomeActive(UXApplication& application) override;
    void applicationWillResignActive(UXApplication& application) override;
    void applicationDidEnterBackground(UXApplication& application) override;
    void applicationWillEnterForeground(UXApplication& application) override;
    void applicationDidReceiveMemoryWarning(UXApplication&) override { didReceiveMemoryWarning(); }
    void applicationWillSuspendForEventsOnly() override;
    void applicationDidResumeForEventsOnly() override;
    bool applicationSuspendWithSettings(KQDictionary& settings) override;
    void didReceiveMemoryWarning();
    void userDefaultsDidChange(const KQObject* object);
    void setIgnoresInteractionEvents(bool ignores) override;

    // Window and screens.
    void _initializeUI();
    void showInitialView();
    std::shared_ptr<PhoneRootViewController> rootViewController();
    const std::shared_ptr<PhoneRootViewController>& existingRootViewController() const { return rootController_; }
    const std::shared_ptr<UXWindow>& window() const { return window_; }
    GRRect phoneViewTabBarContentFrame();
    void _resetCurrentViewController();
    void _forceWindowFront();
    bool shouldSnapshot() const;
    std::optional<std::string> nameOfDefaultImageToUpdateAtSuspension();
    void prepareForDefaultImageSnapshotForScreen(const UXScreen& screen);
    void handleApplicationFinishedSnapshottingNotification(const KQNotification& notification);
    void assistSettingsChangedNotification();
    void _localeChangedNotification();
    void tabBarControllerViewDidAppear(const KQNotification& notification);
    // Shows the in-call page of an outgoing call that has just started.
    void callStatusChanged(const KQNotification& notification);

    // Call history.
    WXCallHistoryControllerRef callHistoryController() { return callHistoryControllerWithCoalescingStrategy(1); }
    // The first call makes the process's one controller; later calls answer it whatever they ask.
    WXCallHistoryControllerRef callHistoryControllerWithCoalescingStrategy(uint64_t strategy);
    uint64_t callHistoryControllerOptions() const;
    void callHistoryUnreadCallCountDidChange(const KQNotification& notification);
    uint64_t unreadCallCount() const { return unreadCallCount_; }
    void setUnreadCallCount(uint64_t count) { unreadCallCount_ = count; }
    const QYRecentCallArray& recentCalls() const { return recentCalls_; }
    void setRecentCalls(QYRecentCallArray calls) { recentCalls_ = std::move(calls); }

    void handleQLXServiceAvailabilityDidChangeNotification();

    // Calls in progress.
    bool inCall() const;
    bool showsCallsFromService(int32_t service) const;
    bool inOcutel() const;
    bool ocutelInvitationExists() const { return showsOcutelVideo() && _ocutelInvitationExists(); }
    bool activeOcutelCallExists() const { return showsOcutelVideo() && _activeOcutelCallExists(); }
    bool _ocutelInvitationExists() const;
    bool _activeOcutelCallExists() const;
    void requestSuspendAfterLastCall();
    void requestSuspendWithTransparencyAfterLastCall();

    // URLs.
    bool openURL(const KQURL& url);
    void openURLWithCompletionHandler(const KQURL& url, std::function<void(bool)> completion);
    bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options) override;
    void applicationOpenURL(const KQURL& url);
    bool dialVoicemail();
    void warmQuelvanIfNecessary();

    // Device.
    int64_t userInterfaceScreenType() const;
    bool isLowGraphicsPerformanceDevice() const;
    double launchTime() const { return launchTime_; }

    bool applicationWillContinueUserActivityWithType(UXApplication& application, const std::string& type) override;

    // Contacts (the class operations are per process).
    static void preloadContactStoreIfNecessary();
    static bool authorizedToUseContactStore();
    static PCContactStoreRef contactStore();
    static uint64_t optionsForContactStore();
    static void contactStoreDidChange();
    bool authorizedToUseCardfile();
    KDCardfileRef cardfile();
    KDCardfileRef existingCardfile() const;
    void _revertCardfile();
    void _releaseCardfile();

    // Performance-test hooks: internal installs only, from the test runner.
    bool runTestOptions(const std::string& name, const KQDictionary& options) override;
    void startScrollTest();
    void _scroll();
    void startSwitchTest(int64_t iterations);
    void runSwitchTabTest(const std::shared_ptr<PhoneTabBarControlling>& tabBar, int64_t fromTab, int64_t toTab,
                          int64_t iterations);
    // Adds a favourite for a made-up contact and checks the Favorites list shows it first;
    // the entry is removed again however the test ends.
    void TestAddUnknownFavorite();
    static constexpr const char* kTestFavoriteNumber = "+15550100123";
    void startTestOnMainThread(const std::string& name);
    void finishTestOnMainThread(const std::string& name);
    void failTestOnMainThread(const std::string& name, const std::string& reason);
    // A made-up recent call of `callerId`: a fresh unique identifier, now, an audio call without TTY over
    // the telephony provider, one second, connected outgoing, read.
    static std::shared_ptr<class QYRecentCall> _createRecentCallWithCallerId(const std::string& callerId);
    // The screen's "table", asked on the main queue; none when it has none. A screen that raises while
    // asked fails the current test with the exception's name.
    std::shared_ptr<class UXTableView> _tableFromViewController(const std::shared_ptr<UXViewController>& screen);

    // Process-wide state of the app, for tests.
    static void _resetProcessState();

protected:
    PhoneApplication();
    // The answer of a question the subclass does not answer.
    bool mustImplement(const char* question) const;
    virtual std::shared_ptr<PhoneRootViewController> makeRootViewController();
    void addLaunchObservers();
    void removeObservers();

    bool headerViewShowsAllRecentCalls_ = false;
    bool audioButtonAllowsPhoneCallsAndOcutelAudio_ = false;
    bool suspendingApplication_ = false;
    bool resumingApplication_ = false;
    int64_t headerViewNumberOfCallsToShow_ = 0;

private:
    std::shared_ptr<PhoneRootViewController> rootController_;
    std::shared_ptr<UXWindow> window_;
    double launchTime_ = 0;
    std::string cachedApplicationBadgeString_;
    uint64_t unreadCallCount_ = 0;
    QYRecentCallArray recentCalls_;
    std::vector<KQObserverToken> observers_;
};

class CallwrightApplication : public PhoneApplication {
    KQ_CLASS(CallwrightApplication, PhoneApplication)

public:
    static std::shared_ptr<CallwrightApplication> init();
    ~CallwrightApplication() override;

    bool usesBlendModes() const override { return false; }
    bool alwaysShowLocalVideo() const override { return false; }
    bool contentViewCanRotate() const override { return false; }
    bool tabBarFillsScreen() const override { return true; }
    bool tabBarCanSlide() const override { return false; }
    bool showSplashScreenOnSignin() const override;
    bool showsTelephonyCalls() const override { return true; }
    bool showsOcutelAudio() const override { return false; }
    bool showsOcutelVideo() const override { return false; }
    bool showsTelephonyFavorites() const override { return true; }
    bool showsOcutelAudioFavorites() const override { return isDeviceCapableOfOcutelAudio(); }
    bool showsOcutelVideoFavorites() const override { return isDeviceCapableOfOcutelVideo(); }
    bool showsTelephonyRecents() const override { return true; }
    bool showsThirdPartyRecents() const override { return true; }
    bool showsOcutelAudioRecents() const override;
    bool showsOcutelVideoRecents() const override;
    bool badgesMissedTelephonyCalls() const override { return true; }
    bool badgesMissedOcutelAudio() const override { return PHIsOcutelAppRemoved(); }
    bool badgesMissedOcutelVideo() const override { return PHIsOcutelAppRemoved(); }
    bool showsPhoneDialer() const override { return true; }
    bool showsPhoneVoicemail() const override { return true; }
    bool shouldHideVoicemailUI() const override { return PHShouldHideVoicemailUI(); }
    bool hasEnhancedVoicemail() const override;

    int64_t userInterfaceStyle() const override { return 0; }
    int32_t defaultAction() const override { return isDeviceCapableOfTelephonyCalls() ? 0 : 2; }
    bool headerViewShowsAllRecentCalls() const override { return true; }
    int64_t headerViewNumberOfCallsToShow() const override { return INT64_MAX; }
    bool audioButtonAllowsPhoneCallsAndOcutelAudio() const override { return !isDeviceCapableOfTelephonyCalls(); }

    void applicationDidFinishLaunching() override;
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application,
                                                                 const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override;
    void refreshDynamicApplicationShortcuts();
    bool applicationContinueUserActivityRestorationHandler(UXApplication& application, const UXUserActivity& activity,
                                                          UXRestorationHandler restorationHandler) override;
    void applicationDidFailToContinueUserActivityWithTypeError(const std::string& type, const KQErrorRef& error);

    // The car-screen manager made at launch, when its class is registered.
    static std::shared_ptr<KQObject> dashloManager();

protected:
    CallwrightApplication() = default;
    std::shared_ptr<PhoneRootViewController> makeRootViewController() override;

private:
    KQObserverToken subscriptionObserver_;
};

// The cold and warm tab-switch tests any tab screen joins (names
// beginning with "ColdSwitch" or "WarmSwitch"): the start now, the finish
// on the next run-loop turn.
namespace UXViewControllerTesting {
void willStartTest(const std::string& name);
// Switches to the screen's tab; false for other names.
bool runTestOptions(const UXViewController& screen, const std::string& name, const KQDictionary& options);
void _finishSwitchTest();
// Does nothing: the tab bar sends it to the screen it selected once a tab transition is over (a screen's class
// may answer "transitionCompleted" itself).
void transitionCompleted(UXViewController& screen);
}  // namespace UXViewControllerTesting
