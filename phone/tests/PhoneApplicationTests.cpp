/*
 * Puts the phone application object through launch, suspension, memory warnings and changes of
 * availability, and checks what it answers and posts. Most tests call launch() from the fixture,
 * change simulated device, service or preference state, then ask again, running the queue with
 * runUntilIdle() where the effect arrives later. They share app_, the application under test, and
 * tabBar_, a fake that records the calls it receives. Some state, such as the assertion mode and
 * phoneProcessState(), belongs to the process and not to one application object, so tests that
 * change it or launch repeatedly put it back themselves.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/UXUserActivity+Ringset.h"
#include "phone/shared/Keypad/XNKeypadViewController.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/core/KQAssert.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/devicelink/QLXServiceAvailability.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQSystemServiceClient.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXAccessibility.h"

namespace {

// A phone-style application that answers none of the questions.
class BareApplication : public PhoneApplication {
    KQ_CLASS(BareApplication, PhoneApplication)

public:
    // The constructor is protected, so std::make_shared could not reach it; new inside a static
    // member can.
    static std::shared_ptr<BareApplication> init() { return std::shared_ptr<BareApplication>(new BareApplication()); }

protected:
    BareApplication() = default;
};

using Question = std::function<bool(const PhoneApplication&)>;
// The # operator makes the label from the method name itself, so the two cannot drift apart.
// QUESTION(usesBlendModes) becomes the pair of "usesBlendModes" and a lambda that returns
// a.usesBlendModes().
#define QUESTION(name) {#name, [](const PhoneApplication& a) { return a.name(); }}
// Two tests walk this table. A question added here also needs the count of 23 raised and an entry
// in the expected map of the Callwright test.
const std::vector<std::pair<std::string, Question>> kQuestions = {
    QUESTION(usesBlendModes), QUESTION(alwaysShowLocalVideo), QUESTION(contentViewCanRotate),
    QUESTION(tabBarFillsScreen), QUESTION(tabBarCanSlide), QUESTION(showSplashScreenOnSignin),
    QUESTION(showsTelephonyCalls), QUESTION(showsOcutelAudio), QUESTION(showsOcutelVideo),
    QUESTION(showsTelephonyFavorites), QUESTION(showsOcutelAudioFavorites), QUESTION(showsOcutelVideoFavorites),
    QUESTION(showsTelephonyRecents), QUESTION(showsThirdPartyRecents), QUESTION(showsOcutelAudioRecents),
    QUESTION(showsOcutelVideoRecents), QUESTION(badgesMissedTelephonyCalls), QUESTION(badgesMissedOcutelAudio),
    QUESTION(badgesMissedOcutelVideo), QUESTION(showsPhoneDialer), QUESTION(showsPhoneVoicemail),
    QUESTION(shouldHideVoicemailUI), QUESTION(hasEnhancedVoicemail),
};
#undef QUESTION

KQ_REGISTER_CLASS(BareApplication)

class PhoneApplicationTests : public PhoneAppTest {};

TEST_F(PhoneApplicationTests, TheBaseClassAnswersNoQuestionAndTellsTheAssertionHandler) {
    auto bare = BareApplication::init();
    // Pins the size of the table, so that a question dropped from it fails here and does not just
    // go unasked.
    ASSERT_EQ(kQuestions.size(), 23u);
    for (const auto& [name, ask] : kQuestions) {
        try {
            // The answer is discarded because the call is expected to throw. Going on to the next
            // statement is the failure, and ADD_FAILURE does not end the loop, so one run names
            // each question that stayed silent.
            ask(*bare);
            ADD_FAILURE() << name << " did not reach the assertion handler";
        } catch (const KQException& e) {
            EXPECT_EQ(e.name(), KQInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "Subclass of PhoneApplication should implement " + name);
        }
    }
    // A handler that returns leaves the answer false.
    kq::detail::setAssertionsThrow(false);
    // The same objects and questions as before; with throwing switched off, the value returned
    // after the handler becomes visible.
    for (const auto& [name, ask] : kQuestions) EXPECT_FALSE(ask(*bare)) << name;
    // The mode is set through a free function and does not belong to bare, so it has to be
    // restored before the test ends.
    kq::detail::setAssertionsThrow(true);
}

// Asks twice: first right after launch, then with the surroundings changed, which shows which
// answers are fixed and which are worked out when asked.
TEST_F(PhoneApplicationTests, CallwrightAnswersEveryQuestion) {
    launch();
    const std::map<std::string, bool> expected = {
        {"usesBlendModes", false}, {"alwaysShowLocalVideo", false}, {"contentViewCanRotate", false},
        {"tabBarFillsScreen", true}, {"tabBarCanSlide", false}, {"showSplashScreenOnSignin", false},
        {"showsTelephonyCalls", true}, {"showsOcutelAudio", false}, {"showsOcutelVideo", false},
        {"showsTelephonyFavorites", true}, {"showsOcutelAudioFavorites", true}, {"showsOcutelVideoFavorites", true},
        {"showsTelephonyRecents", true}, {"showsThirdPartyRecents", true}, {"showsOcutelAudioRecents", true},
        {"showsOcutelVideoRecents", true}, {"badgesMissedTelephonyCalls", true}, {"badgesMissedOcutelAudio", false},
        {"badgesMissedOcutelVideo", false}, {"showsPhoneDialer", true}, {"showsPhoneVoicemail", true},
        {"shouldHideVoicemailUI", false}, {"hasEnhancedVoicemail", false},
    };
    // at() throws for a name without an entry, so a question missing from the map cannot pass
    // unnoticed.
    for (const auto& [name, ask] : kQuestions) EXPECT_EQ(ask(*app_), expected.at(name)) << name;
    // The largest value the type can hold leaves the list uncut, in agreement with
    // headerViewShowsAllRecentCalls() on the next line.
    EXPECT_EQ(app_->headerViewNumberOfCallsToShow(), INT64_MAX);
    EXPECT_TRUE(app_->headerViewShowsAllRecentCalls());
    EXPECT_FALSE(app_->audioButtonAllowsPhoneCallsAndOcutelAudio());
    EXPECT_EQ(app_->defaultAction(), 0);
    EXPECT_EQ(app_->backdropStyle(), -2);
    // Both dialers are made before the surroundings change and are asked again afterwards. The
    // keypad goes from no to yes without being rebuilt, so it cannot be keeping an answer from its
    // creation.
    auto keypad = XNKeypadViewController::initWithDialerType(0);
    auto plainDialer = DialerController::initWithDialerType(0);
    EXPECT_FALSE(keypad->defaultActionIsOcutelAudio());

    // What the answers follow: the device, the device link, the registry and the test runner.
    WXCallCapabilitiesTesting::setSupportsPrimaryCalling(false);
    WXCallCapabilitiesTesting::setSupportsDisplayingOcutelCalls(true, false);
    QLXServiceAvailabilityTesting::setAvailability(QLXServiceNameCalling, 0);
    KQAppRecordTesting::setRecord(WXBundleIdentifierOcutelApplication, true);
    // This switch turns hasEnhancedVoicemail() from false to true, and the voicemail tests for
    // links and shortcuts use it for the same purpose.
    app_->_setLaunchedToTest(true);
    // The default action was 0 before the changes. It moves to 2 together with
    // defaultActionIsOcutelAudio(), so the number and the yes-or-no form must stay in step.
    EXPECT_EQ(app_->defaultAction(), 2);
    EXPECT_TRUE(app_->defaultActionIsOcutelAudio());
    EXPECT_TRUE(keypad->defaultActionIsOcutelAudio()) << "the Keypad tab follows the application";
    EXPECT_FALSE(plainDialer->defaultActionIsOcutelAudio()) << "the base answers no";
    EXPECT_TRUE(app_->audioButtonAllowsPhoneCallsAndOcutelAudio());
    // True in the table above. The calling service at availability 0 is enough to turn it off, as
    // the recents test below shows with that single change.
    EXPECT_FALSE(app_->showsOcutelAudioRecents());
    EXPECT_FALSE(app_->showsOcutelVideoRecents()) << "not capable";
    EXPECT_FALSE(app_->showsOcutelVideoFavorites());
    EXPECT_TRUE(app_->badgesMissedOcutelAudio());
    EXPECT_TRUE(app_->badgesMissedOcutelVideo());
    EXPECT_TRUE(app_->hasEnhancedVoicemail());
    // Still no, although Ocutel audio is now the default action: being the default and being
    // available are separate answers.
    EXPECT_FALSE(app_->ocutelAudioIsAvailable());
}

// Compares the rows of a call history built with the application's options before and after one
// service goes away.
TEST_F(PhoneApplicationTests, TheRecentsSwitchesChooseWhichCallsTheHistoryShows) {
    auto ocutelAudio = QYRecentCall::init();
    ocutelAudio->setUniqueId("ocutel-audio");
    ocutelAudio->setCallerId("a@example.com");
    ocutelAudio->setServiceProvider(kQYServiceProviderOcutel);
    // Dated a minute after the telephony call, so the expected order, newest first, is fixed and
    // does not depend on the order of insertion.
    ocutelAudio->setDate(KQDate::now());
    auto telephony = QYRecentCall::init();
    telephony->setUniqueId("telephony");
    // No service provider is set on this call, and it still has to count as telephony when the
    // Ocutel calls are filtered out.
    telephony->setCallerId("6505550100");
    telephony->setDate(KQDate::now().dateByAddingTimeInterval(-60));
    WXTelephonyTesting::addRecentCalls({ocutelAudio, telephony});
    launch();
    // Builds a new history controller on each call, so the options are read from the application
    // at that moment. A controller kept from the first call would not show whether the answers had
    // changed.
    auto rows = [&] {
        auto history = WXCallHistoryController::initWithCoalescingStrategyOptions(
            WXCallHistoryCoalescingStrategy::Collapsing, app_->callHistoryControllerOptions());
        std::vector<std::string> ids;
        for (const auto& call : *history->recentCalls()) ids.push_back(call->uniqueId());
        return ids;
    };
    // The row comparison means something only if the switch is on, so a wrong starting state stops
    // the test here.
    ASSERT_TRUE(app_->showsOcutelAudioRecents());
    EXPECT_EQ(rows(), (std::vector<std::string>{"ocutel-audio", "telephony"}));
    QLXServiceAvailabilityTesting::setAvailability(QLXServiceNameCalling, 0);
    ASSERT_FALSE(app_->showsOcutelAudioRecents());
    EXPECT_EQ(rows(), std::vector<std::string>{"telephony"});
}

// Launch has two halves: registration, which must happen once in the process, and the interface,
// which is set up again each time. The second half of the test finishes launching again on the
// same object to tell them apart.
TEST_F(PhoneApplicationTests, TheLaunchRunsItsOnceHalfOnceAndBuildsTheInterfaceEachTime) {
    launch();
    auto& state = phoneProcessState();
    const std::vector<std::string> observers = {
        KQCurrentLocaleDidChangeNotification, QLXServiceAvailabilityDidChangeNotification,
        UXApplicationDidFinishSuspensionSnapshotNotification, UXAccessibilityReduceMotionStatusDidChangeNotification,
        UXAccessibilityReduceTransparencyStatusDidChangeNotification,
        WXCallHistoryControllerUnreadCallCountDidChangeNotification, PHPhoneTabBarControllerViewDidAppearNotification};
    // Comparing whole vectors also fixes the order of registration and shows that no name was
    // added twice.
    EXPECT_EQ(state.launchObserverNames, observers);
    auto availability = QLXServiceAvailabilityController::sharedInstance();
    // The result is a set with a single ID, and both services are watched under that same ID.
    EXPECT_EQ(availability->listenersForService(QLXServiceNameCalling), std::set<std::string>{PHServiceAvailabilityListenerID});
    EXPECT_EQ(availability->listenersForService(QLXServiceNameOcutel), std::set<std::string>{PHServiceAvailabilityListenerID});
    EXPECT_TRUE(app_->receivesMemoryWarnings());
    EXPECT_GT(app_->launchTime(), 0);
    auto window = app_->keyWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window, app_->window());
    EXPECT_EQ(window->rootViewController()->className(), "XNRootViewController");
    EXPECT_EQ(app_->rootViewController()->baseViewController(), tabBar_);
    EXPECT_EQ(tabBar_->calls.front(), "reset") << "the initial view shows the base view controller";

    // The launch time and the root are kept, and the clock is moved on by 5, so a second write of
    // the launch time would show as a different value.
    double launchedAt = app_->launchTime();
    auto root = app_->rootViewController();
    advance(5);
    app_->applicationDidFinishLaunching();
    // Still seven names after the second pass; a repeated registration would give fourteen.
    EXPECT_EQ(state.launchObserverNames.size(), 7u);
    EXPECT_EQ(app_->launchTime(), launchedAt);
    EXPECT_EQ(app_->rootViewController(), root) << "the root is made once";
    // One reset for each pass, so the base view is shown again although the root view controller
    // is kept.
    EXPECT_EQ(std::count(tabBar_->calls.begin(), tabBar_->calls.end(), "reset"), 2);
}

// Tab 2 is Recents. With it stored as the last tab, activation asks for nothing and the request
// comes when the tab appears; with another tab stored, or none, activation asks at once.
TEST_F(PhoneApplicationTests, TheWarmUpWaitsForTheRecentsTabWhenRecentsWasLast) {
    struct Case {
        KQValue lastTab;
        size_t atActivation;
    };
    // The empty KQValue stands for a missing preference, which behaves like tab 4. Traced: a
    // stored 2 gives 0 requests at activation and 1 after the tab appears, while a stored 4 gives
    // 1 and then 2.
    for (const auto& c : std::vector<Case>{{KQValue(2), 0}, {KQValue(4), 1}, {KQValue(), 1}}) {
        // Has to be written before launch(), because activation is where the stored tab decides.
        PHPreferencesSetValueInDomain(PHLastTabTypeKey, c.lastTab, std::string(WXBundleIdentifierCallwrightApplication));
        // The counts below are totals over the log, so each case starts from an empty one.
        log().clear();
        launch();
        EXPECT_EQ(logged("asking to prewarm Quelvan..."), c.atActivation) << c.lastTab.description();
        tabBar_->tab = 2;
        // Plays the part of the tab bar coming on screen. The tab number is set first, since the
        // handler reports the tab it finds at that time.
        KQNotificationCenter::defaultCenter().postNotificationName(PHPhoneTabBarControllerViewDidAppearNotification,
                                                                  tabBar_.get());
        runUntilIdle();
        EXPECT_EQ(logged("tabBarControllerViewDidAppear with tab: 2"), 1u);
        EXPECT_EQ(logged("asking to prewarm Quelvan..."), c.atActivation + 1);
        // The loop launches several times in one process. The principal class, the process state
        // and the fake tab bar are renewed together, or the next launch would find the once-only
        // work already done.
        UXApplication::_setPrincipalClass(nullptr);
        PhoneApplication::_resetProcessState();
        tabBar_ = FakeTabBar::init();
    }
}

// Follows the request to start the other program through three situations: not running, already
// running, and made from a different main bundle.
TEST_F(PhoneApplicationTests, TheWarmUpOpensTheInCallProgramOnlyWhenItIsNotRunning) {
    // Installed before launch(), because the launch itself already makes the request that is
    // checked below.
    KQApplicationTesting::installApplication(WXBundleIdentifierQuelvanApplication);
    launch();
    EXPECT_EQ(logged("Quelvan is already running..."), 0u);
    // An assertion and not an expectation, since the next line indexes the first request.
    ASSERT_EQ(KQApplicationTesting::requests().size(), 1u);
    EXPECT_EQ(KQApplicationTesting::requests()[0].bundleIdentifier, WXBundleIdentifierQuelvanApplication);
    EXPECT_GT(KQSystemServiceClient::init()->pidForApplication(WXBundleIdentifierQuelvanApplication), 0);

    // The program now has a process, so this call logs that fact and the number of requests stays
    // at 1.
    app_->warmQuelvanIfNecessary();
    runUntilIdle();
    EXPECT_EQ(logged("Quelvan is already running..."), 1u);
    EXPECT_EQ(KQApplicationTesting::requests().size(), 1u);

    // Another app's bundle only logs.
    std::string other = root() + "/Applications/Other.app";
    // An output stream does not create missing directories; without this the manifest would
    // silently not be written.
    std::filesystem::create_directories(other);
    // The stream is a temporary, destroyed at the end of the statement. That flushes and closes
    // the manifest before bundleWithPath() is given the directory.
    std::ofstream(other + "/" + KQBundleManifestName)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>KQBundleIdentifier</key><string>com.orvane.other</string></dict></plist>\n";
    KQBundle::setMainBundle(KQBundle::bundleWithPath(other));
    log().clear();
    app_->warmQuelvanIfNecessary();
    runUntilIdle();
    // Neither message contains the other, so the counts of 0 and 1 separate the two paths cleanly.
    EXPECT_EQ(logged("asking to prewarm Quelvan..."), 0u);
    EXPECT_EQ(logged("prewarming Quelvan..."), 1u);
}

// The application keeps one history controller and changes its options in place, so whoever holds
// a reference sees the new options.
TEST_F(PhoneApplicationTests, OneCallHistoryControllerWithTheOptionsOfTheAnswers) {
    launch();
    auto first = app_->callHistoryControllerWithCoalescingStrategy(0);
    EXPECT_EQ(first->coalescingStrategy(), WXCallHistoryCoalescingStrategy::None);
    EXPECT_EQ(app_->callHistoryController(), first);
    // Asking with another strategy returns the controller that exists and does not make a second
    // one.
    EXPECT_EQ(app_->callHistoryControllerWithCoalescingStrategy(1), first);
    // 15 is 1 + 2 + 4 + 8, so the four option bits are set while the services are available.
    EXPECT_EQ(first->options(), 15u);
    QLXServiceAvailabilityTesting::setAvailability(QLXServiceNameOcutel, 0);
    // The options are replaced from queued work, so the queue has to run before they are read
    // again.
    runUntilIdle();
    // 1 + 4 + 8 is 13: the bit worth 2 has gone and the others are untouched.
    EXPECT_EQ(first->options(), 1u | 4u | 8u) << "replaced on every availability change: no video-calling recents";

    // The recents model reads the app's own controller.
    auto recents = XNRecentsController::init();
    WXCallHistoryControllerRef used;
    // The block runs before the call returns, so used is set by the time it is compared, and
    // capturing it by reference is sound.
    recents->performSynchronousBlock([&] { used = recents->callHistoryController(); });
    EXPECT_EQ(used, app_->callHistoryController());
}

// Each pair of cases lies on the two sides of a limit: a height of 480 gives 0 and 481 gives 1. A
// width of 768 selects the higher limit, where 1024 still gives 0 and 1025 gives 1.
TEST_F(PhoneApplicationTests, TheScreenTypeThreshold) {
    struct Case {
        GRSize portrait;
        int64_t type;
    };
    // Phones: 480 points; tablets (shorter side 768 or more): 1024.
    for (const auto& c : std::vector<Case>{{{320, 480}, 0}, {{320, 481}, 1}, {{768, 1024}, 0}, {{768, 1025}, 1}}) {
        // Each case makes an application of its own in the same process, so what the previous one
        // left behind is cleared first. The screen is then configured before init().
        PhoneApplication::_resetProcessState();
        UXScreenTesting::configureMainScreen(c.portrait, 2);
        EXPECT_EQ(CallwrightApplication::init()->userInterfaceScreenType(), c.type) << c.portrait.height;
    }
}

// The same events are sent in three states: in front, suspended for events only, and fully
// suspended. Resources are dropped and the root is rebuilt in the last state alone.
TEST_F(PhoneApplicationTests, MemoryWarningsAndAccessibilityChangesActOnlyWhileSuspended) {
    launch();
    // Makes sure there is a cardfile to release. The later checks use existingCardfile(), which
    // can answer with nothing.
    ASSERT_TRUE(app_->cardfile());
    auto root = app_->rootViewController();
    EXPECT_EQ(posts(PhoneApplicationDidReleaseCardfile, [&] {
                  app_->didReceiveMemoryWarning();
                  KQNotificationCenter::defaultCenter().postNotificationName(
                      UXAccessibilityReduceTransparencyStatusDidChangeNotification);
              }),
              0u);
    EXPECT_TRUE(app_->existingCardfile());
    EXPECT_EQ(app_->rootViewController(), root);

    // The three-argument form sets the events-only state; the one-argument form further down sets
    // the full suspension.
    app_->_setSuspended(true, false, true);
    app_->didReceiveMemoryWarning();
    EXPECT_TRUE(app_->existingCardfile()) << "suspended for events only";

    app_->_setSuspended(true);
    // Fetched before the warning for comparison: the release also drops the shared number
    // formatter, and the next request yields a different one.
    auto formatter = PhoneApplication::sharedNumberFormatter();
    EXPECT_EQ(posts(PhoneApplicationDidReleaseCardfile, [&] { app_->didReceiveMemoryWarning(); }), 1u);
    EXPECT_FALSE(app_->existingCardfile());
    EXPECT_NE(PhoneApplication::sharedNumberFormatter(), formatter);
    KQNotificationCenter::defaultCenter().postNotificationName(UXAccessibilityReduceMotionStatusDidChangeNotification);
    // The root is replaced from queued work. The log count of 1 afterwards also shows that the
    // earlier change, sent while the application was in front, logged nothing.
    runUntilIdle();
    EXPECT_EQ(logged("Accessibility settings changed"), 1u);
    EXPECT_NE(app_->rootViewController(), root);
    // The window must follow the new root, or it would go on showing the old controller.
    EXPECT_EQ(app_->window()->rootViewController(), app_->rootViewController());
}

TEST_F(PhoneApplicationTests, ActivationNotificationsAndTheSuspensionImage) {
    launch();
    // Leaving the foreground and being suspended for events only both count as deactivation, so
    // the two calls give two posts. The activation check below mirrors this.
    EXPECT_EQ(posts(PhoneApplicationDeactivatedNotification,
                    [&] {
                        UXTestDriver::enterBackground();
                        app_->applicationWillSuspendForEventsOnly();
                    }),
              2u);
    EXPECT_EQ(posts(PhoneApplicationActivatedNotification,
                    [&] {
                        UXTestDriver::enterForeground();
                        app_->applicationDidResumeForEventsOnly();
                    }),
              2u);
    EXPECT_EQ(posts(PhoneApplicationPreferencesChangedNotification,
                    [&] { KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(1), "k"); }),
              1u);
    EXPECT_EQ(posts(PhoneApplicationLocaleChangedNotification,
                    [&] { KQNotificationCenter::defaultCenter().postNotificationName(KQCurrentLocaleDidChangeNotification); }),
              1u);

    // The settings arrive with an old image name. While the tab bar offers no name the key is
    // removed, so the old image is not passed on; once it offers one, that name replaces the old
    // value.
    KQDictionary settings{{KQValue(UXApplicationSuspendedDefaultImageKey), KQValue("Old")}};
    EXPECT_FALSE(app_->_suspendWithSettings(settings).contains(KQValue(UXApplicationSuspendedDefaultImageKey)));
    tabBar_->pngName = "Default-Recents";
    EXPECT_EQ(app_->_suspendWithSettings(settings).get(KQValue(UXApplicationSuspendedDefaultImageKey)).stringValue(),
              "Default-Recents");
    EXPECT_EQ(app_->nameOfDefaultImageToUpdateAtSuspension(), std::optional<std::string>("Default-Recents"));
}

TEST_F(PhoneApplicationTests, TheDirectionalMarksAreTheFourEmbeddingAndOverrideCharacters) {
    auto marks = KQCharacterSetUnicodeDirectionalFormatting::unicodeDirectionalCharactersSet();
    EXPECT_EQ(marks->codePoints(), (std::set<char32_t>{0x202A, 0x202B, 0x202C, 0x202D}));
    // Removal works anywhere in the string: U+202A and U+202C go, while U+202E is outside the set
    // and stays along with the spaces.
    EXPECT_EQ(marks->stringByRemovingCharacters("\u202A+1 555\u202C \u202E"), "+1 555 \u202E");
    // Trimming takes whole runs of marks from both ends, two on each side here, and leaves the
    // digits.
    EXPECT_EQ(marks->stringByTrimmingCharacters("\u202D\u202A555\u202B\u202C"), "555");
}

}  // namespace
