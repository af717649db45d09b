/*
 * Checks the real tab bar controller: which tabs it builds, which one it selects, and how links,
 * continued activities, badges and stored preferences reach it. The fixture swaps the factories
 * for several tabs for recording ones, and a test that needs a real tab puts the saved factory
 * back before launching, since the factories run while the bar is being built. Tabs are named by
 * type, from 1 for Favorites through Recents, Contacts and Keypad to 5 for Voicemail, while taps
 * use a zero-based position in the bar. Preferences outlive a relaunch, which is how the resume
 * tests hand over a stored tab.
 */
#include <fstream>
#include <sstream>

#include "phone/PhoneTabBarController.h"
#include "phone/PhoneTabStandIns.h"
#include "phone/shared/Contacts/PHContactsViewController.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

// The car screen's manager, with a window while a test says a car screen is connected.
bool gCarScreenConnected = false;
class PHDashloManager : public KQObject, public PhoneDashloManaging {
    KQ_CLASS(PHDashloManager, KQObject)

public:
    static std::shared_ptr<PHDashloManager> init() { return std::shared_ptr<PHDashloManager>(new PHDashloManager()); }
    std::shared_ptr<UXWindow> dashloWindow() const override {
        // Null stands for "no car screen". Otherwise one window is made on first use and kept, so
        // repeated questions get the same object; the member is mutable because the getter is
        // const.
        if (!gCarScreenConnected) return nullptr;
        if (!window_) window_ = UXWindow::initWithFrame({0, 0, 800, 480});
        return window_;
    }

protected:
    PHDashloManager() = default;

private:
    mutable std::shared_ptr<UXWindow> window_;
};
KQ_REGISTER_CLASS(PHDashloManager)

class NoDialerApplication : public CallwrightApplication {
    KQ_CLASS(NoDialerApplication, CallwrightApplication)

public:
    static std::shared_ptr<NoDialerApplication> init() { return std::shared_ptr<NoDialerApplication>(new NoDialerApplication()); }
    // Without the dialer there is no Keypad tab, and the default moves to Contacts, or to Recents
    // when contacts may not be read either.
    bool showsPhoneDialer() const override { return false; }

protected:
    NoDialerApplication() = default;
};
KQ_REGISTER_CLASS(NoDialerApplication)

class StyleTwoApplication : public CallwrightApplication {
    KQ_CLASS(StyleTwoApplication, CallwrightApplication)

public:
    static std::shared_ptr<StyleTwoApplication> init() { return std::shared_ptr<StyleTwoApplication>(new StyleTwoApplication()); }
    int64_t userInterfaceStyle() const override { return 2; }

protected:
    StyleTwoApplication() = default;
};
KQ_REGISTER_CLASS(StyleTwoApplication)

class PhoneTabBarControllerTests : public PhoneAppTest {
protected:
    void SetUp() override {
        PhoneAppTest::SetUp();
        // With an empty maker the root builds a real PhoneTabBarController, the type that tabs()
        // casts to.
        PhoneSetBaseViewControllerMaker({});
        gCarScreenConnected = false;
        // The tab bar is seen through recording stand-ins, Recents, Contacts, Keypad and Voicemail included.
        savedContacts_ = PhoneTabFactories().contacts;
        PhoneTabFactories().contacts = [] { return PhoneStandInContactsTab::init(); };
        savedRecents_ = PhoneTabFactories().recents;
        PhoneTabFactories().recents = [] { return PhoneStandInRecentsTab::init(); };
        savedKeypad_ = PhoneTabFactories().keypad;
        PhoneTabFactories().keypad = [] { return PhoneStandInTab::initWithTabViewType(PhoneTabViewTypeKeypad); };
        savedVoicemail_ = PhoneTabFactories().voicemail;
        PhoneTabFactories().voicemail = [] { return PhoneStandInTab::initWithTabViewType(PhoneTabViewTypeVoicemail); };
        savedVoicemailBadge_ = PhoneTabFactories().voicemailClassBadge;
        // The badge of the Voicemail class is replaced along with the tab, because it is read even
        // when no Voicemail tab exists.
        PhoneTabFactories().voicemailClassBadge = [] { return PhoneStandInTab::classBadge(PhoneTabViewTypeVoicemail); };
    }
    void TearDown() override {
        gCarScreenConnected = false;
        PhoneTabFactories().recents = savedRecents_;
        PhoneTabFactories().contacts = savedContacts_;
        PhoneTabFactories().keypad = savedKeypad_;
        PhoneTabFactories().voicemail = savedVoicemail_;
        PhoneTabFactories().voicemailClassBadge = savedVoicemailBadge_;
        PhoneAppTest::TearDown();
    }
    std::function<std::shared_ptr<UXViewController>()> savedRecents_, savedKeypad_, savedContacts_, savedVoicemail_;
    std::function<PHBadge()> savedVoicemailBadge_;
    std::shared_ptr<PhoneTabBarController> tabs() {
        // Looked up on each call and not stored, since relaunch() replaces the application and its
        // tab bar with new objects.
        return kq::as<PhoneTabBarController>(app_->rootViewController()->baseViewController());
    }
    std::vector<int64_t> builtTabs() {
        std::vector<int64_t> out;
        // Gives the types in bar order, so a comparison with {1, 2, 3, 4, 5} checks the order of
        // the tabs as well as their presence.
        for (const auto& c : tabs()->viewControllers()) out.push_back(tabs()->tabTypeForViewController(c));
        return out;
    }
    template <class T = PhoneStandInTab>
    std::shared_ptr<T> tab(int64_t type) {
        return kq::as<T>(tabs()->viewControllerForTabViewType(type));
    }
    static void storeLastTab(KQValue value) {
        // Written to the application's own domain, the same one that the background test reads the
        // last tab from.
        PHPreferencesSetValueInDomain(PHLastTabTypeKey, value, std::string(WXBundleIdentifierCallwrightApplication));
    }
    void relaunch() {
        UXApplication::_setPrincipalClass(nullptr);
        // Drops what the process remembers but not the preferences, so a value from storeLastTab()
        // is still there when the app starts again.
        PhoneApplication::_resetProcessState();
        launch();
    }
};

TEST_F(PhoneTabBarControllerTests, BadgeTexts) {
    struct Case {
        bool exact;
        uint64_t count;
        std::optional<std::string> text;
    };
    // An exact zero shows nothing, while an inexact zero shows a blank badge. 2147483646 is the
    // largest count accepted here; the next one is logged and treated as zero, which gives no
    // badge if exact and a blank one if not.
    for (const auto& c : std::vector<Case>{{true, 0, std::nullopt},
                                           {false, 0, " "},
                                           {true, 7, "7"},
                                           {false, 7, "7+"},
                                           {true, 2147483646, "2147483646"},
                                           {true, 2147483647, std::nullopt},
                                           {false, UINT64_MAX, " "}})
        EXPECT_EQ(PHBadgeString(c.exact, c.count), c.text) << c.count;
    EXPECT_EQ(logged("[WARN] Found unexpected badge count (2147483647). Defaulting to zero."), 1u);
    // The sum is exact only if both parts are. The counts are plain unsigned numbers, so
    // UINT64_MAX + 2 wraps to 1.
    EXPECT_EQ(PHBadgeAdd({true, 2}, {false, 3}), (PHBadge{false, 5}));
    EXPECT_EQ(PHBadgeAdd({true, 2}, {true, 3}), (PHBadge{true, 5}));
    EXPECT_EQ(PHBadgeAdd({true, UINT64_MAX}, {true, 2}), (PHBadge{true, 1})) << "wrapping";
    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG");
    // The reset comes after the new locale so that nothing kept from the old one is used. The
    // expected text is the Arabic-Indic digit seven.
    PhoneApplication::_resetProcessState();
    EXPECT_EQ(PHBadgeString(true, 7), std::optional<std::string>("\u0667"));
}

TEST_F(PhoneTabBarControllerTests, PhoneBadgeChangedNeedsAnObjectWithABadge) {
    auto tab = PhoneStandInTab::initWithTabViewType(PhoneTabViewTypeRecents);
    EXPECT_EQ(posts(PHBadgeChangedNotification, [&] { PhoneBadgeChanged(tab.get()); }), 1u);
    auto plain = UXViewController::init();
    try {
        // An object that cannot report a badge is refused with an exception and not skipped, so a
        // wrong sender shows up at once.
        PhoneBadgeChanged(plain.get());
        ADD_FAILURE() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), PHBadgeChangedInvalidObjectException);
        // Searching backwards from position 0 can match nowhere but at the start, so this tests
        // the prefix and leaves the object's description after it open.
        EXPECT_EQ(e.reason().rfind("PhoneBadgeChanged called with invalid object: ", 0), 0u);
    }
}

TEST_F(PhoneTabBarControllerTests, NewCarrierSettingsRebuildTheTabs) {
    launch();
    ASSERT_EQ(builtTabs(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    // Without a baseband the Voicemail tab goes, once the carrier's settings are new.
    KQDeviceTesting::setAnswer("HasBaseband", KQValue(false));
    // The device's answer has changed but the bar has not: the tabs are worked out again on the
    // carrier notification, not on each question.
    EXPECT_EQ(builtTabs(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    WXTelephonyCenterPostNotification(WXTelephonyCenterNewCarrierSettingsNotification);
    runUntilIdle();
    EXPECT_EQ(builtTabs(), (std::vector<int64_t>{1, 2, 3, 4}));
    // Rebuilding replaces the list of controllers, so the selection must be carried over by tab
    // type and not by position or object.
    EXPECT_EQ(tabs()->currentTabViewType(), 4) << "the noted tab is selected again";
}

TEST_F(PhoneTabBarControllerTests, WhichTabsExistAndTheDefault) {
    launch();
    EXPECT_EQ(builtTabs(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(tabs()->defaultTabViewType(), 4);
    EXPECT_EQ(tabs()->currentTabViewType(), 4) << "nothing stored: the default";
    EXPECT_TRUE(tabs()->isBarTransparent()) << "the Keypad's look";
    {
        const auto& bar = tabs()->tabBar();
        EXPECT_TRUE(bar->backgroundImage() && bar->barTintColor() && bar->barTintColor()->isEqual(*UXColor::clearColor()))
            << "see-through: an empty background image over a clear tint";
        EXPECT_TRUE(bar->isTranslucent());
        EXPECT_TRUE(bar->_hidesShadow());
    }

    // Without permission to read contacts both Favorites and Contacts disappear, types 1 and 3.
    // The Keypad stays the default.
    PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus::Denied);
    relaunch();
    EXPECT_EQ(builtTabs(), (std::vector<int64_t>{2, 4, 5}));
    EXPECT_EQ(tabs()->defaultTabViewType(), 4);

    KQDeviceTesting::setAnswer("HasBaseband", KQValue(false));
    UXApplication::_setPrincipalClass(NoDialerApplication::kqClass());
    PhoneApplication::_resetProcessState();
    // The fixture's reference is released before the next application is created, so that the old
    // one does not live on beside it.
    app_ = nullptr;
    auto app = kq::as<NoDialerApplication>(UXApplication::sharedApplication());
    ASSERT_TRUE(UXTestDriver::launch(app));
    auto bar = kq::as<PhoneTabBarController>(app->rootViewController()->baseViewController());
    EXPECT_EQ(bar->viewControllers().size(), 1u) << "Recents alone: no dialer, no voicemail, no contacts";
    // With Keypad and Contacts both gone, the default falls through to Recents.
    EXPECT_EQ(bar->defaultTabViewType(), 2);
}

TEST_F(PhoneTabBarControllerTests, AStoredTabResumesWhenItIsBuiltAndInRange) {
    struct Case {
        KQValue stored;
        int64_t tab;
    };
    // 3 and 2 are built tabs and are resumed. 0, 9 and -1 lie outside the range 1 to 5 and fall
    // back to the default, the Keypad.
    for (const auto& c : std::vector<Case>{{KQValue(3), 3}, {KQValue(2), 2}, {KQValue(0), 4}, {KQValue(9), 4}, {KQValue(-1), 4}}) {
        storeLastTab(c.stored);
        relaunch();
        EXPECT_EQ(tabs()->currentTabViewType(), c.tab) << c.stored.description();
    }
    // A stored Voicemail tab on a device that hides voicemail.
    KQDeviceTesting::setAnswer("HasBaseband", KQValue(false));
    // 5 is within the range, so the range check alone would let it through; it is refused because
    // that tab was not built.
    storeLastTab(KQValue(5));
    relaunch();
    EXPECT_EQ(tabs()->currentTabViewType(), 4);
}

TEST_F(PhoneTabBarControllerTests, SwitchingFallsBackOnceAndThenSelectsNothing) {
    UXApplication::_setPrincipalClass(NoDialerApplication::kqClass());
    auto app = kq::as<NoDialerApplication>(UXApplication::sharedApplication());
    ASSERT_TRUE(UXTestDriver::launch(app));
    auto bar = kq::as<PhoneTabBarController>(app->rootViewController()->baseViewController());
    EXPECT_EQ(bar->defaultTabViewType(), 3);
    bar->switchToTab(1);
    // The five flags stand in the order of the tab types, so only Recents is left. The default
    // remains 3 although that tab no longer exists, which sets up the failing fallback below.
    bar->showTabs(false, true, false, false, false);
    bar->switchToTab(2);
    // Tab 5 is missing, so the default 3 is tried and is missing too. The bar then keeps Recents
    // and logs once instead of trying further tabs.
    bar->switchToTab(5);
    EXPECT_EQ(bar->currentTabViewType(), 2) << "neither the tab nor the default is built";
    EXPECT_EQ(logged("Neither tab 5 nor the default tab 3 is built; selecting nothing"), 1u);
}

TEST_F(PhoneTabBarControllerTests, URLsSelectTheirTabs) {
    launch();
    // The scheme is matched without regard to case, yet the tab receives the link exactly as it
    // was written.
    app_->_openURL(*KQURL::URLWithString("CALLWRIGHT-RECENTS:"));
    EXPECT_EQ(tabs()->currentTabViewType(), 2);
    EXPECT_EQ(tab(2)->calls, std::vector<std::string>{"url CALLWRIGHT-RECENTS:"});
    app_->_openURL(*KQURL::URLWithString("callwright-favorites:"));
    EXPECT_EQ(tabs()->currentTabViewType(), 1);
    app_->_openURL(*KQURL::URLWithString("search:ann"));
    EXPECT_EQ(tabs()->currentTabViewType(), 3);
    // An unknown scheme leaves the selection where the previous link put it.
    app_->_openURL(*KQURL::URLWithString("other:x"));
    EXPECT_EQ(tabs()->currentTabViewType(), 3);

    // Both tests that open a vmshow link set this flag first.
    app_->_setLaunchedToTest(true);
    app_->_openURL(*KQURL::URLWithString("vmshow:"));
    EXPECT_EQ(tabs()->currentTabViewType(), 5) << "no car screen: the Voicemail tab";
}

// The text after the colon must be a positive decimal number and nothing else. Signs, slashes,
// trailing letters, zero and an empty text are all refused without posting anything.
TEST_F(PhoneTabBarControllerTests, AVoicemailLinkPlaysOnTheCarScreenOnlyWithAPlainNumber) {
    launch();
    app_->_setLaunchedToTest(true);
    gCarScreenConnected = true;
    std::vector<int64_t> played;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        PHDashloVoicemailViewControllerPlayVoicemailEventNotification, nullptr, nullptr, [&](const KQNotification& n) {
            // The identifier travels in the notification's user info. Collecting the values and
            // not just a count shows which links got through, and in what order.
            played.push_back(n.userInfo.get(KQValue(kPHDashloVoicemailViewControllerVoicemailIDKey)).integerValue());
        });
    for (const char* link : {"vmshow:12", "vmshow:", "vmshow:12abc", "vmshow:-3", "vmshow:0", "vmshow:9223372036854775807",
                             "vmshow:9223372036854775808", "vmshow:+4", "vmshow://12"})
        app_->_openURL(*KQURL::URLWithString(link));
    // The block holds a reference to the local vector, so it has to be removed before the test
    // ends.
    KQNotificationCenter::defaultCenter().removeObserver(token);
    // Of the two long numbers the first is INT64_MAX and is accepted. The second is one more and
    // does not fit, and it is refused rather than cut down or wrapped.
    EXPECT_EQ(played, (std::vector<int64_t>{12, INT64_MAX}));
    EXPECT_EQ(tabs()->currentTabViewType(), 4) << "the tabs are left as they are";
}

TEST_F(PhoneTabBarControllerTests, ContinuedActivities) {
    auto person = PCMutableContact::init();
    // The activity carries this numeric identifier, while the tab is told the contact's string
    // identifier, so the bar has to look the person up in between.
    person->setLegacyIdentifier(41);
    PCContactStoreTesting::seedContacts({person});
    launch();
    auto bar = tabs();
    auto viewing = [](KQValue recordID) {
        return UXUserActivity("com.orvane.contacts.viewingcard", {{KQValue(KDCardfileUserActivityPersonRecordIDKey), recordID}});
    };
    EXPECT_TRUE(bar->handleUserActivityContinuation(viewing(KQValue(41))));
    EXPECT_EQ(bar->currentTabViewType(), 3);
    EXPECT_EQ(tab(3)->calls.back(), "card " + person->identifier());
    // Moves away from Contacts so that a wrongly accepted activity below would be seen as a change
    // of tab.
    bar->switchToTab(4);
    // An unknown number, the right number as text, and an empty value: the lookup wants an integer
    // that names an existing contact, and each failure is logged.
    for (const auto& missing : {KQValue(42), KQValue("41"), KQValue()}) {
        EXPECT_FALSE(bar->handleUserActivityContinuation(viewing(missing)));
        EXPECT_EQ(bar->currentTabViewType(), 4);
    }
    EXPECT_EQ(logged("Unable to open a ViewingCard activity"), 3u);

    auto phone = [](KQValue tab) { return UXUserActivity(PHPhoneUserActivityType, {{KQValue(PHLastTabTypeKey), tab}}); };
    EXPECT_TRUE(app_->_continueUserActivity(phone(KQValue(2))));
    EXPECT_EQ(bar->currentTabViewType(), 2);
    // The stored-tab rule differs here: an activity with tab 0 or with a text value is refused
    // outright and does not fall back to the default.
    EXPECT_FALSE(app_->_continueUserActivity(phone(KQValue(0))));
    EXPECT_FALSE(app_->_continueUserActivity(phone(KQValue("5"))));
    EXPECT_EQ(bar->currentTabViewType(), 2);

    // An activity with an interaction: a play-voicemail intent selects Voicemail, any other answers no.
    auto spoken = [&](std::shared_ptr<const KQObject> intent) {
        // The activity also names tab 3, so the checks below show that an interaction takes
        // precedence: a refused intent does not lead to Contacts.
        UXUserActivity activity = phone(KQValue(3));
        activity.interaction = UXInteraction{std::move(intent)};
        return activity;
    };
    EXPECT_FALSE(bar->handleUserActivityContinuation(spoken(PCMutableContact::init())));
    // An interaction without an intent is refused in the same way as one of another class.
    EXPECT_FALSE(bar->handleUserActivityContinuation(spoken(nullptr)));
    EXPECT_EQ(bar->currentTabViewType(), 2);
    EXPECT_TRUE(bar->handleUserActivityContinuation(spoken(UXPlayVoicemailIntent::init())));
    EXPECT_EQ(bar->currentTabViewType(), 5);
    EXPECT_EQ(logged("Activity continuity - Play voicemail activity"), 1u);
}

// The toolkit's tap goes through the tab's own answer first: tapping the shown Contacts tab again pops it to
// its list and selects nothing (no selection notice); a tap from another tab selects it.
TEST_F(PhoneTabBarControllerTests, ATapAsksTheTabFirstAndTheShownContactsTabRefusesAndPops) {
    // The real Contacts tab is needed because its own answer to the tap is what is being tested.
    PhoneTabFactories().contacts = savedContacts_;
    launch();
    ASSERT_EQ(builtTabs(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    auto contacts = kq::as<UXNavigationController>(tabs()->viewControllerForTabViewType(PhoneTabViewTypeContacts));
    ASSERT_TRUE(contacts);
    // Index 2 is the third tab in the bar, type 3. The tap comes from the Keypad, so it is
    // accepted and announced once.
    EXPECT_EQ(posts(PhoneApplicationDidChangeTabBarSelectionNotification, [&] { EXPECT_TRUE(tabs()->_tapTabAtIndex(2)); }),
              1u);
    EXPECT_EQ(tabs()->currentTabViewType(), 3);
    const auto list = contacts->topViewController();
    // Gives the tab a page to pop. Without it the second tap would leave the same top controller
    // whether it popped or not.
    contacts->pushViewControllerAnimated(UXViewController::init(), false);
    EXPECT_EQ(posts(PhoneApplicationDidChangeTabBarSelectionNotification, [&] { EXPECT_FALSE(tabs()->_tapTabAtIndex(2)); }),
              0u);
    runUntilIdle();
    EXPECT_EQ(contacts->topViewController(), list) << "popped to the list";
    EXPECT_EQ(tabs()->currentTabViewType(), 3);
}

// The launch image follows the selected tab's class (the keypad's own, "Default" for the lists), and a list is
// pictured only while it is shown: a page pushed over it stops the snapshot.
TEST_F(PhoneTabBarControllerTests, TheSuspensionImageIsTheSelectedTabsAndOnlyAShownListIsPictured) {
    // The name of the launch image belongs to the tab's class, so the real keypad has to be in
    // place before the bar is built.
    PhoneTabFactories().keypad = savedKeypad_;
    launch();
    ASSERT_EQ(tabs()->currentTabViewType(), 4);
    const KQValue key(UXApplicationSuspendedDefaultImageKey);
    EXPECT_TRUE(tabs()->shouldSnapshot());
    EXPECT_EQ(app_->nameOfDefaultImageToUpdateAtSuspension(), std::optional<std::string>("DefaultNumericOnlyDialer"));
    EXPECT_EQ(app_->_suspendWithSettings({}).get(key).stringValue(), "DefaultNumericOnlyDialer");

    tabs()->switchToTab(1);
    EXPECT_EQ(app_->nameOfDefaultImageToUpdateAtSuspension(), std::optional<std::string>("Default"));
    auto favorites = kq::as<UXNavigationController>(tabs()->selectedViewController());
    favorites->pushViewControllerAnimated(UXViewController::init(), false);
    EXPECT_FALSE(tabs()->shouldSnapshot());
    // With a page over the list there is no image to update, so the name is empty, while the
    // suspend settings still have to say which existing image to show.
    EXPECT_EQ(app_->nameOfDefaultImageToUpdateAtSuspension(), std::nullopt);
    EXPECT_EQ(app_->_suspendWithSettings({}).get(key).stringValue(), "Default") << "the suspension image still names it";
}

// Follows one bar through taps, a trip to the background and the remote form. The steps build on
// each other, so their order matters.
TEST_F(PhoneTabBarControllerTests, SelectingPopsPostsAndKeepsTheActivity) {
    installCallwrightStringTables(root() + "/Applications/Callwright.app");  // the contacts prompt's text
    launch();
    auto bar = tabs();
    // Position 1 is Recents. The reference is kept to inspect its stack after the selection has
    // moved elsewhere.
    auto recents = kq::as<UXNavigationController>(bar->viewControllers()[1]);
    bar->switchToTab(2);
    recents->pushViewControllerAnimated(UXViewController::init(), false);
    runUntilIdle();
    EXPECT_EQ(posts(PhoneApplicationDidChangeTabBarSelectionNotification, [&] { bar->_tapTabAtIndex(1); }), 0u)
        << "the tab already shown";
    // Leaving Recents for Contacts is a real change and is announced once. It also ends the
    // see-through look, so the checks below expect the image, the tint and the hidden shadow to be
    // undone.
    EXPECT_EQ(posts(PhoneApplicationDidChangeTabBarSelectionNotification, [&] { bar->_tapTabAtIndex(2); }), 1u);
    EXPECT_FALSE(bar->isBarTransparent());
    EXPECT_FALSE(bar->tabBar()->backgroundImage()) << "the standard bar again";
    EXPECT_FALSE(bar->tabBar()->barTintColor());
    EXPECT_FALSE(bar->tabBar()->_hidesShadow());
    bar->_tapTabAtIndex(1);
    EXPECT_EQ(recents->viewControllers().size(), 1u) << "popped to the list";
    // The activity is read after the queue is drained, so that it reflects the final selection,
    // Recents, and not the tabs passed on the way.
    runUntilIdle();
    auto activity = UXUserActivityStore::sharedStore().currentActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity, bar->userActivity());
    EXPECT_EQ(activity->activityType, PHPhoneUserActivityType);
    EXPECT_EQ(activity->userInfo.get(KQValue(PHLastTabTypeKey)).integerValue(), 2);

    UXTestDriver::enterBackground();
    EXPECT_EQ(PHPreferencesGetValueInDomain(PHLastTabTypeKey, std::string(WXBundleIdentifierCallwrightApplication)).integerValue(), 2);
    EXPECT_EQ(logged("Wrote out last tab type: 2"), 1u);
    // Overwrites the 2 that was just written. Coming back to tab 5 then proves that the foreground
    // step reads the preference again and does not merely keep the current tab.
    storeLastTab(KQValue(5));
    UXTestDriver::enterForeground();
    EXPECT_EQ(bar->currentTabViewType(), 5) << "resumed to the stored tab";

    // The remote form is for starting a call: Voicemail is dropped, Contacts is selected and its
    // prompt says what to do.
    bar->_willAppearInRemoteViewController();
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4}), builtTabs());
    EXPECT_EQ(bar->currentTabViewType(), 3);
    EXPECT_EQ(tab(3)->navigationItem()->prompt(), "Create New Call");
}

TEST_F(PhoneTabBarControllerTests, TheRealTabsGiveTheActivityItsTitleAndTheContactListItsPrompt) {
    const std::string bundle = root() + "/Applications/Callwright.app";
    installCallwrightStringTables(bundle);
    {
        // The Recents tab's name in another language than the code's own words.
        const std::string path = bundle + "/en.lang/PHRecents.strings";
        std::stringstream table;
        table << std::ifstream(path).rdbuf();
        std::string text = table.str();
        const std::string english = "<string>Recents</string>";
        // Stops here if the entry is missing, since replace() with the position npos would throw.
        ASSERT_NE(text.find(english), std::string::npos);
        text.replace(text.find(english), english.size(), "<string>Anrufliste</string>");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the app reads it.
        std::ofstream(path) << text;
    }
    PhoneTabFactories().recents = savedRecents_;
    PhoneTabFactories().contacts = savedContacts_;
    launch();
    auto bar = tabs();
    bar->switchToTab(PhoneTabViewTypeRecents);
    runUntilIdle();
    auto recents = kq::as<PhoneViewController>(bar->viewControllerForTabViewType(PhoneTabViewTypeRecents));
    ASSERT_TRUE(recents);
    ASSERT_TRUE(bar->userActivity());
    EXPECT_EQ(recents->title(), "Anrufliste");
    EXPECT_EQ(bar->userActivity()->title.format, recents->title()) << "the shown screen's title";

    bar->_willAppearInRemoteViewController();
    auto contacts = kq::as<PHContactsViewController>(bar->viewControllerForTabViewType(PhoneTabViewTypeContacts));
    ASSERT_TRUE(contacts);
    // The prompt must sit on the navigation item of the list itself, because a navigation bar
    // shows the item of the controller on top.
    EXPECT_EQ(contacts->contactListViewController()->navigationItem()->prompt(), "Create New Call")
        << "on the item the bar shows over the list";
}

// Tab 1 stands first in the bar. The activity must come from the launch itself and must not depend
// on a later change of selection.
TEST_F(PhoneTabBarControllerTests, ALaunchOntoTheFirstBuiltTabMakesTheActivity) {
    storeLastTab(KQValue(PhoneTabViewTypeFavorites));
    launch();
    ASSERT_EQ(tabs()->currentTabViewType(), PhoneTabViewTypeFavorites);
    auto activity = tabs()->userActivity();
    ASSERT_TRUE(activity) << "no tab change is needed for the app's activity";
    EXPECT_EQ(UXUserActivityStore::sharedStore().currentActivity(), activity);
    EXPECT_EQ(activity->userInfo.get(KQValue(PHLastTabTypeKey)).integerValue(), PhoneTabViewTypeFavorites);
}

TEST_F(PhoneTabBarControllerTests, TheStatusBarStyleFollowsTheInterfaceStyle) {
    launch();
    EXPECT_EQ(PhoneTabBarController::statusBarStyle(), 0);
    // The style is a static question with no controller passed in, so another application class
    // has to be launched to change the answer. Interface style 2 gives status bar style 1, and the
    // ordinary app gives 0.
    UXApplication::_setPrincipalClass(StyleTwoApplication::kqClass());
    PhoneApplication::_resetProcessState();
    app_ = nullptr;
    auto app = kq::as<StyleTwoApplication>(UXApplication::sharedApplication());
    ASSERT_TRUE(UXTestDriver::launch(app));
    EXPECT_EQ(PhoneTabBarController::statusBarStyle(), 1);
}

TEST_F(PhoneTabBarControllerTests, BadgesReachTheirItemsAndTheApplicationBadge) {
    launch();
    auto bar = tabs();
    // One change takes two steps: the tab reports its badge, then the bar updates the item and
    // announces the new total. One change must give exactly one announcement.
    EXPECT_EQ(posts(PHRootViewControllerApplicationBadgeChangedNotification, [&] { tab(2)->setBadge({true, 3}); }), 1u);
    EXPECT_EQ(bar->itemForTabViewType(2)->badgeValue(), std::optional<std::string>("3"));
    tab(5)->setBadge({false, 2});
    EXPECT_EQ(bar->itemForTabViewType(5)->badgeValue(), std::optional<std::string>("2+"));
    // Recents has an exact 3 and Voicemail an inexact 2, so the total is 5 and inexact, by the
    // rule of PHBadgeAdd().
    EXPECT_EQ(app_->rootViewController()->applicationBadge(), (PHBadge{false, 5}));
    EXPECT_EQ(posts(PHRootViewControllerApplicationBadgeChangedNotification, [&] { tab(4)->setBadge({true, 9}); }), 0u)
        << "the Keypad is never listened to";
    EXPECT_FALSE(bar->itemForTabViewType(4)->badgeValue());
    // Badge texts contain digits in the user's locale, so a change of locale updates them again
    // although no count has changed.
    EXPECT_EQ(posts(PHRootViewControllerApplicationBadgeChangedNotification,
                    [&] { KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationLocaleChangedNotification); }),
              1u);
    size_t deferred = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        PHRootViewControllerApplicationBadgeChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++deferred; });
    // With true the update is put off to the next turn of the queue, so nothing is posted before
    // runUntilIdle().
    bar->_updateAllBadges(true);
    EXPECT_EQ(deferred, 0u);
    runUntilIdle();
    EXPECT_EQ(deferred, 1u) << "on the next turn";
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PhoneTabBarControllerTests, AHiddenVoicemailTabStillCountsInTheApplicationBadge) {
    launch();
    KQDeviceTesting::setAnswer("HasBaseband", KQValue(false));
    // Called directly to rebuild the tabs after the device's answer has changed, without going
    // through a carrier notification.
    tabs()->_updateBottomTabs();
    ASSERT_FALSE(tabs()->viewControllerForTabViewType(PhoneTabViewTypeVoicemail)) << "the Voicemail tab is hidden";
    // The tab object is gone after this statement, but its badge stays with the tab type and is
    // what the voicemailClassBadge factory reads.
    PhoneStandInTab::initWithTabViewType(PhoneTabViewTypeVoicemail)->setBadge({true, 2});
    // Recents is a listened-to tab, so its change makes the total be worked out again: 1 from
    // Recents plus 2 from the hidden Voicemail gives 3, still exact.
    tab(PhoneTabViewTypeRecents)->setBadge({true, 1});
    runUntilIdle();
    EXPECT_EQ(app_->rootViewController()->applicationBadge(), (PHBadge{true, 3}));
}

}  // namespace
