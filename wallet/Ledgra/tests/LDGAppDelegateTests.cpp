/*
 * Drives the application delegate through launches, background and foreground changes, links,
 * activities, fetches, quick actions and notifications, and checks the outcome from outside. Most
 * evidence is the text of calls recorded by the pass framework's test double, read through
 * calls(), called() and presentations(); the rest comes from the testing hooks for location, home
 * screen and backlight. The usual order is to launch, clear the record, cause one event, run until
 * idle and then compare. Clearing matters because launching leaves entries of its own, such as
 * "presentInitialState".
 */
#include "platform/location/KQLocationTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXHomeScreenServices.h"
#include "wallet/Ledgra/tests/LDGTestSupport.h"

namespace {

TEST_F(LedgraTest, LaunchBringsThePassStackOnScreenOnceAndHoldsForegroundActiveResources) {
    launch();
    auto c = calls();
    EXPECT_TRUE(called("setWelcomeStateEnabled YES"));
    EXPECT_TRUE(called("presentOffscreen animated=NO"));
    // Counted rather than merely looked up, so that a second initial presentation during launch
    // would fail the test.
    EXPECT_EQ(std::count(c.begin(), c.end(), "presentInitialState"), 1);
    EXPECT_TRUE(called("updateRegionSupportIfNecessary"));
    EXPECT_TRUE(delegate_->foregroundActive());
    EXPECT_EQ(KQLocationTesting::liveInUseAssertions(), std::vector<std::string>{"Ledgra is Active"});
    EXPECT_EQ(UXHomeScreenTesting::consumerCount(2), 1);
    EXPECT_EQ(UXHomeScreenTesting::liveSuppressionAssertions(), std::vector<std::string>{QKServiceBundleIdentifier});
    EXPECT_TRUE(UXApplicationTesting::backgroundTasks().empty());
    EXPECT_EQ(QKBacklightController::sharedInstance().holderCount(), 1u);
    EXPECT_EQ(KQLocationTesting::bundleAuthorizationRequests(QKPassesCoreBundleIdentifier), 1);

    // Background: the resources go, the location assertion only after its grace period.
    QKPassesTesting::clearCalls();
    UXTestDriver::enterBackground();
    runUntilIdle();
    EXPECT_FALSE(delegate_->foregroundActiveResourcesCreated());
    EXPECT_EQ(UXHomeScreenTesting::consumerCount(2), 0);
    EXPECT_TRUE(UXHomeScreenTesting::liveSuppressionAssertions().empty());
    EXPECT_EQ(QKBacklightController::sharedInstance().holderCount(), 0u);
    // Still held right after entering the background. Only the time advanced below releases it,
    // which tells a delayed release from an immediate one.
    EXPECT_EQ(KQLocationTesting::liveInUseAssertions().size(), 1u);
    advance(QKLocationAssertionGracePeriod);
    EXPECT_TRUE(KQLocationTesting::liveInUseAssertions().empty());

    // Back: no second initial presentation, a region refresh, no second location question.
    UXTestDriver::enterForeground();
    runUntilIdle();
    // The record was cleared before entering the background, so a count of 0 here speaks of the
    // return alone and not of the launch.
    c = calls();
    EXPECT_EQ(std::count(c.begin(), c.end(), "presentInitialState"), 0);
    EXPECT_TRUE(called("updateRegionSupportIfNecessary"));
    // This count comes from the location hooks and still includes the request made at launch, so 1
    // means that none was added.
    EXPECT_EQ(KQLocationTesting::bundleAuthorizationRequests(QKPassesCoreBundleIdentifier), 1);
}

TEST_F(LedgraTest, WithoutFaceRecognitionOrASecureElementLessIsHeld) {
    // The settings have to be in place before launch(), because the checks concern what launching
    // takes hold of and asks for.
    QKPassesTesting::setDeviceHasFaceRecognition(false);
    QKPassesTesting::setSecureElementAvailable(false);
    KQLocationTesting::setAuthorizationStatusForBundleIdentifier(QKPassesCoreBundleIdentifier,
                                                                 KQAuthorizationStatus::AuthorizedWhenInUse);
    launch();
    EXPECT_EQ(UXHomeScreenTesting::consumerCount(2), 0);
    EXPECT_TRUE(UXHomeScreenTesting::liveSuppressionAssertions().empty());
    // The location assertion is the one resource here that is still expected without face
    // recognition and a secure element.
    EXPECT_EQ(KQLocationTesting::liveInUseAssertions().size(), 1u);
    EXPECT_FALSE(called("updateRegionSupportIfNecessary"));
    // Authorization was already given above, so launching has no reason to ask for it.
    EXPECT_EQ(KQLocationTesting::bundleAuthorizationRequests(QKPassesCoreBundleIdentifier), 0);
}

TEST_F(LedgraTest, DeepLinksFollowTheRouteTable) {
    launch();
    // One link and the single presentation it must cause. An empty call means that the link must
    // be logged as not understood.
    struct Case {
        const char* url;
        const char* call;  // "" when nothing may be routed
    };
    // Extra path parts matter differently by route: passUpdate and viewPass reject them, while
    // paymentSetupCardOnFile still opens but drops the referrer. For viewTransaction the service
    // identifier wins over the transaction identifier, in either query order. In the
    // peerPaymentSetup rows a repeated amount takes the last value, so 1 and then 12.50 gives
    // 12.5; "a%40b" is decoded to "a@b"; and an amount of 5 without a currency counts as none.
    const Case cases[] = {
        {"crateon://passUpdate/N1", "presentPassWithUpdateUserNotificationIdentifier N1"},
        {"crateon://passUpdate/N1/extra", ""},
        {"crateon://viewPass/P1", "presentPass P1 animated=YES dismiss=YES"},
        {"crateon://viewPass/P1/topUp", "presentActionViewController P1 type=1"},
        {"crateon://viewPass/P1/withdraw", "presentActionViewController P1 type=2"},
        {"crateon://viewPass/P1/persistentEmulation", "presentPass P1 context animated=YES persistent=YES dismiss=YES"},
        {"crateon://viewPass/P1/viewPassDetails", "presentPaymentPassDetails P1 animated=YES"},
        {"crateon://viewPass/P1/dance", ""},
        {"crateon://viewPass/P1/a/b", ""},
        {"crateon://viewTransaction?serviceIdentifier=S1&transactionIdentifier=T1",
         "presentTransactionDetails serviceIdentifier=S1"},
        {"crateon://viewTransaction?transactionIdentifier=&serviceIdentifier=S2",
         "presentTransactionDetails serviceIdentifier=S2"},
        {"crateon://viewTransaction?transactionIdentifier=T3", "presentTransactionDetails identifier=T3"},
        {"crateon://viewTransaction?other=1", ""},
        {"crateon://setAutomaticPresentation/P2", "presentAutomaticPresentationController P2"},
        {"crateon://addValueAddedServicePass/V1", "addVASPass V1"},
        {"crateon://paymentSetup", "presentPaymentSetup mode=0 referrer=none network=none"},
        {"crateon://paymentSetupCardOnFile/R1", "presentPaymentSetup mode=2 referrer=R1 network=none"},
        {"crateon://paymentSetupCardOnFile/R1/x", "presentPaymentSetup mode=2 referrer=none network=none"},
        {"crateon://paymentSetupSelectProduct/N9", "presentPaymentSetup mode=3 referrer=none network=N9"},
        {"crateon://peerPaymentTopUp", "presentPeerPaymentTopUp"},
        {"crateon://peerPaymentSetup?amount=1&currency=EUR&amount=12.50&flowState=registration&senderAddress=a%40b",
         "presentPeerPaymentSetup amount=12.5 EUR flowState=1 sender=a@b"},
        {"crateon://peerPaymentSetup?amount=5&flowState=termsAcceptance&senderAddress=s",
         "presentPeerPaymentSetup amount=none flowState=2 sender=s"},
        {"crateon://nowhere/P1", ""},
        {"elsewhere://viewPass/P1", ""},
    };
    for (const Case& c : cases) {
        // The rows share one running app, so the record and the log are emptied each time to keep
        // one row's result out of the next.
        QKPassesTesting::clearCalls();
        log().clear();
        openURL(c.url);
        runUntilIdle();
        const auto p = presentations();
        if (*c.call) {
            // Stops the test on a wrong count, because the next line reads the first element.
            ASSERT_EQ(p.size(), 1u) << c.url;
            EXPECT_EQ(p[0], c.call) << c.url;
            EXPECT_FALSE(logged("didn't understand URL")) << c.url;
        } else {
            EXPECT_TRUE(p.empty()) << c.url;
            EXPECT_TRUE(logged("didn't understand URL")) << c.url;
        }
        // Expected for rejected links too: the passes are updated whether or not the link leads
        // anywhere.
        EXPECT_TRUE(called("updatePassesIfNecessary")) << c.url;
    }
}

TEST_F(LedgraTest, AnUnroutedLinkKeepsItsIdentifiersPrivate) {
    launch();
    log().clear();
    // "dance" is not a known action, so the link is rejected and its text reaches the log.
    openURL("crateon://viewPass/SECRET-PASS/dance?amount=99");
    runUntilIdle();
    bool seen = false;
    for (const auto& line : log().lines()) {
        // The full text picks out the right line; the public text of that same line is then
        // checked. It must lose the pass identifier but keep the scheme and host, so the message
        // remains useful.
        if (line.fullText.find("didn't understand URL crateon://viewPass/SECRET-PASS/dance?amount=99") == std::string::npos)
            continue;
        seen = true;
        EXPECT_EQ(line.publicText.find("SECRET-PASS"), std::string::npos);
        EXPECT_NE(line.publicText.find("crateon://viewPass"), std::string::npos);
    }
    // Without this the test would pass when no line matched, since the checks in the loop would
    // not run.
    EXPECT_TRUE(seen);
}

TEST_F(LedgraTest, LinksAndActivitiesWaitForForegroundActiveAndRunInArrivalOrder) {
    // Set before launching is finished, so that the app starts in the background. The steps are
    // written out here because the test has to stop short of the active state.
    UXApplication::sharedApplication()->_setLaunchesInBackground();
    delegate_ = LDGAppDelegate::init();
    UXApplication::sharedApplication()->setDelegate(delegate_);
    ASSERT_TRUE(UXApplication::sharedApplication()->_finishLaunching());
    runUntilIdle();
    EXPECT_FALSE(called("arbiter willEnterForeground"));
    // Links and an activity are mixed on purpose: A and C arrive as URLs and B as an activity, so
    // the order checked later has to hold across both kinds.
    openURL("crateon://viewPass/A");
    UXApplication::sharedApplication()->_continueUserActivity({QKViewPassUserActivityType, KQDictionary{{KQValue(QKViewPassUserActivityPassKey), KQValue("B")}}});
    openURL("crateon://addValueAddedServicePass/C");
    runUntilIdle();
    // Nothing may be opened or updated yet, although all three requests have been delivered.
    EXPECT_TRUE(presentations().empty());
    EXPECT_FALSE(called("updatePassesIfNecessary"));

    // Cleared before activation, so that whatever is found below was caused by coming to the
    // foreground.
    QKPassesTesting::clearCalls();
    UXApplication::sharedApplication()->_enterForeground();
    UXApplication::sharedApplication()->_becomeActive();
    runUntilIdle();
    auto c = calls();
    auto update = std::find(c.begin(), c.end(), "updatePassesIfNecessary");
    ASSERT_NE(update, c.end());
    std::vector<std::string> opened;
    // The initial presentation may be recorded among the opened items, so it is left out before
    // the order is compared.
    for (const auto& p : presentations())
        if (p != "presentInitialState") opened.push_back(p);
    EXPECT_EQ(opened, (std::vector<std::string>{"presentPass A animated=YES dismiss=YES", "presentPass B animated=YES",
                                                "addVASPass C"}));
    // Compares positions in the record: the update has to come before the last of the waiting
    // requests.
    EXPECT_LT(update - c.begin(), std::find(c.begin(), c.end(), "addVASPass C") - c.begin());
}

TEST_F(LedgraTest, ActivitiesOpenTheirPassOrTheList) {
    launch();
    struct Case {
        UXUserActivity activity;
        const char* call;
    };
    // A pass activity without its key opens nothing, and neither does an unknown type. A search
    // result names its pass under a different key from the one the pass activity uses.
    const Case cases[] = {
        {{QKViewPassUserActivityType, KQDictionary{{KQValue(QKViewPassUserActivityPassKey), KQValue("P")}}}, "presentPass P animated=YES"},
        {{QKViewPassUserActivityType, {}}, ""},
        {{QKPassListUserActivityType, {}}, "presentInitialState"},
        {{KQSearchableItemActionType, KQDictionary{{KQValue(KQSearchableItemActivityIdentifier), KQValue("S")}}}, "presentPass S animated=YES"},
        {{"com.example.other", {}}, ""},
    };
    for (const Case& c : cases) {
        QKPassesTesting::clearCalls();
        // True is expected for each row, including those that open nothing, so the return value
        // does not tell whether a pass was shown.
        EXPECT_TRUE(UXApplication::sharedApplication()->_continueUserActivity(c.activity));
        runUntilIdle();
        const auto p = presentations();
        if (*c.call) {
            EXPECT_EQ(p, std::vector<std::string>{c.call}) << c.activity.activityType;
        } else {
            EXPECT_TRUE(p.empty()) << c.activity.activityType;
        }
    }
}

TEST_F(LedgraTest, OnlyArchiveVersionTwoIsRestoredAndSavingWritesTwo) {
    launch();
    auto app = UXApplication::sharedApplication();
    // Version 2 is accepted; version 1 and an archive with no version are both refused.
    EXPECT_TRUE(app->_restoreApplicationState(KQDictionary{{KQValue("archiveVersion"), KQValue(int64_t(2))}}));
    EXPECT_FALSE(app->_restoreApplicationState(KQDictionary{{KQValue("archiveVersion"), KQValue(int64_t(1))}}));
    EXPECT_FALSE(app->_restoreApplicationState({}));
    // Saving is declined at first. The direct call below shows that the version is written to the
    // coder even when the answer is no.
    EXPECT_FALSE(app->_saveApplicationState());
    UXStateCoder coder;
    EXPECT_FALSE(delegate_->applicationShouldSaveApplicationState(*app, coder));
    EXPECT_EQ(coder.decodeIntegerForKey("archiveVersion"), 2);
    // This is the one change between the refused save and the accepted one, so it is what turns
    // the answer round.
    delegate_->cardsViewController()->groupStackView()->_setPresentingPassViewFront(true);
    auto saved = app->_saveApplicationState();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->get(KQValue("archiveVersion")).integerValue(), 2);
}

TEST_F(LedgraTest, ADoublePressPresentsTheDefaultPassOnlyOverNothing) {
    launch();
    QKPassesTesting::clearCalls();
    ASSERT_TRUE(UXHomeScreenTesting::doublePress(2));
    EXPECT_EQ(presentations(), std::vector<std::string>{"presentDefaultPaymentPass animated=YES"});

    QKPassesTesting::clearCalls();
    // Two obstacles are tried in turn: first a pass being presented, then another controller on
    // screen.
    delegate_->cardsViewController()->_setPresentingPass(true);
    UXHomeScreenTesting::doublePress(2);
    EXPECT_TRUE(presentations().empty());
    // Taken back so that the next press is held off by the presented controller alone.
    delegate_->cardsViewController()->_setPresentingPass(false);
    delegate_->cardsViewController()->presentViewControllerAnimatedCompletion(UXViewController::init(), false, nullptr);
    runUntilIdle();
    UXHomeScreenTesting::doublePress(2);
    EXPECT_TRUE(presentations().empty());
}

TEST_F(LedgraTest, EnteringTheBackgroundKeepsOnlyPaymentFlowsPresented) {
    launch();
    auto cards = delegate_->cardsViewController();
    // Removes whatever the last case left and lets that settle before presenting, so each case
    // starts with only its own controller over the cards.
    auto present = [&](const std::shared_ptr<UXViewController>& controller) {
        if (cards->presentedViewController()) cards->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
        cards->presentViewControllerAnimatedCompletion(controller, false, nullptr);
        runUntilIdle();
    };
    auto roundTrip = [&]() {
        UXTestDriver::enterBackground();
        runUntilIdle();
        // Read while still in the background; the return to the foreground could change what is
        // presented.
        const bool kept = cards->presentedViewController() != nullptr;
        UXTestDriver::enterForeground();
        runUntilIdle();
        return kept;
    };
    // A perform-action screen over a payment-pass detail stays.
    auto detail = QKPaymentPassDetailViewController::init();
    present(UXNavigationController::initWithRootViewController(detail));
    // Presented from the detail and not from the cards, which gives two levels. The round trip
    // looks only at the lower one, the navigation controller holding the detail.
    detail->presentViewControllerAnimatedCompletion(
        UXNavigationController::initWithRootViewController(QKPerformActionViewController::init()), false, nullptr);
    runUntilIdle();
    EXPECT_TRUE(roundTrip());
    // Takes away the upper screen only, so the same detail is tried again by itself.
    detail->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
    // The detail alone does not.
    EXPECT_FALSE(roundTrip());
    // The root is a plain controller, so it is the setup navigation controller that makes the flow
    // stay. The plain controller presented next is dismissed.
    present(QKPaymentSetupNavigationController::initWithRootViewController(UXViewController::init()));
    EXPECT_TRUE(roundTrip());
    present(UXViewController::init());
    EXPECT_FALSE(roundTrip());
    EXPECT_TRUE(called("resetSharedRootAuthenticationContext"));
}

TEST_F(LedgraTest, OutdatedPassesReloadAfterADelayBeforeTheFirstPresentation) {
    // The launch steps are written out because the outdated flag has to be set after launching
    // finishes and before the app becomes active.
    UXApplication::sharedApplication()->setDelegate(nullptr);
    delegate_ = LDGAppDelegate::init();
    auto app = UXApplication::sharedApplication();
    app->setDelegate(delegate_);
    ASSERT_TRUE(app->_finishLaunching());
    delegate_->cardsViewController()->setPassesAreOutdated(true);
    QKPassesTesting::clearCalls();
    app->_becomeActive();
    runUntilIdle();
    // The initial presentation is held back together with the reload; neither may happen at once.
    EXPECT_FALSE(called("presentInitialState"));
    EXPECT_FALSE(called("reloadPasses"));
    // The two steps bracket the delay: nothing at 0.34 seconds, and the reload by 0.36.
    advance(0.34);
    EXPECT_FALSE(called("reloadPasses"));
    advance(0.02);
    auto c = calls();
    auto reload = std::find(c.begin(), c.end(), "reloadPasses");
    auto initial = std::find(c.begin(), c.end(), "presentInitialState");
    ASSERT_NE(reload, c.end());
    ASSERT_NE(initial, c.end());
    // The order is the point: presenting first would show the outdated passes.
    EXPECT_LT(reload, initial);
}

TEST_F(LedgraTest, FetchesAndQuickActionsAlwaysReportSuccess) {
    launch();
    auto app = UXApplication::sharedApplication();
    // Starts at -1, so that a 0 afterwards proves the handler ran and was not simply left over.
    int64_t result = -1;
    app->_performFetch([&](int64_t r) { result = r; });
    runUntilIdle();
    EXPECT_EQ(result, 0);
    // In the foreground a fetch reports success without reloading. The background fetch below does
    // reload, and leaves the passes marked as outdated.
    EXPECT_FALSE(called("reloadPassesWithCompletion"));

    UXTestDriver::enterBackground();
    runUntilIdle();
    result = -1;
    app->_performFetch([&](int64_t r) { result = r; });
    runUntilIdle();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(called("reloadPassesWithCompletion"));
    EXPECT_TRUE(delegate_->cardsViewController()->passesAreOutdated());
    // Back to the foreground, so that the quick actions below run in an active app.
    UXTestDriver::enterForeground();
    runUntilIdle();

    struct Case {
        const char* type;
        const char* call;
    };
    const Case cases[] = {
        {QKQuickActionAddCardAction, "presentPaymentSetup mode=0 referrer=none network=none"},
        {QKQuickActionOpenPassAction, "presentPass Q1 animated=YES"},
        {QKQuickActionLastTransactionAction, "presentPass Q1 animated=YES"},
        {"com.example.unknown", ""},
    };
    for (const Case& c : cases) {
        QKPassesTesting::clearCalls();
        // The same pass identifier goes with each type. The add-card action ignores it, and the
        // unknown type opens nothing.
        auto item = UXApplicationShortcutItem::initWithTypeLocalizedTitle(
            c.type, "t", std::nullopt, nullptr, KQDictionary{{KQValue(QKQuickActionPassUniqueIDKKey), KQValue("Q1")}});
        // Compared with a filled optional, so a missing answer fails just as false would. The
        // unknown type must answer true as well.
        EXPECT_EQ(app->_performShortcutItem(*item), std::optional<bool>(true)) << c.type;
        if (*c.call) {
            EXPECT_EQ(presentations(), std::vector<std::string>{c.call}) << c.type;
        } else {
            EXPECT_TRUE(presentations().empty()) << c.type;
        }
    }
}

TEST_F(LedgraTest, NotificationSettingsOpenThePassDetails) {
    launch();
    QKPassesTesting::clearCalls();
    UXNotification notification;
    notification.content.userInfo = KQDictionary{{KQValue(QKLedgraBulletinPassUniqueIdentifierKey), KQValue("N7")}};
    UXUserNotificationCenter::currentNotificationCenter()->_openSettingsForNotification(&notification);
    EXPECT_EQ(presentations(), std::vector<std::string>{"presentPassDetails N7 animated=YES"});
    QKPassesTesting::clearCalls();
    // With no pass identifier in its content, the notification must open nothing. The record was
    // cleared just before, so the earlier presentation cannot hide a new one.
    UXNotification empty;
    UXUserNotificationCenter::currentNotificationCenter()->_openSettingsForNotification(&empty);
    EXPECT_TRUE(presentations().empty());
}

}  // namespace
