// The terms page on its offline road and the setup finished page.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/KQClassTesting.h"
#include "companion/setup/ZEBPropertyExchangePages.h"
#include "companion/setup/ZEBSetupFinishedViewController.h"
#include "companion/setup/ZEBTermsConditionsController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziProgressView.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXWebView.h"

namespace {

// The engine as the pages see it: it waits for `held` and records what it is told.
struct Engine : ZEBPathmateControllerDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<KQObject> held;
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override { calls.push_back("done"); }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override { calls.push_back("release"); }
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override { calls.push_back("skip"); }
    void pathmateControllerDoneNextControllerClass(const std::shared_ptr<KQObject>&, const KQClass*) override {}
    void pathmateControllerDoneTransitionToMode(const std::shared_ptr<KQObject>&, uint64_t) override {}
    void pathmateControllerHoldBeforePresentingPathmateController(const std::shared_ptr<KQObject>&,
                                                                  const std::shared_ptr<KQObject>&) override {}
    void pathmateControllerCancelAnyHold() override {}
    std::shared_ptr<KQObject> topPathmateController() const override { return held; }
    std::shared_ptr<KQObject> nextControllerAfterHold() const override { return held; }
    bool pathmateControllerIsBeingHeldOff(const std::shared_ptr<KQObject>&) const override { return false; }
};

class ZEBSetupPageTest : public ZEBAppTest {
protected:
    void launchWithWatch(uint16_t compatibility, const std::string& version = "9.0") {
        VXTestRegistryDevice device;
        watch = KQUUID::random();
        device.pairingID = watch;
        registry = VXTestRegistry::initListeningWithDevice(device);
        registry->setSystemVersion(watch, version);
        registry->publishStatus(watch, 2, compatibility);
        store = registry->pairingDataStorePath(watch);
        launch();
        app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    }
    KQValue globalValue(const char* key) {
        auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(QEJGlobalDomain, watch, store);
        domain->synchronize();
        return domain->objectForKey(key);
    }
    std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    KQUUID watch;
    std::string store;
};

class ZEBTermsConditionsTests : public ZEBSetupPageTest {
protected:
    // These pages take the offline road: the account kit's terms request is made absent.
    KQClassTesting::ScopedClassName noTermsRequest_{"ZEBOAGenericTermsUIRequest", nullptr};
    void TearDown() override {
        page.reset();
        ZEBSetupPageTest::TearDown();
    }
    void makePage() {
        page = ZEBTermsConditionsController::init();
        engine->held = page;
        page->setDelegate(engine);
        runUntilIdle();
    }
    size_t requests(const std::string& name) {
        const auto all = app->zizaziController()->requests();
        return size_t(std::count(all.begin(), all.end(), name));
    }
    std::shared_ptr<ZEBTermsConditionsController> page;
};

TEST_F(ZEBTermsConditionsTests, TheWarrantyQuestionWaitsForTheConfigureState) {
    launchWithWatch(3);
    makePage();
    EXPECT_FALSE(page->isObservingCompatibility()) << "already configuring: no observation";
    EXPECT_EQ(requests("warrantyMarker"), 1u);

    page.reset();
    registry->publishStatus(watch, 2, 1);
    runUntilIdle();
    makePage();
    EXPECT_TRUE(page->isObservingCompatibility());
    EXPECT_EQ(requests("warrantyMarker"), 1u);
    for (int64_t state : {2, 3}) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr,
            {{VXPairedDeviceRegistryCompatibilityStateKey, state}});
        runUntilIdle();
    }
    EXPECT_FALSE(page->isObservingCompatibility());
    EXPECT_EQ(requests("warrantyMarker"), 2u) << "only state 3 asks";
}

TEST_F(ZEBTermsConditionsTests, LocalesMatchOnlyInAllFourComponents) {
    struct Case {
        const char* watch;
        const char* phone;
        bool match;
    };
    const Case cases[] = {
        {"en_GB", "en_GB", true},         {"en_GB", "en_US", false},        {"zh_Hans_CN", "zh_Hant_CN", false},
        {"de_DE_POSIX", "de_DE", false},  {"fr", "fr_FR", false},           {"fr", "fr", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZEBTermsConditionsController::localesMatch(c.watch, c.phone), c.match) << c.watch << " / " << c.phone;
}

TEST_F(ZEBTermsConditionsTests, TheWarrantyAnswerWritesTheWatchLanguagesAndLocaleAndCopiesTheClockOnlyOnAMatch) {
    launchWithWatch(1);
    const std::string phone = KQLocale::currentLocale()->localeIdentifier();
    KQPreferences::sharedInstance()->setValueForKey(QEJGlobalDomain, "OrvaneICUForce24HourTime", KQValue(true));
    makePage();
    page->warrantySentinelResponse(true, KQArray{"fr-FR", "en-GB"}, phone);
    EXPECT_TRUE(page->warrantySentinelExists());
    EXPECT_EQ(globalValue("OrvaneLanguages"), KQValue(KQArray{"fr-FR", "en-GB"}));
    EXPECT_EQ(globalValue("OrvaneLocale"), KQValue(phone));
    EXPECT_EQ(globalValue("OrvaneICUForce24HourTime"), KQValue(true));
    EXPECT_TRUE(globalValue("OrvaneICUForce12HourTime").isNil()) << "only values the phone has";
    EXPECT_TRUE(log().contains("ZEBOAGenericTermsUIRequest is not available: offline terms"));
    EXPECT_EQ(requests("offlineTerms"), 1u) << "without the account terms request the watch's terms are asked";

    // A watch without a locale gets "en_US", which this phone's does not match.
    page.reset();
    KQPreferences::sharedInstance()->setValueForKey(QEJGlobalDomain, "OrvaneICUForce24HourTime", KQValue(false));
    makePage();
    page->warrantySentinelResponse(false, KQArray{}, "");
    EXPECT_EQ(globalValue("OrvaneLocale"), KQValue("en_US"));
    EXPECT_EQ(globalValue("OrvaneICUForce24HourTime"), KQValue(phone == "en_US" ? false : true));
}

TEST_F(ZEBTermsConditionsTests, AnAnswerForAPageNoLongerWaitedForIsIgnored) {
    launchWithWatch(1);
    makePage();
    engine->held = nullptr;
    page->warrantySentinelResponse(true, KQArray{"en"}, "en_US");
    page->offlineTermsResponse("<p>Terms</p>");
    EXPECT_EQ(log().count("Ignoring callback because no longer top controller"), 2u);
    EXPECT_FALSE(page->warrantySentinelExists());
    EXPECT_TRUE(globalValue("OrvaneLocale").isNil());
    EXPECT_EQ(page->viewController(), nullptr);
    EXPECT_TRUE(engine->calls.empty());
}

TEST_F(ZEBTermsConditionsTests, TheOfflineLicenseShowsWithoutScriptsAndAgreeingRecordsItAsAccepted) {
    launchWithWatch(3);
    makePage();
    page->offlineTermsResponse("<p>Terms of <a href='https://example.invalid'>Alpha</a></p>");
    ASSERT_EQ(engine->calls, std::vector<std::string>{"release"});
    auto license = std::dynamic_pointer_cast<PathmateSimpleTCController>(page->viewController());
    ASSERT_NE(license, nullptr);
    license->view()->setFrame({0, 0, 375, 667});
    const auto& web = license->webView();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->html(), std::optional<std::string>("<p>Terms of <a href='https://example.invalid'>Alpha</a></p>"));
    EXPECT_EQ(web->baseURL(), std::nullopt);
    EXPECT_FALSE(web->options().dataDetectors);
    EXPECT_TRUE(web->options().loadsSynchronously);
    EXPECT_EQ(web->userStyleSheet().rfind("a:link {color: rgba(", 0), 0u);
    EXPECT_EQ(web->scripts().size(), 3u) << "the colour scripts are recorded, never run";

    auto event = page->offlineLicense();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->deviceID(), watch);
    EXPECT_EQ(event->documentationID(), ZEBTermsConditionsController::kOfflineTermsID);

    license->agree();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(license->presentedViewController());
    ASSERT_NE(alert, nullptr) << "agreeing asks for confirmation";
    ASSERT_TRUE(alert->_tapActionTitled("CANCEL"));
    EXPECT_EQ(event->eventType(), 0) << "cancel records nothing";
    license->agree();
    alert = std::dynamic_pointer_cast<UXAlertController>(license->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->_tapActionTitled("AGREE"));
    runUntilQuiet(5);
    EXPECT_EQ(event->eventType(), VXTermsEvent::kAcceptedEventType);
    EXPECT_GT(event->eventDate(), 0);
    EXPECT_EQ(requests("deleteMarker"), 0u) << "no warranty marker to delete";
    // The test registry has no acknowledgement service: the failure is logged and setup goes on.
    EXPECT_FALSE(log().linesAtLevel(KQLogLevel::Error).empty());
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"release", "done"}));
}

TEST_F(ZEBTermsConditionsTests, DisagreeingCancelsSetupAndTheGraceFollowsTheExchangePage) {
    launchWithWatch(3);
    makePage();
    page->offlineTermsResponse("terms");
    auto license = std::dynamic_pointer_cast<PathmateSimpleTCController>(page->viewController());
    ASSERT_NE(license, nullptr);
    license->disagree();
    EXPECT_TRUE(log().contains("User Disagreed to terms. Cancel Setup."));
    EXPECT_EQ(page->waitScreenPushGracePeriod(),
              ZEBInitialProperyExchangeViewController::controllerNeedsToRun() ? 3.0 : 5.0);
}

class ZEBSetupFinishedTests : public ZEBSetupPageTest {
protected:
    void TearDown() override {
        page.reset();
        ZEBSetupPageTest::TearDown();
    }
    void makePage() {
        page = ZEBSetupFinishedViewController::init();
        engine->held = page;
        page->setDelegate(engine);
        page->view()->setFrame({0, 0, 375, 667});
        runUntilIdle();
    }
    std::shared_ptr<ZEBSetupFinishedViewController> page;
};

TEST_F(ZEBSetupFinishedTests, TheProgressViewSitsByWatchSizeAndScreenScale) {
    struct Case {
        int64_t size;
        double scale;
        GRPoint origin;
    };
    const Case cases[] = {{2, 3, {32, 85}},   {7, 3, {27, 82}},   {8, 3, {26.5, 82}}, {5, 3, {30.5, 82}},
                          {2, 2, {27, 64}},   {7, 2, {24, 62.5}}, {8, 1, {24, 62.5}}, {5, 2, {23, 62}}};
    for (const Case& c : cases) {
        const GRPoint p = ZEBSetupFinishedViewController::progressOriginForSizeCodeScale(c.size, c.scale);
        EXPECT_EQ(p.x, c.origin.x) << c.size << "@" << c.scale;
        EXPECT_EQ(p.y, c.origin.y) << c.size << "@" << c.scale;
    }
}

TEST_F(ZEBSetupFinishedTests, TheHoldLastsUntilTheWatchIsPreparedAndIsReleasedOnce) {
    launchWithWatch(3);
    makePage();
    EXPECT_EQ(page->holdBeforeDisplaying(), std::optional<bool>(true));
    const auto sent = app->zizaziController()->requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "prepareForInitialSync"), sent.end());
    auto normalRequests = [&] {
        const std::string wanted = "compatibilityState 4 " + watch.UUIDString();
        const auto all = registry->pairingRequests();
        return std::count(all.begin(), all.end(), wanted);
    };
    const auto before = normalRequests();
    for (int i = 0; i < 2; ++i)
        KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziWatchPreparedForInitialSyncNotification);
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"release"});
    EXPECT_EQ(normalRequests(), before + 1) << "past the configure state, the watch is asked into its normal state, once";

    registry->publishStatus(watch, ZEBSetupFinishedViewController::kMigratingStatus, 3);
    runUntilIdle();
    EXPECT_EQ(page->holdBeforeDisplaying(), std::optional<bool>(false)) << "no hold while migrating";
}

TEST_F(ZEBSetupFinishedTests, AnActiveWatchChangeIsLoggedOnTheMainQueueNotInThePost) {
    launchWithWatch(3);
    makePage();
    const std::string line = "(ZEBSetupFinishedViewController) Active Watch Changed during Latchwell.";
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidBecomeActive);
    EXPECT_FALSE(log().contains(line));
    runUntilIdle();
    EXPECT_EQ(log().count(line), 1u);
}

TEST_F(ZEBSetupFinishedTests, CoordinatorProgressAndAlertsFinishThePageUnlessTheUserReset) {
    launchWithWatch(3);
    auto coordinator = ZEBGlobalAlertPresentationCoordinator::sharedInstance();
    makePage();
    ASSERT_FALSE(page->isSyncComplete());
    EXPECT_EQ(page->titleLabel()->text(), std::optional<std::string>("WATCH_IS_SYNCING"));
    EXPECT_FALSE(page->progressView()->isHidden());

    page->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*coordinator, 0.99);
    runUntilIdle();
    EXPECT_FALSE(page->isSyncComplete());
    EXPECT_EQ(QDRZizaziInitialSyncProgress(), 99);
    EXPECT_DOUBLE_EQ(page->progressView()->currentProgress(), 0.99);
    for (ZEBGlobalAlertType other : {ZEBGlobalAlertType(1), ZEBGlobalAlertType(2)}) {
        bool completed = false;
        page->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, other, [&] { completed = true; });
        runUntilIdle();
        EXPECT_TRUE(completed);
        EXPECT_FALSE(page->isSyncComplete()) << "alert " << other;
    }
    page->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*coordinator, 1.0);
    runUntilIdle();
    EXPECT_TRUE(page->isSyncComplete());
    EXPECT_EQ(page->titleLabel()->text(), std::optional<std::string>("FEATURE_TITLE")) << "watch OS 3 or later";
    EXPECT_FALSE(page->doneButton()->isHidden());
    page->setIsSyncComplete(false);
    EXPECT_TRUE(page->isSyncComplete()) << "a finished page never goes back";

    // After a reset neither full progress nor the dismissed syncing alert finishes it.
    page.reset();
    makePage();
    page->resetPromptAnswered(true);
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(20), 1u);
    runUntilIdle();
    const auto requests = registry->pairingRequests();
    EXPECT_NE(std::find_if(requests.begin(), requests.end(),
                           [&](const std::string& r) { return r.rfind("unpair " + watch.UUIDString(), 0) == 0; }),
              requests.end());
    page->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*coordinator, 1.0);
    page->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*coordinator, ZEBGlobalAlertTypeSyncing, nullptr);
    runUntilIdle();
    EXPECT_FALSE(page->isSyncComplete());
}

TEST_F(ZEBSetupFinishedTests, AnOlderWatchFinishesWithAnEmptyTitleAndADismissedSyncingAlertFinishes) {
    launchWithWatch(3, "2.2");
    makePage();
    page->globalAlertPresentationCoordinatorDismissAlertWithCompletion(
        *ZEBGlobalAlertPresentationCoordinator::sharedInstance(), ZEBGlobalAlertTypeSyncing, nullptr);
    runUntilIdle();
    EXPECT_TRUE(page->isSyncComplete());
    EXPECT_EQ(page->titleLabel()->text(), std::optional<std::string>(""));
    EXPECT_FALSE(page->watchView()->isHidden());
    EXPECT_EQ(page->appTitleLabel()->text(), std::optional<std::string>("SYNC_DETAIL_TITLE"));
}

TEST_F(ZEBSetupFinishedTests, ContinueTwinSyncCountsAnUnreachableCoordinatorAsComplete) {
    launchWithWatch(3);
    makePage();
    ASSERT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncAskCoordinator);
    page->continueTwinSync();
    EXPECT_TRUE(page->isSyncComplete());
    EXPECT_TRUE(log().contains("requestInitialSyncStateForPairingIdentifier error:"));
}

TEST_F(ZEBSetupFinishedTests, WithoutAnActiveWatchAppearingResetsSetup) {
    launchWithWatch(3);
    app->updateActiveWatch(nullptr);
    makePage();
    page->viewDidAppear(false);
    EXPECT_TRUE(log().contains("ERROR!! pairedTrovik was nil!!"));
}

}  // namespace
