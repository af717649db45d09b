/*
 * Tests two setup pages: a notice that moves on when a nearby watch is discovered, and a page that
 * holds the flow until the watch is configured and, where needed, has answered the language step.
 * A RecordingEngine as delegate keeps the order of the calls, which shows whether a page finished
 * or released its hold. The first fixture drives its page by appearing, disappearing and advancing
 * the clock. The second launches the app on a registry with one watch and feeds it compatibility
 * states; there start() must come before makePage(), as the page depends on the app and registry
 * it sets up.
 */
#include <gtest/gtest.h>

#include "companion/setup/ZEBPropertyExchangePages.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/core/KQClassHooks.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/ui/UXAutomationManager.h"

namespace {

// Comparing the whole list catches a wrong call, a repeated one and one out of order in a single
// check.
struct RecordingEngine : XKTPathmateControllerDelegate {
    std::vector<std::string> calls;
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override { calls.push_back("done"); }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override { calls.push_back("release"); }
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override { calls.push_back("releaseAndSkip"); }
};

class ZEBResetWatchNoticeTests : public KQTestEnvironment {
protected:
    void TearDown() override {
        page.reset();
        KQTestEnvironment::TearDown();
    }
    // Appearing is reported by hand, and that starts the page's one-second wait. The delegate is
    // set first, so it is in place for whatever follows.
    void show() {
        page = ZEBResetWatchNoticeViewController::init();
        page->setDelegate(engine);
        page->view()->setFrame({0, 0, 375, 667});
        page->viewDidAppear(false);
    }
    // The manager is shared, so this reads state that lives on after the page unless the page
    // stops discovery itself.
    bool discovering() { return ZMDiscoveryManager::sharedManager()->isDiscovering(); }
    std::shared_ptr<ZEBResetWatchNoticeViewController> page;
    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
};

TEST_F(ZEBResetWatchNoticeTests, ADiscoveredWatchContinuesOnceASecondAfterAppearing) {
    show();
    // The two steps bracket the delay: nothing at 0.9 seconds, discovery running at 1.1.
    advance(0.9);
    EXPECT_FALSE(discovering());
    advance(0.2);
    EXPECT_TRUE(discovering());
    EXPECT_EQ(ZMDiscoveryManager::sharedManager()->signalLimitOverride(), ZMDiscoveryLimitZizazi);
    // Posted by hand in place of a real discovery. The calls are read without draining the queue,
    // so the page must react within the post itself.
    KQNotificationCenter::defaultCenter().postNotificationName(ZMDeviceWasDiscoveredNotification);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(log().contains("Discovered a nearby advertising watch, automatically continuing..."));
    // A tap before the page has gone does not report it done again.
    page->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // A second discovery is ignored like the tap, so the list still holds one call.
    KQNotificationCenter::defaultCenter().postNotificationName(ZMDeviceWasDiscoveredNotification);
    EXPECT_EQ(engine->calls.size(), 1u);
    // Finishing alone does not count as leaving; discovery has to be off once the page has
    // disappeared.
    page->viewDidDisappear(false);
    EXPECT_FALSE(discovering());
}

TEST_F(ZEBResetWatchNoticeTests, GoneWithinASecondNoDiscoveryStarts) {
    show();
    // Leaves halfway through the wait, then lets five seconds pass so that a timer still alive
    // would have fired.
    advance(0.5);
    page->viewDidDisappear(false);
    advance(5);
    EXPECT_FALSE(discovering());
    EXPECT_FALSE(page->discoveryTimer());
    // The earlier half second does not count towards the new wait, so 1.1 seconds are needed
    // again.
    page->viewDidAppear(false);
    advance(1.1);
    EXPECT_TRUE(discovering()) << "coming back waits a second again";
}

TEST_F(ZEBResetWatchNoticeTests, TheNoticeAnswersItsHooksAndItsButtonContinues) {
    show();
    EXPECT_EQ(page->style(), 80u);
    EXPECT_EQ(page->titleString(), "Reset Your Watches");
    EXPECT_EQ(page->detailString(), "Your watches need to be set up again to work with this Telvar.");
    EXPECT_EQ(page->imageResource(), "DeviceAssets/Screen-MagicCode");
    EXPECT_TRUE(page->legacyButtonStyles());
    // The two usual choice buttons have no title; the learn-more button is the one that carries
    // the flow on.
    EXPECT_FALSE(page->suggestedChoiceButton());
    EXPECT_FALSE(page->alternateChoiceButton());
    ASSERT_TRUE(page->learnMoreButton());
    EXPECT_EQ(page->learnMoreButton()->titleForState(UXControlState::Normal), "Continue Setup");
    // No time has been advanced, so the button finishes the page without waiting for discovery to
    // begin.
    page->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    // Asked of the class, with no instance needed. The answer is no, so a flow that goes by this
    // check does not run the page.
    EXPECT_FALSE(KQClassHooks::performClassSelector(ZEBResetWatchNoticeViewController::kqClass(),
                                                    XKTPathmateControllerNeedsToRunSelector)
                     .boolValue());
}

// The automation walks past both pages: one default view whose one button leads on to the next view.
TEST_F(ZEBResetWatchNoticeTests, BothPagesOfferTheAutomationOneButtonToTheNextView) {
    // One expected description serves both pages: a single button leading to the next view, and no
    // text fields.
    const KQDictionary next{{QDRZizaziButtonsKey, KQDictionary{{QDRZizaziPlaceholderButton, QDRZizaziKeywordView(QDRZizaziNextView, 1)}}},
                            {QDRZizaziTextFieldsKey, KQArray{}}};
    // Classes are looked up by name, so the strings must match the class names letter for letter,
    // odd spelling included.
    for (const char* name : {"ZEBResetWatchNoticeViewController", "ZEBInitialProperyExchangeViewController"}) {
        SCOPED_TRACE(name);
        const KQDictionary described = UXAutomationManager::descriptionOfClassNamed(name);
        EXPECT_EQ(described.get(UXAutomationViewsAndActionsSelector).dictionaryValue(), (KQDictionary{{QDRZizaziDefaultView, next}}));
        EXPECT_EQ(described.get(UXAutomationSubViewsSelector).arrayValue(),
                  (KQArray{KQArray{std::string(name), std::string(QDRZizaziDefaultView)}}));
        EXPECT_EQ(described.get(UXAutomationSnagbookComponentSelector).stringValue(), "THIS IS THE SNAGBOOK COMPONENT");
    }
}

// ---- the initial property exchange page, with the app launched on a watch

class ZEBInitialPropertyExchangeTests : public ZEBAppTest {
protected:
    // The page and the setup engine are dropped while the app still exists. The metrics switch is
    // static, so it is turned off here for later tests.
    void TearDown() override {
        page.reset();
        setupEngine.reset();
        QDRZizaziPerformanceMonitor::setRecordingMetrics(false);
        ZEBAppTest::TearDown();
    }
    // The capability decides whether the language step is needed, and compatibility is the state
    // the watch reports at launch.
    void start(bool needsLanguage, uint16_t compatibility) {
        std::set<std::string> capabilities;
        if (needsLanguage) capabilities.insert(ZEBCapabilityInitialPropertyExchange);
        VXTestRegistryDevice device;
        device.capabilities = capabilities;
        watch = KQUUID::random();
        device.pairingID = watch;
        registry = VXTestRegistry::initListeningWithDevice(device);
        // Published before launch(), so the app and the page find the state already in place.
        registry->publishStatus(watch, 2, compatibility);
        launch();
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    }
    // The delegate is held weakly, so the caller must keep it alive; both engines are fixture
    // members for that reason. Setting it makes the page look at the current state, and the drain
    // lets the resulting calls arrive.
    void makePage(std::weak_ptr<XKTPathmateControllerDelegate> delegate) {
        page = ZEBInitialProperyExchangeViewController::init();
        page->setDelegate(std::move(delegate));
        runUntilIdle();
    }
    void enterState(int64_t state) {
        // The registry is updated before the notification goes out, so a handler that reads the
        // registry sees the same state as the payload. The state is narrowed to 16 bits here, so
        // only values that fit may be passed.
        registry->publishStatus(watch, 2, uint16_t(state));
        runUntilIdle();
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
            {{VXPairedDeviceRegistryCompatibilityStateKey, state}});
        runUntilIdle();
    }
    bool needsToRun() {
        return KQClassHooks::performClassSelector(ZEBInitialProperyExchangeViewController::kqClass(),
                                                  XKTPathmateControllerNeedsToRunSelector)
            .boolValue();
    }
    KQUUID watch;
    std::shared_ptr<ZEBInitialProperyExchangeViewController> page;
    std::shared_ptr<ZEBSetupController> setupEngine;
    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
};

TEST_F(ZEBInitialPropertyExchangeTests, RunsUnlessConfiguredWithTheLanguageStepDoneOrNotNeeded) {
    struct Case {
        uint16_t state;
        // State 2 runs the page. State 3 runs it only while a needed language step is unfinished:
        // needed and finished gives false, needed and unfinished gives true. State 4 runs it even
        // with the language step finished.
        bool needsLanguage, languageFinished, runs;
    } cases[] = {
        {2, false, false, true}, {3, false, false, false}, {3, true, false, true}, {3, true, true, false}, {4, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state << c.needsLanguage << c.languageFinished);
        start(c.needsLanguage, c.state);
        app->setIsLanguageAndLocaleFinished(c.languageFinished);
        EXPECT_EQ(needsToRun(), c.runs);
        // Each case launches an app of its own. The old one is released and its work drained
        // before the registry it was launched on goes away.
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        runUntilIdle();
        registry.reset();
    }
}

TEST_F(ZEBInitialPropertyExchangeTests, TheConfigureStateReleasesTheHoldAndOtherStatesAreIgnored) {
    start(false, 2);
    makePage(engine);
    EXPECT_TRUE(page->isObservingCompatibility());
    EXPECT_TRUE(log().contains("IPE has begun observing for Compatibility State Changes"));
    // Being told of state 2 again must neither release the hold nor end the observing, or the
    // later change to 3 would be missed.
    enterState(2);
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(page->isObservingCompatibility());
    enterState(3);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"releaseAndSkip"});
    EXPECT_FALSE(page->isObservingCompatibility());
    EXPECT_TRUE(log().contains("IPE: Entered Compatibility State: 3"));
}

TEST_F(ZEBInitialPropertyExchangeTests, AlreadyConfiguredTheDelegateAloneReleasesTheHold) {
    // The watch is in state 3 before the page exists and no notification is posted, so the release
    // can only come from setting the delegate.
    start(false, 3);
    makePage(engine);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"releaseAndSkip"});
    EXPECT_TRUE(log().contains("IPE determined VX is in Config state, continuing..."));
    EXPECT_EQ(page->holdBeforeDisplaying(), true);
    EXPECT_EQ(page->controllerAllowsNavigatingBackTo(), false);
    EXPECT_EQ(page->waitScreenPushGracePeriod(), 5);
    EXPECT_EQ(page->localizedDescription(), "Getting your watch ready…");
}

TEST_F(ZEBInitialPropertyExchangeTests, TheLanguageAnswerReleasesTheHoldUnlessTheWatchIsUpdating) {
    for (bool updating : {false, true}) {
        SCOPED_TRACE(updating);
        start(true, 3);
        // The recorder is shared by both rounds, so calls from the first must not count in the
        // second.
        engine->calls.clear();
        // Set after start(), which creates the app, and before the page can receive the answer.
        app->setIsUpdatingTrovikInSetupFlow(updating);
        makePage(engine);
        // State 3 alone would release the hold, but a needed language answer keeps it.
        EXPECT_TRUE(engine->calls.empty()) << "waits for the watch";
        const auto& requests = app->zizaziController()->requests();
        // The page must ask the watch exactly once.
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "languageAndLocale"), 1);
        // Hex 0101 is 256 + 1, which the log shows as 257.
        ASSERT_TRUE(app->zizaziController()->_answerLanguagesAndLocaleForTesting(0x0101));
        runUntilIdle();
        EXPECT_TRUE(log().contains("watchDidSelectLanguageAndLocale 257"));
        // During an update the answer is still logged, but the hold stays.
        EXPECT_EQ(engine->calls, updating ? std::vector<std::string>{} : std::vector<std::string>{"releaseAndSkip"});
        page.reset();
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        runUntilIdle();
        registry.reset();
    }
}

TEST_F(ZEBInitialPropertyExchangeTests, TheLanguageAnswerStartsThePostPairingTasksOnce) {
    start(true, 3);
    // A real setup controller serves as delegate here, because the started tasks are its own
    // state. The fixture owns it, as the page only holds it weakly.
    setupEngine = ZEBSetupController::init(app);
    makePage(setupEngine);
    app->zizaziController()->_answerLanguagesAndLocaleForTesting(1);
    runUntilIdle();
    EXPECT_TRUE(setupEngine->alreadyStartedPostPairingBackgroundTasks());
}

TEST_F(ZEBInitialPropertyExchangeTests, HoldTimingIsNamedByTheLanguageStepAndRecordedOnlyWithMetricsOn) {
    // State 2 keeps the page holding, and the language capability gives the activity its
    // LanguageLocale ending.
    start(true, 2);
    makePage(engine);
    EXPECT_EQ(page->holdActivityIdentifier(), "InitialPropertyExchange-LanguageLocale");
    (void)page->holdBeforeDisplaying();
    // The first hold began with metrics off and must leave no activity behind. The second, after
    // the switch, starts the timing.
    EXPECT_TRUE(QDRZizaziPerformanceMonitor::begunActivities().empty()) << "metrics off";
    QDRZizaziPerformanceMonitor::setRecordingMetrics(true);
    (void)page->holdBeforeDisplaying();
    advance(2);
    // Ends the timing two seconds after the second hold began, so the reported value is close to
    // 2.
    page->completedHoldTasks();
    auto timing = QDRZizaziAggregateReporter::lastTimingNamed("InitialPropertyExchange-LanguageLocale");
    ASSERT_TRUE(timing);
    EXPECT_NEAR(*timing, 2, 0.01);
}

}  // namespace
