/*
 * Exercises the voicemail tab's navigation controller: which root screen it shows, its badge,
 * mailbox warnings, message links, playback callbacks and the release of its sub-lists. The
 * fixture supplies a scripted server and a tab; tests change the server or seed messages, run the
 * queue so the changes arrive, then look at the tab's stack. Badge state belongs to the class
 * rather than to one tab, so it is reset between cases. Accessors whose names start with held
 * report what the tab has without creating it, while the plain ones make a screen or player on
 * demand.
 */
#include "phone/Voicemail/tests/VoicemailTabNavigationFixture.h"

#include "phone/PHBadge.h"
#include "phone/Voicemail/PHVoicemailPlayerController.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"

namespace {

using Tab = PHVoicemailNavigationController;

// Each call makes a new UUID, so two accounts with the same flags are still different accounts.
// Without a handle the account has no number at all.
VMAccountRef account(bool handle, bool provisioned) {
    return VMAccount::initWithUUID(KQUUID::UUID(), handle ? std::optional<std::string>("+16505550100") : std::nullopt,
                                   provisioned, "Line");
}

// The set-up screen needs at least one account, and every account must have a handle and be
// unprovisioned. So {true, false} twice gives set-up, but swapping one for {true, true} or {false,
// false} gives the inbox, as does an empty list. The two fakes override this choice.
TEST_F(VoicemailTabNavigationTest, TheRootScreenFollowsServiceAccountsAndFakes) {
    struct Case {
        const char* name;
        bool subscribed;
        std::vector<std::pair<bool, bool>> accounts;  // handle, provisioned
        bool fakeCall, fakeSetup;
        const char* root;
    };
    const Case cases[] = {
        {"no visual voicemail", false, {}, false, false, "VMCallVoicemailViewController"},
        {"forced call screen", true, {}, true, false, "VMCallVoicemailViewController"},
        {"no accounts", true, {}, false, false, "PHVoicemailInboxListViewController"},
        {"every account to set up", true, {{true, false}, {true, false}}, false, false, "VMAccountProvisioningViewController"},
        {"one of two to set up", true, {{true, false}, {true, true}}, false, false, "PHVoicemailInboxListViewController"},
        {"one without a handle", true, {{true, false}, {false, false}}, false, false, "PHVoicemailInboxListViewController"},
        {"forced set-up", true, {{true, true}}, false, true, "VMAccountProvisioningViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->setSubscribed(c.subscribed);
        std::vector<VMAccountRef> accounts;
        for (auto [handle, provisioned] : c.accounts) accounts.push_back(account(handle, provisioned));
        server->setAccounts(accounts);
        // A fake that is off is written as an empty value rather than skipped, so a true from an
        // earlier row does not carry over.
        PHPreferencesSetValueInDomain("FakeCallVoicemail", c.fakeCall ? KQValue(true) : KQValue(), std::nullopt);
        PHPreferencesSetValueInDomain("FakeVoicemailSetup", c.fakeSetup ? KQValue(true) : KQValue(), std::nullopt);
        // The service and account changes are delivered before the tab is made, so its first load
        // already sees them.
        runUntilIdle();
        makeTab();
        EXPECT_EQ(rootClass(), c.root) << "the first load forces the choice";
        EXPECT_EQ(tab->viewControllers().size(), 1u);
    }
}

TEST_F(VoicemailTabNavigationTest, AnUnchangedStateInstallsNothingAndAFinishedSetUpGoesOnOnlyForItsOwnScreen) {
    server->setSubscribed(true);
    server->setAccounts({account(true, false)});
    runUntilIdle();
    makeTab();
    auto setUp = tab->accountProvisioningViewController();
    ASSERT_EQ(tab->viewControllers().front(), setUp);

    // Made with the tab's own manager, so it differs from the shown screen in identity alone.
    auto stranger = VMAccountProvisioningViewController::initWithManager(tab->voicemailManager());
    tab->accountsViewControllerDidFinish(*stranger);
    EXPECT_EQ(tab->accountProvisioningViewController(), setUp) << "another set-up screen changes nothing";

    server->setAccounts({account(true, true)});
    runUntilIdle();
    EXPECT_EQ(rootClass(), "PHVoicemailInboxListViewController") << "the accounts change re-chose the root";
    auto inbox = tab->inboxViewController();
    // A second screen on the stack makes a needless reinstall visible: setting the root again
    // would bring the count back to 1.
    tab->pushViewControllerAnimated(tab->trashViewController(), false);
    tab->_updateUIState();
    EXPECT_EQ(tab->viewControllers().size(), 2u) << "nothing changed: nothing installed";

    server->setAccounts({account(true, false)});
    runUntilIdle();
    ASSERT_EQ(rootClass(), "VMAccountProvisioningViewController");
    auto shown = tab->accountProvisioningViewController();
    // The account is still unprovisioned when the screen reports that it is done, so the tab
    // chooses set-up again, but with a new screen.
    tab->accountsViewControllerDidFinish(*shown);
    EXPECT_NE(tab->accountProvisioningViewController(), shown) << "the finished screen is let go and a fresh one shown";
    EXPECT_EQ(rootClass(), "VMAccountProvisioningViewController");
}

// A badge is a pair of exactness and count. While subscribed it counts stored messages, and it is
// inexact only when offline with messages waiting. Otherwise the carrier's indicator decides: a
// count of 4 is exact, an indicator with count 0 is inexact, and an unavailable indicator gives
// zero even though it carries a 7.
TEST_F(VoicemailTabNavigationTest, TheBadgeCountsUnreadInboxMessagesOrTellsTheCarrierIndicator) {
    struct Case {
        const char* name;
        bool subscribed, online, waiting;
        std::optional<std::pair<bool, int32_t>> indicator;
        PHBadge badge;
    };
    const Case cases[] = {
        {"online: exact", true, true, false, std::nullopt, {true, 2}},
        {"offline, messages waiting: a lower bound", true, false, true, std::nullopt, {false, 2}},
        {"offline, nothing waiting: exact", true, false, false, std::nullopt, {true, 2}},
        {"carrier count", false, false, false, std::pair{true, 4}, {true, 4}},
        {"carrier without a count", false, false, false, std::pair{true, 0}, {false, 0}},
        {"no indicator", false, false, false, std::pair{false, 7}, PHBadgeZero},
    };
    // Of these six messages only the first two count. The third is trashed, the fourth read, the
    // sixth deleted, and the fifth is kept out by its extra argument.
    seed(1);
    seed(2);
    seed(3, kVMFlagTrashed);
    seed(4, kVMFlagRead);
    seed(5, 0, true);
    seed(6, kVMFlagDeleted);
    runUntilIdle();
    makeTab(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tab::_resetBadgeCacheForTesting();
        server->setMessageWaiting(c.waiting);
        // Going to the opposite value first makes the second call a real change, whatever the
        // previous row left.
        server->setOnline(!c.online);
        server->setOnline(c.online);
        server->setSubscribed(c.subscribed);
        auto [available, count] = c.indicator.value_or(std::pair{false, 0});
        WXTelephonyTesting::setVoicemailIndicator(available, count);
        runUntilIdle();
        // The changes above may already have filled the cache while the queue ran. Emptying it
        // again makes the next question a first one.
        Tab::_resetBadgeCacheForTesting();
        size_t announced = 0;
        auto token = KQNotificationCenter::defaultCenter().addObserverForName(
            PHBadgeChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++announced; });
        // The getter does not wait: it answers zero at once and the real value arrives when the
        // queue runs.
        EXPECT_EQ(Tab::classBadge(), PHBadgeZero) << "the first answer, before any fetch";
        EXPECT_EQ(Tab::classBadge(), PHBadgeZero) << "asked again before the fetch returns";
        runUntilIdle();
        EXPECT_EQ(Tab::classBadge(), c.badge);
        // A fetch that finds zero leaves the record as it was, so that row expects no
        // announcement.
        EXPECT_EQ(announced, c.badge == PHBadgeZero ? 0u : 1u) << "announced only when the record changed";

        announced = 0;
        // Resuming makes the cached badge stale. An exact 2 can still be shown while the new fetch
        // runs, but an inexact 2 reads as zero until then.
        tab->_handleApplicationResumeNotification({});
        EXPECT_EQ(Tab::classBadge(), c.badge.exact ? c.badge : PHBadgeZero) << "a stale lower bound reads as zero";
        runUntilIdle();
        EXPECT_EQ(Tab::classBadge(), c.badge);
        // For the exact 2 the fetch finds the same value, leaving one announcement. For the
        // inexact 2 the badge goes to zero and back to 2, which makes two.
        EXPECT_EQ(announced, c.badge.exact ? 1u : 2u) << "the invalidation, then the fetch only when it differs";
        // The block refers to a counter that lives for one pass of the loop, so the observer must
        // be gone before the pass ends.
        KQNotificationCenter::defaultCenter().removeObserver(token);
    }
}

TEST_F(VoicemailTabNavigationTest, MailboxWarningsOncePerHigherLevelFromNinetyPerCent) {
    server->setSubscribed(true);
    runUntilIdle();
    makeTab();
    // The tab is put in a visible window so that it can present the alert.
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(tab);
    window->makeKeyAndVisible();
    runUntilIdle();
    auto stored = [] {
        return PHPreferencesGetValueInDomain(VMVoicemailLastWarnedUsageKey, std::string("com.orvane.callwright"));
    };
    // Each step: the usage reported, whether a warning shows, then OK is tapped.
    struct Step {
        uint64_t usage;
        bool warns;
        // No value means that no warned level is stored after the step.
        std::optional<int64_t> storedAfter;
    };
    // A warning needs at least 90 and more than the stored level. 92 warns and is stored, a second
    // 92 is silent, 95 warns again. Falling to 91 clears the stored 95 without warning, so the
    // next 91 warns afresh. 80 clears the level again and 90, the lowest level that warns, shows
    // one more.
    const Step steps[] = {
        {92, true, 92}, {92, false, 92}, {95, true, 95}, {91, false, std::nullopt}, {91, true, 91},
        {80, false, std::nullopt}, {90, true, 90},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.usage);
        server->setStorageUsage(step.usage);
        runUntilIdle();
        auto alert = kq::as<UXAlertController>(tab->presentedViewController());
        ASSERT_EQ(alert != nullptr, step.warns);
        if (alert) {
            EXPECT_EQ(alert->title(), "Warning");
            ASSERT_EQ(alert->actions().size(), 1u);
            EXPECT_EQ(alert->actions()[0]->title(), "OK");
            // Run while the alert is still up: the check has to put itself off rather than present
            // a second alert.
            tab->_checkMailboxUsage();
            EXPECT_TRUE(log().contains("deferring mailbox usage check")) << "one alert at a time";
            EXPECT_TRUE(alert->_tapActionTitled("OK"));
            runUntilIdle();
            // Once OK has been handled the tab must hold no alert, or the next step's check would
            // be deferred as well.
            EXPECT_EQ(tab->mailboxStorageAlertController(), nullptr);
        }
        auto value = stored();
        // A cleared preference is not a number and is turned into no value here, to match
        // storedAfter.
        EXPECT_EQ(value.isNumber() ? std::optional<int64_t>(value.integerValue()) : std::nullopt, step.storedAfter);
    }
}

// Only plain decimal digits are taken, from 1 up to the largest signed 64-bit value. One above
// that is refused rather than wrapped, and so is 99999999999999999999, which exceeds even 64
// unsigned bits.
TEST_F(VoicemailTabNavigationTest, MessageLinksAreReadStrictly) {
    struct Case {
        const char* url;
        std::optional<int64_t> number;
    };
    const Case cases[] = {
        {"vmshow:7", 7},
        {"vmshow:9223372036854775807", 9223372036854775807},
        {"vmshow:9223372036854775808", std::nullopt},
        {"vmshow:99999999999999999999", std::nullopt},
        {"vmshow:0", std::nullopt},
        {"vmshow:-1", std::nullopt},
        {"vmshow:+7", std::nullopt},
        {"vmshow:7a", std::nullopt},
        {"vmshow:", std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = KQURL::URLWithString(c.url);
        // Every string must pass as a URL first, so that a refusal below comes from reading the
        // number and not from URL parsing.
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(Tab::messageNumberForURL(*url), c.number) << c.url;
    }
}

TEST_F(VoicemailTabNavigationTest, ALinkToATrashedMessageShowsTheTrashOverTheInboxAndPlaysIt) {
    seed(7, kVMFlagTrashed);
    runUntilIdle();
    makeTab();
    auto link = *KQURL::URLWithString("vmshow:7");
    // Without visual voicemail there are no lists to open, so the link leaves the root screen as
    // it is.
    tab->handleURL(link);
    EXPECT_EQ(rootClass(), "VMCallVoicemailViewController") << "nothing while not subscribed";

    server->setSubscribed(true);
    runUntilIdle();
    routes({"Speaker", "Receiver"});
    tab->handleURL(link);
    ASSERT_EQ(tab->viewControllers().size(), 2u);
    EXPECT_EQ(tab->viewControllers()[0], tab->inboxViewController());
    auto trash = tab->trashViewController();
    EXPECT_EQ(tab->viewControllers()[1], trash);
    // A link can arrive before the list is on screen. The request waits in the list's queue, and
    // showing the list starts playback, which is why the player is looked for only after show.
    EXPECT_EQ(trash->messagePlaybackQueue().size(), 1u) << "off screen: queued";
    show(trash);
    ASSERT_TRUE(tab->heldPlayerController());
    EXPECT_EQ(tab->heldPlayerController()->URL(), tab->selectedMessage()->dataURL());
    EXPECT_EQ(tab->selectedMessage()->identifier(), 7u);

    // Message 8 was never seeded. The trash from the previous link is taken off the stack rather
    // than left there.
    tab->handleURL(*KQURL::URLWithString("vmshow:8"));
    EXPECT_EQ(tab->viewControllers().size(), 1u) << "no such message: the inbox alone";
}

TEST_F(VoicemailTabNavigationTest, ThePlayerMovesTheOpenRowMarksItReadOnceAndHoldsTheIdleTimer) {
    server->setSubscribed(true);
    seed(1);
    seed(2, kVMFlagRead);
    runUntilIdle();
    makeTab();
    routes({"Speaker", "Receiver"});
    auto inbox = tab->inboxViewController();
    show(inbox);
    ASSERT_EQ(inbox->voicemails().size(), 2u);
    // Opening the row selects its message and gives the tab the cell that the player's reports
    // will update.
    inbox->tableViewExpandRowAtIndexPathAnimated(*inbox->tableView(), {0, 0}, false);
    runUntilIdle();
    auto* cell = tab->selectedMessageTableViewCell();
    ASSERT_NE(cell, nullptr);
    auto& player = *tab->playerController();

    tab->playerControllerDidChangeToCurrentTime(player, 3);
    EXPECT_EQ(cell->playerControlsView()->elapsedTime(), 3);
    tab->playerControllerDidChangeToCurrentTime(player, 12);
    // Two reports are made before the queue runs, yet they may lead to only one request to mark
    // the message read.
    tab->playerControllerDidChangeToCurrentTime(player, 13);
    runUntilIdle();
    EXPECT_EQ(cell->unreadIndicatorImageView()->alpha(), 0);
    size_t marks = 0;
    // Adds the bool, so this counts the matching journal lines. Message 2 is already read and
    // needs no such request.
    for (const auto& line : server->journal()) marks += line.starts_with("flag 1 1 1");
    EXPECT_EQ(marks, 1u) << "marked read once (the next report sees a read message)";
    // A row whose dot shows again while its copy is unread loses it at the next report, with no new request.
    ASSERT_TRUE(tab->selectedMessage());
    ASSERT_FALSE(tab->selectedMessage()->isRead()) << "the open row keeps its copy";
    cell->unreadIndicatorImageView()->setAlpha(1);
    tab->playerControllerDidChangeToCurrentTime(player, 14);
    EXPECT_EQ(cell->unreadIndicatorImageView()->alpha(), 0);
    runUntilIdle();
    // The journal is counted again from its start, so a total that is still 1 means that no new
    // request was made.
    marks = 0;
    for (const auto& line : server->journal()) marks += line.starts_with("flag 1 1 1");
    EXPECT_EQ(marks, 1u);

    struct Step {
        int64_t status;
        bool idleDisabled;
        int64_t controls;
    };
    app->setIdleTimerDisabled(false);
    // Status 1 leaves the idle timer as it was: still disabled after 2, still enabled after 0. The
    // order of the steps is therefore part of the test. Status 2 disables the timer and 0 enables
    // it, while the row's controls show 1 for both 2 and 1, and 2 for 0.
    for (const Step& step : {Step{2, true, 1}, Step{1, true, 1}, Step{0, false, 2}, Step{1, false, 1}}) {
        tab->playerControllerDidChangeToTimeControlStatus(player, step.status);
        EXPECT_EQ(app->isIdleTimerDisabled(), step.idleDisabled) << step.status;
        EXPECT_EQ(cell->playerControlsView()->state(), step.controls) << step.status;
    }

    tab->playerControllerDidReset(player);
    // The held accessor must be checked first, because playerController on the next line creates a
    // player when there is none.
    EXPECT_EQ(tab->heldPlayerController(), nullptr);
    EXPECT_NE(tab->playerController(), nullptr) << "the next use makes a new one";
}

TEST_F(VoicemailTabNavigationTest, DeactivationPausesTheSharedPlayerAndPoppingReleasesEmptySubLists) {
    server->setSubscribed(true);
    seed(1, kVMFlagTrashed);
    runUntilIdle();
    makeTab();
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationDeactivatedNotification);
    EXPECT_FALSE(tab->isActive());
    EXPECT_FALSE(PHVoicemailPlayerController::sharedPlayerController()->isPlaying());
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationActivatedNotification);
    EXPECT_TRUE(tab->isActive());

    // These local references keep both lists alive, so the checks at the end concern what the tab
    // itself still holds and not whether the lists exist.
    auto trash = tab->trashViewController();
    auto blocked = tab->blockedViewController();
    show(trash);
    show(blocked);
    tab->pushViewControllerAnimated(trash, false);
    // Popping to the root is what makes the tab look at its sub-lists. Message 1 keeps the trash,
    // while the blocked list has no message and is dropped even though it had been shown.
    tab->popToRootViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(tab->heldTrashViewController(), trash) << "the trash has a message: kept";
    EXPECT_EQ(tab->heldBlockedViewController(), nullptr) << "the empty blocked list is let go";
}

}  // namespace

namespace {

TEST_F(VoicemailTabNavigationTest, TheSmallScreensAndTheFlowBases) {
    makeTab();
    auto call = tab->callVoicemailViewController();
    call->loadViewIfNeeded();
    EXPECT_EQ(call->navigationItem()->title(), "Voicemail");
    EXPECT_TRUE(call->isContentUnavailable());
    EXPECT_EQ(call->contentUnavailableView()->buttonTitle(), "Call Voicemail");
    // The list of opened URLs may already have entries, so the check below is on the increase.
    size_t before = UXApplicationTesting::openedURLs().size();
    EXPECT_TRUE(call->contentUnavailableView()->_tapButton());
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), before + 1) << "the button dials voicemail";

    // Here the screen's view is itself the unavailable view. The plain controller further down
    // instead adds one as a subview of its own view.
    auto outOfOrder = kq::as<UXContentUnavailableView>(tab->noContentViewController()->view());
    ASSERT_TRUE(outOfOrder);
    EXPECT_EQ(outOfOrder->title(), "Voicemail Unavailable");
    EXPECT_EQ(outOfOrder->message(), "Visual voicemail cannot be reached right now.");

    // A flow controller needs a manager, so the two initializers without one give null. The
    // initializer that takes one starts with an empty stack and leaves its screens to be added.
    EXPECT_EQ(VMNavigationController::init(), nullptr);
    EXPECT_EQ(VMNavigationController::initWithCoder(), nullptr);
    EXPECT_TRUE(log().contains("-[VMNavigationController init]: unrecognized selector"));
    auto manager = tab->voicemailManager();
    EXPECT_EQ(VMNavigationController::initWithManager(manager)->manager(), manager);
    EXPECT_TRUE(VMNavigationController::initWithManager(manager)->viewControllers().empty());

    EXPECT_EQ(VMContentUnavailableViewController::initWithLayoutNameBundle(std::nullopt, nullptr), nullptr);
    auto empty = VMContentUnavailableViewController::init();
    EXPECT_EQ(empty->contentUnavailableStyle(), 1u);
    EXPECT_EQ(empty->contentUnavailableTitle(), "");
    // Set before the view is loaded, so the title has to be kept and passed on when the
    // unavailable view is made.
    empty->setContentUnavailableTitle("Nothing here");
    empty->loadViewIfNeeded();
    const auto& unavailable = empty->contentUnavailableView();
    EXPECT_EQ(unavailable->superview(), empty->view());
    EXPECT_EQ(unavailable->title(), "Nothing here");
    EXPECT_FALSE(unavailable->includesBackdrop());
    // The view must not turn its frame into constraints, as those would conflict with constraints
    // set to place it.
    EXPECT_FALSE(unavailable->translatesAutoresizingMaskIntoConstraints());
}

TEST_F(VoicemailTabNavigationTest, TheCarrierIndicatorInvalidatesTheBadge) {
    makeTab(false);
    size_t announced = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        PHBadgeChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++announced; });
    // Only the notification is posted and the indicator itself is not touched, so the single
    // announcement comes from the invalidation and not from a different count.
    WXTelephonyCenterPostNotification(WXTelephonyCenterVoicemailIndicatorChangedNotification);
    runUntilIdle();
    KQNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(announced, 1u);
}

}  // namespace
