// The sharing tab root: the first page, the page decision, the phone and
// watch queries with the parity assumption, the activation refetch, the
// defaults it keeps, the set-up page's links, sharing links and teardown.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendInboxTableViewController.h"
#include "fitness/sharing/QYKinloopNavigationController.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/media/XNMediaTesting.h"
#include "platform/ui/UXApplication.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"

namespace {

constexpr double kDay = 86400;

// Builds the watch's answer in the shape the root reads: an array under the accounts key holding
// one primary account. Only the authenticated flag varies. The user name matters too, since a
// later test checks that it stays out of the public log text.
KQDictionary watchAccounts(bool primaryAuthenticated) {
    KQDictionary account{{KQValue(kJUSAccountUsernameKey), KQValue("ann@example.com")},
                         {KQValue(kJUSAccountIsAuthenticatedKey), KQValue(primaryAuthenticated)},
                         {KQValue(kJUSAccountIsPrimaryNimbrelAccountKey), KQValue(true)}};
    return KQDictionary{{KQValue(kJUSAccountsKey), KQValue(KQArray{KQValue(account)})}};
}

// The root reads its cached flags while it is being built, so tests call cache and answer before
// makeRoot and then run the queues to let the queries finish.
class KinloopRootTest : public SharingTestEnvironment {
protected:
    void SetUp() override {
        SharingTestEnvironment::SetUp();
        // Version 5 is the one the tests use for a watch that needs no upgrade. Tests of the
        // upgrade page pair version 4 over it.
        pairWatchOfVersion(5);
        KSTesting::setMe(*manager, me);
        KSTesting::setFriends(*manager, {ann});
    }
    // The flags live in two places. The phone and watch flags go to the standard defaults, the
    // set-up flag to the suite named by kKSDomain, and mixing them up would leave the root reading
    // old values.
    static void cache(bool phone, bool watch, bool setUp) {
        auto defaults = KQUserDefaults::standardUserDefaults();
        defaults->setObjectForKey(KQValue(phone), kQYKinloopPhoneHasCirrockAccountDefaultsKey);
        defaults->setObjectForKey(KQValue(watch), kQYKinloopWatchHasCirrockAccountDefaultsKey);
        KQUserDefaults::initWithSuiteName(kKSDomain)->setObjectForKey(KQValue(setUp), kKSKinloopIsSetupUserDefaultsKey);
    }
    // Queries answer as scripted: the phone's account, the watch's accounts.
    void answer(bool phone, std::optional<bool> watch = true) {
        KSTesting::scriptAnswer("cirrockAccountStatusWithCompletion:", {.value = phone});
        // There are three possible answers: an authenticated account, an account that is not
        // authenticated, and with nullopt no account information at all.
        XNMediaTesting::setAccountsInfo(watch ? std::optional<KQDictionary>(watchAccounts(*watch)) : std::nullopt);
    }
    std::shared_ptr<QYKinloopNavigationController> makeRoot() {
        return QYKinloopNavigationController::
            initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
                services);
    }
    static std::optional<QYFriendsSetupPhase> shownPhase(const QYKinloopNavigationController& root) {
        // Visibility is asked first because the set-up controller is null once the page has been
        // removed. Nothing returned means that the set-up page is not showing.
        if (!root._isSetupViewControllerVisible()) return std::nullopt;
        return root.friendsSetupViewController()->phase();
    }
    static std::vector<std::string> openedURLs() {
        std::vector<std::string> urls;
        // Other kinds of application request are left out, so the list holds opened links in the
        // order they were asked for.
        for (const auto& r : KQApplicationTesting::requests())
            if (r.kind == KQApplicationRequestKind::OpenURL) urls.push_back(r.url);
        return urls;
    }
    void seedToday() {
        const KQDate now = KQDate::now();
        // The section runs from a minute ago to a day ahead, so it contains the present moment for
        // the whole test. It has rows for both the user and Ann, which the links need in order to
        // find their targets.
        KSTesting::setDaySections(*manager, {KSTesting::makeSection({.startDate = KQDate(now.timeIntervalSinceReferenceDate() - 60),
                                                                     .endDate = KQDate(now.timeIntervalSinceReferenceDate() + kDay),
                                                                     .rows = {{me, nullptr}, {ann, nullptr}}})});
        KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = true, .hasInitializedFriendData = true});
    }

    // The tests compare these records by pointer, so the same objects must be handed to the
    // manager and to the day section.
    KSFriendRef me = KSFriend::friendWithValues({.isMe = true, .displayName = "Me"});
    KSFriendRef ann = KSFriend::friendWithValues({.displayName = "Ann"});
};

TEST_F(KinloopRootTest, TheFirstPageFollowsTheWatchTheSetUpFlagAndTheCachedAccounts) {
    // One row holds the paired watch version, the stored flags and the page that must come first.
    // No phase stands for the friend list.
    struct Case {
        int64_t watchVersion;
        bool friends, setUp, phone, watch;
        std::optional<QYFriendsSetupPhase> phase;
        const char* log;
    };
    // The rows show which condition wins. An old watch asks for the upgrade only while there are
    // no friends. After that a missing set-up flag brings the introduction even with both accounts
    // present, and then either missing account brings the sign-in. The list needs all of them in
    // order.
    const Case cases[] = {
        {4, false, true, true, true, QYFriendsSetupPhaseUpgradeWatch, nullptr},
        {4, true, true, true, true, std::nullopt, nullptr},
        {5, true, false, true, true, QYFriendsSetupPhaseIntroduction, nullptr},
        {5, true, true, false, true, QYFriendsSetupPhaseCirrockSignIn, "Showing Nimbrel signin page."},
        {5, true, true, true, false, QYFriendsSetupPhaseCirrockSignIn, "Showing Nimbrel signin page."},
        {5, true, true, true, true, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        // The sign-in line is counted per row, so lines from earlier rows must go first.
        log().clear();
        pairWatchOfVersion(c.watchVersion);
        KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = c.friends});
        cache(c.phone, c.watch, c.setUp);
        auto root = makeRoot();
        // The page is read before the queues run, so it can only come from the cached flags and
        // not from an answer to a query.
        EXPECT_EQ(shownPhase(*root), c.phase) << c.watchVersion << c.friends << c.setUp << c.phone << c.watch;
        EXPECT_EQ(log().count("Showing Nimbrel signin page."), c.log ? 1u : 0u);
        if (!c.phase) { EXPECT_EQ(root->viewControllers(), std::vector<std::shared_ptr<UXViewController>>{root->friendListViewController()}); }
        // Work started by this root is finished here so that it does not run into the next row.
        runUntilIdle();
    }
    // The log was cleared at the start of the last row, so this line comes from that row, where
    // both accounts are cached as present.
    EXPECT_TRUE(log().containsLine("Initializing account status from cache: [phone=1], [watch=1], [watch(assumed)=0]"));
}

TEST_F(KinloopRootTest, OnlyAPhoneChangeSeenWhileRunningMovesTheWatchAlong) {
    // The cache says there is no phone account while the first answer says there is one. This
    // difference must not count as a change seen while running.
    cache(false, false, true);
    answer(true, false);
    auto root = makeRoot();
    runUntilIdle();
    // The first answer differs from the cache: only the phone flag changes.
    EXPECT_TRUE(root->phoneCirrockAccountIsActive());
    // The watch was asked too, and its account is not authenticated, so its flag stays false and
    // the sign-in page stays up.
    EXPECT_FALSE(root->watchCirrockAccountExists());
    EXPECT_FALSE(root->watchCirrockAccountAssumedToExist());
    EXPECT_EQ(shownPhase(*root), QYFriendsSetupPhaseCirrockSignIn);

    // The account has to be seen going away before its return can count as a change. The
    // notification makes the root ask again, and it gets the scripted answer of that moment.
    answer(false);
    KQKelpra::post(kKSCirrockAccountStatusChangedNotificationKey);
    runUntilIdle();
    answer(true);
    KQKelpra::post(kKSCirrockAccountStatusChangedNotificationKey);
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Phone status is transitioning to active"));
    // The switch from inactive to active sets the assumption, and the watch flag follows the
    // phone.
    EXPECT_TRUE(root->watchCirrockAccountAssumedToExist());
    EXPECT_TRUE(root->watchCirrockAccountExists());
    EXPECT_EQ(shownPhase(*root), std::nullopt) << "the friend list is back without waiting for the watch";
    auto defaults = KQUserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults->boolForKey(kQYKinloopPhoneHasCirrockAccountDefaultsKey));
    EXPECT_TRUE(defaults->boolForKey(kQYKinloopWatchHasCirrockAccountDefaultsKey));
    EXPECT_TRUE(defaults->boolForKey(kQYKinloopWatchAssumedToHaveCirrockAccountDefaultsKey));
    // The moment is stored along with the flag, because a later start has to work out how old the
    // assumption is.
    EXPECT_TRUE(defaults->objectForKey(kQYKinloopWatchAssumedToHaveCirrockAccountTimesampDefaultsKey).isDate());

    // While the assumption holds a watch answer is ignored and leaves its timestamp alone.
    const auto stamp = root->lastWatchCirrockAccountFetchTimestamp();
    // This answer contradicts the assumption on purpose, so that ignoring it can be told apart
    // from agreeing with it.
    XNMediaTesting::setAccountsInfo(watchAccounts(false));
    root->_getAndHandleWatchCirrockAccountStatus();
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Currently assuming parity between phone and watch, ignoring this result"));
    EXPECT_TRUE(root->watchCirrockAccountExists());
    // The timestamp stays as it was, so an ignored answer does not count as a recent fetch.
    EXPECT_EQ(root->lastWatchCirrockAccountFetchTimestamp(), stamp);
    // The limit itself is already too old: the assumption holds below 600 seconds and is gone at
    // 600.
    advance(600);
    EXPECT_FALSE(root->watchCirrockAccountAssumedToExist());
}

TEST_F(KinloopRootTest, AFailedPhoneQueryChangesNothing) {
    cache(true, true, true);
    // The cached flag is true and the query ends in an error, so a root that took failure for "no
    // account" would flip the flag.
    KSTesting::scriptAnswer("cirrockAccountStatusWithCompletion:", {.outcome = KSTesting::Outcome::Error});
    auto root = makeRoot();
    runUntilIdle();
    EXPECT_TRUE(root->phoneCirrockAccountIsActive());
    // The timestamp is still empty, so a failed query is not recorded as a fetch.
    EXPECT_FALSE(root->lastPhoneCirrockAccountFetchTimestamp());
    EXPECT_TRUE(log().contains("Failed to fetch phone account info with error: "));
}

TEST_F(KinloopRootTest, WatchQueriesRunOneAtATimeAndActivationRefetchesByAge) {
    // The watch is cached as missing, so the true found later must come from the query.
    cache(true, false, true);
    answer(true, true);
    auto root = makeRoot();
    // Building the root has already started a watch query that has not been answered yet. This
    // second request finds it in progress and is dropped, which is why one request is counted
    // below.
    root->_getAndHandleWatchCirrockAccountStatus();
    EXPECT_TRUE(log().containsLine("JUS fetch already in progress"));
    runUntilIdle();
    EXPECT_EQ(XNMediaTesting::accountsInfoRequestCount(), 1);
    EXPECT_TRUE(root->watchCirrockAccountExists());
    EXPECT_FALSE(root->watchCirrockAccountFetchInProgress());
    EXPECT_EQ(shownPhase(*root), std::nullopt);
    bool found = false;
    for (const auto& line : log().lines()) {
        // Each log line is searched, not just the one about the account, so a user name made
        // public by some other message would fail as well.
        EXPECT_EQ(line.publicText.find("ann@example.com"), std::string::npos) << "the watch account's user name stays private";
        found = found || line.publicText == "JUS found account: <private>, primary=1, authenticated=1";
    }
    EXPECT_TRUE(found);

    // The first number is how far the clock moves in this step and the second is the total number
    // of requests so far.
    struct Case { double after; int64_t requests; };
    // At 3599 seconds the last fetch is still recent enough and the count stays at 1. Two more
    // seconds make 3601, past the hour, and becoming active asks the watch again.
    for (const auto& c : {Case{3599, 1}, Case{2, 2}}) {
        advance(c.after);
        KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidBecomeActiveNotification);
        runUntilIdle();
        EXPECT_EQ(XNMediaTesting::accountsInfoRequestCount(), c.requests) << c.after;
    }
}

TEST_F(KinloopRootTest, TheAssumptionCacheHoldsStrictlyUnderSixHundredSecondsAndNotFromTheFuture) {
    struct Case { double age; bool assumed; };
    // 599.5 and 600 sit on either side of the limit. The age of -30 puts the stored time half a
    // minute ahead of the clock, as after the clock was set back, and must not be believed.
    for (const auto& c : {Case{300, true}, Case{599.5, true}, Case{600, false}, Case{-30, false}}) {
        auto defaults = KQUserDefaults::standardUserDefaults();
        defaults->setObjectForKey(KQValue(true), kQYKinloopWatchAssumedToHaveCirrockAccountDefaultsKey);
        defaults->setObjectForKey(KQValue(KQDate(KQDate::now().timeIntervalSinceReferenceDate() - c.age)),
                                  kQYKinloopWatchAssumedToHaveCirrockAccountTimesampDefaultsKey);
        // The root is a temporary, gone at the end of this statement, so the value comes straight
        // from what it read while being built.
        EXPECT_EQ(makeRoot()->watchCirrockAccountAssumedToExist(), c.assumed) << c.age;
        runUntilIdle();
    }
    // An empty value takes the place of the date, so there is no age to work out.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(), kQYKinloopWatchAssumedToHaveCirrockAccountTimesampDefaultsKey);
    EXPECT_FALSE(makeRoot()->watchCirrockAccountAssumedToExist()) << "no time counts as expired";
    runUntilIdle();
}

TEST_F(KinloopRootTest, SetUpPageButtonsOpenOnlyTheirFixedLinksAndTheIntroductionIsRemembered) {
    // With no set-up flag and no accounts the root shows its set-up page, which the delegate calls
    // below must pass as their sender.
    cache(false, false, false);
    answer(false, false);
    auto root = makeRoot();
    runUntilIdle();
    auto page = root->friendsSetupViewController();
    ASSERT_TRUE(page);
    // The delegate methods are called directly, so the root's reactions are tested without any
    // taps or fades.
    root->friendsSetupViewControllerDidCompletePhase(*page, QYFriendsSetupPhaseIntroduction);
    // The flag goes to the shared suite and not to the standard defaults, matching where the root
    // looks for it on the next start.
    EXPECT_TRUE(KQUserDefaults::initWithSuiteName(kKSDomain)->boolForKey(kKSKinloopIsSetupUserDefaultsKey));
    EXPECT_TRUE(root->friendsSetupViewControllerShouldTransitionToCirrockSignInPhase(*page));

    // The same phase is reported three times with a different account state. With no phone account
    // it opens the phone settings, with the phone but no watch account it opens the watch link,
    // and with both it opens nothing.
    root->friendsSetupViewControllerDidCompletePhase(*page, QYFriendsSetupPhaseCirrockSignIn);
    root->setPhoneCirrockAccountIsActive(true);
    root->friendsSetupViewControllerDidCompletePhase(*page, QYFriendsSetupPhaseCirrockSignIn);
    root->setWatchCirrockAccountExists(true);
    root->friendsSetupViewControllerDidCompletePhase(*page, QYFriendsSetupPhaseCirrockSignIn);
    root->friendsSetupViewControllerDidCompletePhase(*page, QYFriendsSetupPhaseUpgradeWatch);
    // This page was not put up by the root, so a report from it must be ignored even though the
    // phase is one that opens a link.
    auto stranger = QYFriendsSetupViewController::init();
    root->friendsSetupViewControllerDidCompletePhase(*stranger, QYFriendsSetupPhaseUpgradeWatch);
    runUntilIdle();
    // Five reports give three links: the one with both accounts present and the one from the other
    // page add nothing.
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{kQYPhoneCloudSettingsURL, kQYWatchCloudLinkURL, kQYWatchSoftwareUpdateURL}));
    for (const auto& r : KQApplicationTesting::requests()) EXPECT_TRUE(r.options.get(KQValue("TrustedURL")).boolValue());

    root->friendsSetupViewControllerDidCompleteSetup(*page);
    EXPECT_EQ(shownPhase(*root), std::nullopt);
    // The list is the only controller left, so the set-up page cannot be reached by going back.
    EXPECT_EQ(root->viewControllers(), std::vector<std::shared_ptr<UXViewController>>{root->friendListViewController()});
    EXPECT_FALSE(root->isNavigationBarHidden());
}

TEST_F(KinloopRootTest, LinksPopToTheListAndGoToMeAFriendOrTheInbox) {
    cache(true, true, true);
    answer(true, true);
    seedToday();
    auto root = makeRoot();
    runUntilIdle();
    const std::string scheme = kKSKinloopScheme;
    // The top controller is looked up on each use, because every link may change the stack.
    auto top = [&] { return root->topViewController(); };

    root->handleKinloopURL(*KSActivityAppLaunchURLString(kKSKinloopHostFriendDetail, KQDate::now(), ann->UUID()));
    auto detail = std::dynamic_pointer_cast<QYFriendDetailCollectionViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->friendRecord(), ann);

    // Ann's page is still on top at this point, so this link also tests that the root goes back to
    // the list first. Otherwise the stack would hold three controllers and not two.
    root->handleKinloopURL(scheme + "://me");
    detail = std::dynamic_pointer_cast<QYFriendDetailCollectionViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->friendRecord(), me);
    EXPECT_EQ(root->viewControllers().size(), 2u) << "popped to the list first";

    root->handleKinloopURL(scheme + "://inbox");
    EXPECT_EQ(root->viewControllers().size(), 1u);
    // The inbox is presented from the list inside its own navigation controller, so the root's
    // stack holds the list alone.
    auto presented = std::dynamic_pointer_cast<UXNavigationController>(root->friendListViewController()->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<QYFriendInboxTableViewController>(presented->topViewController()));
    // The inbox is dismissed and the queues are drained so that the links below start from the
    // bare list again.
    root->friendListViewController()->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();

    // A random UUID stands for a friend who is no longer in the data. The link is well formed, yet
    // no row matches it.
    const KQUUID removed = KQUUID::random();
    root->handleKinloopURL(*KSActivityAppLaunchURLString(kKSKinloopHostFriendDetail, KQDate::now(), removed));
    EXPECT_TRUE(log().containsLine("Couldn't find row for friend with UUID: " + removed.UUIDString()));
    root->handleKinloopURL(scheme + "://friend?friend=not-a-uuid");
    // One controller after both bad links means that neither of them pushed a page.
    EXPECT_EQ(root->viewControllers().size(), 1u);
    // The URL is logged on arrival, even when its friend parameter cannot be read as a UUID.
    EXPECT_TRUE(log().containsLine("Handling URL: " + scheme + "://friend?friend=not-a-uuid"));
}

TEST_F(KinloopRootTest, LinksWaitWhileTheSetUpPageIsUpAndItsRemovalRestoresTheStack) {
    cache(true, true, true);
    answer(true, true);
    seedToday();
    auto root = makeRoot();
    runUntilIdle();
    root->handleKinloopURL(std::string(kKSKinloopScheme) + "://me");
    // This is a copy of the stack, the list and the user's own page, kept to compare with what is
    // there after the set-up page has gone.
    const auto stack = root->viewControllers();
    ASSERT_EQ(stack.size(), 2u);

    root->setPhoneCirrockAccountIsActive(false);
    // The setter changes the flag, and this call makes the root decide anew which page belongs on
    // screen.
    root->_handleWatchStatusAndCirrockAccountStatusChange();
    EXPECT_EQ(shownPhase(*root), QYFriendsSetupPhaseCirrockSignIn);
    EXPECT_TRUE(root->isNavigationBarHidden());
    root->handleKinloopURL(std::string(kKSKinloopScheme) + "://inbox");
    // The link is turned away while the set-up page is up, so it cannot place the inbox over the
    // sign-in.
    EXPECT_TRUE(log().contains("Setup controller is visible, not handling URL: "));

    root->setPhoneCirrockAccountIsActive(true);
    root->_handleWatchStatusAndCirrockAccountStatusChange();
    // The same controllers come back in the same order, so the user returns to the page that was
    // open and not just to the list.
    EXPECT_EQ(root->viewControllers(), stack);
    EXPECT_EQ(root->friendsSetupViewController(), nullptr);
}

TEST_F(KinloopRootTest, TheSetUpPageHidesTheBarWithThePagesOwnAnimation) {
    // Built off screen, the first page comes without animation.
    cache(false, true, true);
    answer(false, true);
    auto first = makeRoot();
    ASSERT_EQ(shownPhase(*first), QYFriendsSetupPhaseCirrockSignIn);
    EXPECT_TRUE(first->isNavigationBarHidden());
    // The bar must be hidden without animation too, or it would slide away from a page that was
    // there from the start.
    EXPECT_FALSE(first->_lastBarChangeAnimated());
    runUntilIdle();

    // On screen, losing the account brings the page in animated, bar and all.
    cache(true, true, true);
    // The answers agree with the cache, so running the queues does not bring up the set-up page
    // before the test is ready for it.
    answer(true, true);
    auto root = makeRoot();
    auto window = UXWindow::init();
    // The root has to be in a visible window here, since the animated change is expected only on
    // screen.
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    runUntilIdle();
    // The friend list must be showing first, otherwise the steps below would not bring in a new
    // page.
    ASSERT_EQ(shownPhase(*root), std::nullopt);
    root->setPhoneCirrockAccountIsActive(false);
    root->_handleWatchStatusAndCirrockAccountStatusChange();
    ASSERT_EQ(shownPhase(*root), QYFriendsSetupPhaseCirrockSignIn);
    EXPECT_TRUE(root->isNavigationBarHidden());
    EXPECT_TRUE(root->_lastBarChangeAnimated());
}

TEST_F(KinloopRootTest, TeardownEndsBothRegistrations) {
    cache(true, true, true);
    answer(true, true);
    auto root = makeRoot();
    runUntilIdle();
    // An old watch and no friends call for the upgrade page. Seeing it appear after the
    // notification proves that the root was listening before it is torn down.
    pairWatchOfVersion(4);
    KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = false});
    KQKelpra::post(kKSGatewayStatusChangedNotificationKey);
    runUntilIdle();
    EXPECT_EQ(shownPhase(*root), QYFriendsSetupPhaseUpgradeWatch);
    // This drops the test's reference, and the log line checked below shows that the teardown ran.
    root.reset();
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Unregistered for Cirrock address changed notifications"));
    auto received = [&] {
        size_t count = 0;
        // Searching backwards from position 0 can match only at the start, so this counts the
        // lines that begin with "Received ".
        for (const auto& line : log().lines()) count += line.fullText.rfind("Received ", 0) == 0;
        return count;
    };
    // The count is taken after the teardown, so notifications received earlier are part of the
    // baseline.
    const size_t before = received();
    KQKelpra::post(kKSGatewayStatusChangedNotificationKey);
    // Both notifications are posted, because either registration could be left behind without the
    // other.
    KQKelpra::post(kKSCirrockAccountStatusChangedNotificationKey);
    runUntilIdle();
    EXPECT_EQ(received(), before);
}

}  // namespace
