/*
 * Runs the app's performance-test hooks by name through runTestOptions() and reads what they
 * report to the test harness. A hook reports a start at once and its finish, scroll or failure
 * later, so the tests step the clock with advance() or drain the queues between checks. Unlike the
 * other app tests these use the real tab bar. Two derived fixtures put a screen of their own into
 * the tab factories before the launch, to steer the favourites hook and to count finished tab
 * transitions.
 */
#include <cmath>

#include "phone/PhoneTabBarController.h"
#include "phone/PhoneTabStandIns.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "phone/shared/PHApplicationServices.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/ui/UXApplicationTesting.h"
#include "phone/shared/PHTableViewController.h"
#include "platform/core/KQException.h"
#include "platform/core/KQSelector.h"
#include "platform/ui/UXNavigationController.h"

namespace {

class PhoneApplicationTestingTests : public PhoneAppTest {
protected:
    void SetUp() override {
        PhoneAppTest::SetUp();
        // The base SetUp has just installed the fake tab bar; clearing the maker brings back the
        // real PhoneTabBarController, which tabs() casts to. This has to happen before launch(),
        // when the base controller is made.
        PhoneSetBaseViewControllerMaker({});
        KQDeviceTesting::setInternalInstall(true);
        launch();
    }
    std::shared_ptr<PhoneTabBarController> tabs() {
        return kq::as<PhoneTabBarController>(app_->rootViewController()->baseViewController());
    }
    static KQDictionary options(int64_t iterations, int64_t offset = 0) {
        return {{KQValue("iterations"), KQValue(iterations)}, {KQValue("offset"), KQValue(offset)}};
    }
    // The list keeps growing over a test, so checks made after several hooks compare against a
    // size taken earlier.
    static std::vector<std::string> calls() { return UXApplicationTesting::harnessCalls(); }
};

// A screen whose table cannot be had.
class RaisingScreen : public UXViewController {
    KQ_CLASS(RaisingScreen, UXViewController)

public:
    static std::shared_ptr<RaisingScreen> init() { return std::shared_ptr<RaisingScreen>(new RaisingScreen()); }

protected:
    RaisingScreen() = default;
};
// The class has no C++ member for a table. It answers "table" by registered name only, which lets
// the lookup start normally and then fail with an exception.
KQ_REGISTER_CLASS(RaisingScreen)
KQ_REGISTER_METHOD(RaisingScreen, "table", [](RaisingScreen&, const KQArray&) -> KQValue {
    throw KQException(KQRangeException, "no table here");
})

TEST_F(PhoneApplicationTestingTests, TheHooksRunOnlyOnInternalInstalls) {
    // Turned off after the launch was made as an internal install, so the check has to happen on
    // each run and not once at start.
    KQDeviceTesting::setInternalInstall(false);
    EXPECT_FALSE(app_->runTestOptions("SwitchRecents", options(1)));
    // Longer than the half second a scroll test waits, so a late report would have come by now.
    advance(1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(PhoneApplicationTestingTests, ScrollWinsOverSwitchAndScrollsTheListHalfASecondLater) {
    EXPECT_TRUE(app_->runTestOptions("ScrollRecentsSwitch", options(3, 40)));
    // The tab changes at once; it is the scrolling that waits.
    EXPECT_EQ(tabs()->currentTabViewType(), 2);
    advance(0.4);
    EXPECT_TRUE(calls().empty());
    // 0.4 + 0.2 = 0.6 seconds, just past the half second; the look at 0.4 found nothing reported.
    advance(0.2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"started ScrollRecentsSwitch", "scroll ScrollRecentsSwitch iterations=3 delta=40"}));

    // Recents, then Voicemail. Without visual voicemail the tab's first screen calls the mailbox: no list.
    EXPECT_TRUE(app_->runTestOptions("ScrollRecentsScrollVoicemail", options(1)));
    EXPECT_EQ(tabs()->currentTabViewType(), 5);
    advance(0.6);
    // Still the two reports of the first run: a scroll test without a list is logged and never
    // reported as started.
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(logged("[WARN] Could not perform the scroll test, a scroll view does not exist for view controller"), 1u);
}

TEST_F(PhoneApplicationTestingTests, ScrollVoicemailScrollsTheFirstScreenOfTheVoicemailTab) {
    // A performance-test launch has visual voicemail: the inbox list is the tab's first screen.
    app_->_setLaunchedToTest(true);
    // Depends on the launched-to-test flag set above. Without it the tab has no list to scroll, as
    // the test before this one shows.
    EXPECT_TRUE(app_->runTestOptions("ScrollVoicemail", options(2, 30)));
    EXPECT_EQ(tabs()->currentTabViewType(), 5);
    advance(0.6);
    EXPECT_EQ(calls(), (std::vector<std::string>{"started ScrollVoicemail", "scroll ScrollVoicemail iterations=2 delta=30"}));
    EXPECT_EQ(logged("Could not perform the scroll test"), 0u);
}

// What other hooks build on: a made-up recent call and a screen's table.
TEST_F(PhoneApplicationTestingTests, ARecentCallForATestAndAScreensTable) {
    auto call = app_->_createRecentCallWithCallerId("+15550100");
    ASSERT_TRUE(call);
    EXPECT_TRUE(KQUUID::initWithUUIDString(call->uniqueId()));
    // Same caller, new identifier: two made-up calls must not be taken for one.
    EXPECT_NE(app_->_createRecentCallWithCallerId("+15550100")->uniqueId(), call->uniqueId());
    EXPECT_EQ(call->callerId(), "+15550100");
    EXPECT_EQ(call->mediaType(), QYMediaType::Audio);
    EXPECT_EQ(call->ttyType(), 0);
    EXPECT_EQ(call->serviceProvider(), kQYServiceProviderTelephony);
    EXPECT_EQ(call->duration(), 1);
    EXPECT_EQ(call->callStatus(), kQYCallStatusConnectedOutgoing);
    EXPECT_TRUE(call->read());
    // The difference is taken without its sign, so a date up to a second on either side of now
    // passes.
    EXPECT_LE(std::fabs(call->date().timeIntervalSinceDate(KQDate::now())), 1);

    app_->_setLaunchedToTest(true);
    // The flag has to be set before this switch, because the first screen must be the inbox list
    // for the cast to PHTableViewController below.
    tabs()->switchToTab(PhoneTabViewTypeVoicemail);
    runUntilIdle();
    auto voicemail = kq::as<UXNavigationController>(tabs()->viewControllerForTabViewType(PhoneTabViewTypeVoicemail));
    ASSERT_TRUE(voicemail && !voicemail->viewControllers().empty());
    auto inbox = kq::as<PHTableViewController>(voicemail->viewControllers().front());
    ASSERT_TRUE(inbox);
    EXPECT_EQ(app_->_tableFromViewController(inbox), inbox->tableView());
    EXPECT_FALSE(app_->_tableFromViewController(UXViewController::init())) << "a screen without a table";
    // From a worker queue the question goes to the main queue; a screen that raises is a failed test.
    app_->runTestOptions("ScrollNowhere", {});
    // Starts out with a real table, so the empty result below proves that the block ran and
    // overwrote it.
    std::shared_ptr<UXTableView> table = inbox->tableView();
    // The worker waits on the main queue for its answer, so the test must not block here;
    // runUntilIdle() serves both sides.
    KQQueue::global()->async([&] { table = app_->_tableFromViewController(RaisingScreen::init()); });
    runUntilIdle();
    EXPECT_FALSE(table);
    const auto reports = calls();
    // The failure carries the name of the last test started, ScrollNowhere, and the exception's
    // name. It is searched for, as other reports may stand around it.
    EXPECT_NE(std::find(reports.begin(), reports.end(), "failed ScrollNowhere: KQRangeException"), reports.end());
}

TEST_F(PhoneApplicationTestingTests, TheSwitchTestChangesOneTabPerCommit) {
    struct Case {
        const char* name;
        int64_t from, to;
    };
    // `from` is the tab shown right after the hook starts and `to` the one after the first change.
    // The start is Keypad (4), except for the keypad's own test, which starts on Recents (2). A
    // name with both Recents and Favorites goes to Favorites (1).
    for (const auto& c : std::vector<Case>{{"SwitchRecentsFavorites", 4, 1}, {"SwitchRecents", 4, 2}, {"SwitchVoicemail", 4, 5},
                                           {"SwitchKeypad", 2, 4}, {"SwitchContacts", 4, 3}}) {
        auto before = calls().size();
        ASSERT_TRUE(app_->runTestOptions(c.name, options(2)));
        EXPECT_EQ(tabs()->currentTabViewType(), c.from) << c.name;
        // Queued behind the work the hook has just started, so it sees the tab after the first
        // change and before the test is over.
        KQQueue::main()->async([&] { EXPECT_EQ(tabs()->currentTabViewType(), c.to) << c.name; });
        runUntilIdle();
        std::string n = c.name;
        auto all = calls();
        // Two iterations give six lines: one start, two pairs of SwitchTab and one finish. Lines
        // from earlier cases are skipped by `before`.
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
                  (std::vector<std::string>{"started " + n, "started SwitchTab in " + n, "finished SwitchTab in " + n,
                                            "started SwitchTab in " + n, "finished SwitchTab in " + n, "finished " + n}));
    }
    // Two of the names contain Recents, but the one with Favorites does not go through the recents
    // branch, so the line appears once.
    EXPECT_EQ(logged("startSwitchTest - switch to recents"), 1u);
}

TEST_F(PhoneApplicationTestingTests, ZeroIterationsFinishAtTheNextCommitAndAnUnknownWordWarns) {
    EXPECT_TRUE(app_->runTestOptions("SwitchKeypad", {}));
    // No options means zero iterations, yet the finish still waits for the queues to run and is
    // not reported within the call.
    EXPECT_EQ(calls(), std::vector<std::string>{"started SwitchKeypad"});
    runUntilIdle();
    EXPECT_EQ(calls(), (std::vector<std::string>{"started SwitchKeypad", "finished SwitchKeypad"}));
    // An unknown word still returns true, as the hook was recognised by "Switch". It leaves a
    // warning and no report, so the count stays at 2.
    EXPECT_TRUE(app_->runTestOptions("SwitchNowhere", options(3)));
    EXPECT_EQ(logged("[WARN] Could not find a valid view type for test name \"SwitchNowhere\""), 1u);
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(PhoneApplicationTestingTests, ColdAndWarmSwitchTestsFinishOneTurnAfterTheyStart) {
    auto voicemail = tabs()->viewControllerForTabViewType(5);
    // The screen itself answers the cold name but not the plain switch, which is left to the
    // application's hook.
    EXPECT_FALSE(UXViewControllerTesting::runTestOptions(*voicemail, "SwitchVoicemail", {}));
    EXPECT_TRUE(UXViewControllerTesting::runTestOptions(*voicemail, "ColdSwitchVoicemail", {}));
    EXPECT_EQ(tabs()->currentTabViewType(), 5);
    // The finish hangs on this announcement: nothing was reported before it, and one turn later
    // the test is over.
    UXViewControllerTesting::willStartTest("ColdSwitchVoicemail");
    EXPECT_EQ(calls(), std::vector<std::string>{"started ColdSwitchVoicemail"});
    runUntilIdle();
    EXPECT_EQ(calls(), (std::vector<std::string>{"started ColdSwitchVoicemail", "finished ColdSwitchVoicemail"}));
    // A name the screen was not asked to run brings no further finish.
    UXViewControllerTesting::willStartTest("Other");
    runUntilIdle();
    EXPECT_EQ(calls().size(), 2u);
}

// A Favorites list that answers the favourites controller's first entry, or none.
class FakeFavorites : public PhoneStandInTab, public PhoneFavoritesScreen {
    KQ_CLASS(FakeFavorites, PhoneStandInTab)

public:
    static std::shared_ptr<FakeFavorites> init() {
        auto tab = std::shared_ptr<FakeFavorites>(new FakeFavorites());
        tab->setUp(PhoneTabViewTypeFavorites);
        return tab;
    }
    std::shared_ptr<PCFavoritesEntry> firstFavoritesEntry() const override {
        // Null here imitates a list that shows nothing, which the hook reports as NoFavorites even
        // though the entry was added.
        if (!lists) return nullptr;
        auto entries = favorites()->favoritesEntries();
        // With `wrong` set, an entry with an empty property takes the place of the real one, but
        // only while there are entries. An empty list gives null either way.
        return entries.empty() ? nullptr : (wrong ? PCFavoritesEntry::initWithNameProperty("x", {}, "", "") : entries.front());
    }
    static KJFavoritesControllerRef favorites() { return XNApplicationServices::sharedInstance()->favoritesController(); }
    // Static, so that a test can steer the screen without holding the instance the factory made.
    static inline bool lists = true, wrong = false;

protected:
    FakeFavorites() = default;
};
KQ_REGISTER_CLASS(FakeFavorites)

class PhoneFavoritesTestHookTests : public PhoneApplicationTestingTests {
protected:
    void SetUp() override {
        saved_ = PhoneTabFactories().favorites;
        // The factory and the authorization must be in place before the base SetUp, because that
        // launches the app and with it the tabs.
        PhoneTabFactories().favorites = [] { return FakeFavorites::init(); };
        PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus::Authorized);
        PhoneApplicationTestingTests::SetUp();
        runUntilIdle();
    }
    void TearDown() override {
        // The factories outlive the fixture, so the saved one goes back before the base class
        // tears down.
        PhoneTabFactories().favorites = saved_;
        PhoneApplicationTestingTests::TearDown();
    }
    // Looks in the controller's own entries and not at the fake screen, so `lists` and `wrong`
    // cannot distort the answer.
    bool testEntryListed() {
        for (const auto& e : FakeFavorites::favorites()->favoritesEntries())
            if (e->contactProperty().value == PhoneApplication::kTestFavoriteNumber) return true;
        return false;
    }
    std::function<std::shared_ptr<UXViewController>()> saved_;
};

TEST_F(PhoneFavoritesTestHookTests, TheFavouriteIsCheckedOnTheListAndRemovedAgain) {
    struct Case {
        bool lists, wrong;
        const char* report;
    } cases[] = {{true, false, "finished TestAddUnknownFavorite"},
                 {false, false, "failed TestAddUnknownFavorite: NoFavorites"},
                 {true, true, "failed TestAddUnknownFavorite: IncorrectFavoriteEntry"}};
    ASSERT_TRUE(FakeFavorites::favorites());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // Both flags are set in every pass, so no case inherits a setting from the one before.
        FakeFavorites::lists = c.lists;
        FakeFavorites::wrong = c.wrong;
        size_t before = calls().size();
        EXPECT_TRUE(app_->runTestOptions("TestAddUnknownFavorite", {}));
        runUntilIdle();
        EXPECT_EQ(tabs()->currentTabViewType(), 1);
        auto reports = calls();
        // An ASSERT, because the next lines index the two new reports.
        ASSERT_EQ(reports.size(), before + 2);
        EXPECT_EQ(reports[before], "started TestAddUnknownFavorite");
        EXPECT_EQ(reports[before + 1], c.report);
        EXPECT_FALSE(testEntryListed()) << "removed on pass and on failure";
    }
}

TEST_F(PhoneFavoritesTestHookTests, NoAnnouncementWithinThirtySecondsIsATimeOut) {
    // A full list refuses the entry, so nothing is announced.
    for (size_t i = 0; i < KJFavoritesMaximumEntryCount; ++i) {
        // Contact, identifier and number all carry the index, so no two entries can pass for
        // duplicates and the list really fills up.
        PCContactProperty property{"c" + std::to_string(i), PCContactPhoneNumbersKey, "id" + std::to_string(i), "+1555" + std::to_string(i), std::nullopt};
        FakeFavorites::favorites()->addEntry(PCFavoritesEntry::initWithNameProperty("", property, PCActionTypeAudioCall, "b"));
    }
    // Lets the announcements for these additions go out first; one arriving after the hook starts
    // could be mistaken for its own.
    runUntilIdle();
    size_t before = calls().size();
    EXPECT_TRUE(app_->runTestOptions("TestAddUnknownFavorite", {}));
    // At 29 seconds only the start has been reported. Two more make 31, past the limit of thirty,
    // and the failure follows.
    advance(29);
    EXPECT_EQ(calls().size(), before + 1);
    advance(2);
    ASSERT_EQ(calls().size(), before + 2);
    EXPECT_EQ(calls()[before + 1], "failed TestAddUnknownFavorite: TimeoutOccured");
}

// A Keypad screen that counts the tab bar's "transitionCompleted".
class CountingKeypad : public PhoneStandInTab {
    KQ_CLASS(CountingKeypad, PhoneStandInTab)

public:
    static std::shared_ptr<CountingKeypad> init() {
        auto tab = std::shared_ptr<CountingKeypad>(new CountingKeypad());
        tab->setUp(PhoneTabViewTypeKeypad);
        return tab;
    }
    // Raised through the registered method below, not by a C++ call, which is how the tab bar can
    // reach screens of different classes.
    int told = 0;

protected:
    CountingKeypad() = default;
};
KQ_REGISTER_CLASS(CountingKeypad)
KQ_REGISTER_METHOD(CountingKeypad, "transitionCompleted", [](CountingKeypad& self, const KQArray&) { ++self.told; })

class PhoneTabTransitionTests : public PhoneApplicationTestingTests {
protected:
    void SetUp() override {
        saved_ = PhoneTabFactories().keypad;
        // Swapped before the base SetUp launches the app, so the Keypad tab is a CountingKeypad
        // from the start.
        PhoneTabFactories().keypad = [] { return CountingKeypad::init(); };
        PhoneApplicationTestingTests::SetUp();
    }
    void TearDown() override {
        PhoneTabFactories().keypad = saved_;
        PhoneApplicationTestingTests::TearDown();
    }
    std::function<std::shared_ptr<UXViewController>()> saved_;
};

// After a tab transition the tab bar tells the screen it selected; every screen answers it, most by doing nothing.
TEST_F(PhoneTabTransitionTests, ATabTransitionEndsWithTransitionCompletedForTheSelectedScreen) {
    auto keypad = kq::as<CountingKeypad>(tabs()->viewControllerForTabViewType(PhoneTabViewTypeKeypad));
    ASSERT_TRUE(keypad);
    // Leaves Keypad first, so that the switch back is a real transition.
    tabs()->switchToTab(PhoneTabViewTypeRecents);
    // The launch may already have told the screen, so the test counts from here.
    const int before = keypad->told;
    tabs()->switchToTab(PhoneTabViewTypeKeypad);
    EXPECT_EQ(keypad->told, before + 1);
    tabs()->switchToTab(PhoneTabViewTypeRecents);
    // The screen being left is not told: going to Recents adds nothing to the Keypad's count.
    EXPECT_EQ(keypad->told, before + 1);
    EXPECT_TRUE(KQSelectors::respondsToSelector(tabs()->selectedViewController().get(), "transitionCompleted"));
}

}  // namespace
