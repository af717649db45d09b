/*
 * Drives the sign-in pages of the setup flow together with the setup engine that acts as their
 * delegate. A test first calls phone(), which writes the account seed file and registers a test
 * watch with chosen capabilities, then creates pages and hands them the engine. Results of a
 * sign-in are kept as flags on the engine, and the pages' decision whether to run reads those
 * flags along with the accounts and capabilities. Watch answers, analytics events and follow-up
 * items are recorded outside the engine, so they survive replacing it and are reset around each
 * test. Most results arrive only after the loop has been run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/accounts/ZEBOrvaneIDController.h"
#include "companion/accounts/ZEBServiceLoginPages.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/setup/ZEBSpinnerPageController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/setupsupport/QDRSetupAnalyticsReporter.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/accounts/ATMessagingAccounts.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/followup/XFFollowUpController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

using Service = ZEBServiceLoginViewController::Service;

// Writes the PRID under both "personID" and "profileID", so one helper serves cloud and messaging
// accounts. A media store account takes its identity from the media store's own record, so for
// that kind the number here does not set one.
KQDictionary account(const char* id, const char* type, const char* user, const char* prid, KQArray services = {}) {
    return {{"identifier", id}, {"type", type}, {"username", user}, {"personID", prid}, {"profileID", prid}, {"services", services}};
}

class ZEBServiceLoginPagesTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        XFFollowUpTesting::reset();
        ATPairedDeviceAccountsTesting::reset();
        QDRSetupAnalyticsReporter::resetForTesting();
        engine = ZEBSetupController::init({});
    }
    // The engine goes before the registry. The service lists must be emptied too, since loading a
    // seed with a "services" array fills them, and the seed file is removed so that stores in
    // later tests do not load it.
    void TearDown() override {
        engine.reset();
        registry.reset();
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
        QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {});
        std::filesystem::remove(KQRoot::resolve(ATAccountStoreSeedPath));
        XFFollowUpTesting::reset();
        ATPairedDeviceAccountsTesting::reset();
        QDRZizaziPerformanceMonitor::setRecordingMetrics(false);
        KQTestEnvironment::TearDown();
    }
    // Call this before creating anything that should see the accounts, because a store loads the
    // seed when it is created. The old registry is released before the new one starts listening,
    // so two never exist at once. An ASSERT that fails in here leaves only this helper; the
    // calling test goes on.
    void phone(KQArray accounts, std::set<std::string> capabilities = {}) {
        const std::string path = KQRoot::resolve(ATAccountStoreSeedPath);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(KQPlist::write(accounts, path, KQPlistFormat::XML));
        registry.reset();
        VXTestRegistryDevice device;
        device.capabilities = std::move(capabilities);
        registry = VXTestRegistry::initListeningWithDevice(device);
    }
    std::shared_ptr<ZEBSetupController> engine;
    std::shared_ptr<VXTestRegistry> registry;
};

// A page runs when its account exists, the watch has the needed capability, and no earlier sign-in
// has covered it. Each row changes one of these conditions, so a wrong result points at the
// condition that broke.
TEST_F(ZEBServiceLoginPagesTests, EachPageRunsOnlyWhileItsServiceStillNeedsSigningIn) {
    const KQArray cloud = {account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")};
    // One messaging account serves both messaging and video calling, and it shares name and PRID
    // 42 with the cloud account.
    const KQArray tied = {account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"),
                          account("m", ATAccountTypeIdentifierIdentityServices, "a@x", "42",
                                  KQArray{QLXServiceNameChirva, QLXServiceNameOcutel})};
    // Both the name and the PRID (7 against 42) differ from the cloud account's, so a cloud
    // sign-in does not cover messaging here.
    const KQArray apart = {account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"),
                           account("m", ATAccountTypeIdentifierIdentityServices, "b@y", "7", KQArray{QLXServiceNameChirva})};
    const KQArray store = {account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"),
                           account("s", ATAccountTypeIdentifierHarvelStore, "a@x", "42")};
    struct Case {
        const char* name;
        Service service;
        KQArray accounts;
        std::set<std::string> capabilities;
        // Puts the engine into the state that earlier steps of the setup would have left, without
        // going through those steps.
        std::function<void(ZEBSetupController&)> flags;
        bool runs;
    };
    auto none = [](ZEBSetupController&) {};
    // Compare the two rows for tied video calling: accounts, capability and the cloud flag are the
    // same, and the page is skipped. Adding the combined failure flag alone makes it run, because
    // the cloud sign-in then no longer stands for video calling.
    const std::vector<Case> cases{
        {"cloud", Service::Nimbrel, cloud, {}, none, true},
        {"cloud signed in silently", Service::Nimbrel, cloud, {}, [](ZEBSetupController& e) { e.setSilentNimbrelSignInWasSuccessful(true); }, false},
        {"no cloud account", Service::Nimbrel, {}, {}, none, false},
        {"messaging of the signed-in cloud identity", Service::Chirva, tied, {}, [](ZEBSetupController& e) { e.setHasSignedInToNimbrel(true); }, false},
        {"messaging of another identity", Service::Chirva, apart, {}, [](ZEBSetupController& e) { e.setHasSignedInToNimbrel(true); }, true},
        {"video calling without the capability", Service::Ocutel, tied, {}, none, false},
        {"video calling tied to the cloud", Service::Ocutel, tied, {ZEBOcutelCapability},
         [](ZEBSetupController& e) { e.setHasSignedInToNimbrel(true); }, false},
        {"video calling after a combined failure", Service::Ocutel, tied, {ZEBOcutelCapability},
         [](ZEBSetupController& e) { e.setHasSignedInToNimbrel(true); e.setHasCombinedQLXSignInFailed(true); }, true},
        {"store without the capability", Service::HarvelStore, store, {}, none, false},
        {"store already signed in", Service::HarvelStore, store, {ZEBHarvelStoreCapability},
         [](ZEBSetupController& e) { e.setHasSignedInToHarvelStore(true); }, false},
        {"store", Service::HarvelStore, store, {ZEBHarvelStoreCapability}, none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        phone(c.accounts, c.capabilities);
        // A new engine for each row keeps flags set by one row from deciding the next.
        engine = ZEBSetupController::init({});
        c.flags(*engine);
        EXPECT_EQ(ZEBServiceLoginViewController::controllerNeedsToRunForService(c.service, engine), c.runs);
        // The tied rows list their account under both services. Clearing the lists here stops it
        // from being found in rows that have other accounts.
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
        QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {});
    }
}

// The hold waits for several things that can end in either order. Here the silent sign-in ends
// first while the property answer is kept back, which shows that a failed silent sign-in still has
// to wait for the properties, whereas a successful one ends the hold at once because the page is
// skipped.
TEST_F(ZEBServiceLoginPagesTests, TheCloudHoldEndsWithTheLastOfSilentSignInPropertiesAndRegionAndIsTimed) {
    struct Case {
        const char* name;
        bool silentSuccess;
        bool shown;
    };
    for (const Case c : {Case{"silent sign-in failed: shown once the properties are in", false, true},
                         Case{"silent sign-in succeeded: skipped", true, false}}) {
        SCOPED_TRACE(c.name);
        phone({account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")});
        ATPairedDeviceAccountsTesting::reset();
        // Property answers stay pending until answerHeldPropertyUpdates(), which lets the test
        // choose the order of events. This has to be in force before the hold starts, as the hold
        // itself asks for the refresh.
        ATPairedDeviceAccountsTesting::holdPropertyUpdates(true);
        // Turned on before the hold begins, because the last check reads the timing of that hold.
        // TearDown() turns it off again.
        QDRZizaziPerformanceMonitor::setRecordingMetrics(true);
        engine = ZEBSetupController::init({});
        auto page = ZEBNimbrelLoginViewController::init();
        page->setDelegate(engine);
        ASSERT_TRUE(engine->waitingForSilentNimbrelSignInToComplete());
        EXPECT_EQ(page->holdBeforeDisplaying(), std::optional<bool>(true));
        EXPECT_EQ(ATPairedDeviceAccountsTesting::propertyUpdateCount(), 1u) << "the hold refreshes the account's properties";
        // The test plays the part of the flow here and tells the engine that the page wants to be
        // held; the engine then tracks the hold and shows the wait screen.
        engine->pathmateControllerHoldBeforePresentingPathmateController(nullptr, page);
        runUntilIdle();
        EXPECT_TRUE(engine->pathmateControllerIsBeingHeldOff(page)) << "still waiting for the silent sign-in";
        // The two steps stand on either side of the 3 second mark: at 2.9 s there is no spinner
        // yet, at 2.9 + 0.2 = 3.1 s it is on top.
        advance(2.9);
        EXPECT_EQ(kq::as<ZEBSpinnerPageController>(engine->navigationController()->topViewController()), nullptr);
        advance(0.2);
        auto waiting = kq::as<ZEBSpinnerPageController>(engine->navigationController()->topViewController());
        ASSERT_NE(waiting, nullptr) << "the wait screen after 3 s";
        EXPECT_EQ(waiting->label()->text(), std::optional<std::string>(page->localizedDescription()));
        // Type 0 is the cloud account. The engine is the silent sign-in's delegate, so calling it
        // directly replaces a real sign-in attempt.
        engine->orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(0, c.silentSuccess);
        runUntilIdle();
        // On success the hold is already over at this point; on failure it goes on until the
        // properties are answered below.
        EXPECT_EQ(engine->pathmateControllerIsBeingHeldOff(page), !c.silentSuccess) << "the properties are not in yet";
        ATPairedDeviceAccountsTesting::answerHeldPropertyUpdates();
        runUntilQuiet(5);
        EXPECT_FALSE(engine->pathmateControllerIsBeingHeldOff(page));
        // The hold ends in both cases, but only after a failed silent sign-in does the page become
        // the one on display.
        EXPECT_EQ(engine->topPathmateController() == page, c.shown);
        EXPECT_TRUE(page->hasUpdatedOrvaneAccountProperties());
        // Holds even when the page was skipped: the refresh that started with the hold still
        // finishes and its account is saved.
        EXPECT_EQ(ATPairedDeviceAccountsTesting::verifiedAccountIdentifiers(), std::vector<std::string>{"c"});
        EXPECT_TRUE(QDRZizaziAggregateReporter::lastTimingNamed("NimbrelHoldActivity").has_value());
        // Released here so that the next round's phone() does not replace the registry underneath
        // a living engine, the same order as in TearDown().
        engine.reset();
    }
}

// Three outcomes give three events in the order they happen: silent success is "pair 0", a skip is
// "pair 2" and a sign-in on the page is "pair 1". A change of these numbers changes what the
// analytics record.
TEST_F(ZEBServiceLoginPagesTests, TheCloudPageRecordsWhereItsSignInWent) {
    phone({account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")});
    engine->setSilentNimbrelSignInWasSuccessful(true);
    EXPECT_FALSE(ZEBServiceLoginViewController::controllerNeedsToRunForService(Service::Nimbrel, engine));
    // The first engine is marked as silently signed in. Replacing it gives the page a clean state,
    // while the event already recorded stays with the reporter.
    engine = ZEBSetupController::init({});
    auto page = ZEBNimbrelLoginViewController::init();
    page->setDelegate(engine);
    page->tappedSkipButton();
    page->loggedInSuccessfullyWithPathmateControllerDoneBlock(nullptr);
    runUntilQuiet(5);
    EXPECT_EQ(QDRSetupAnalyticsReporter::recordedSigninEvents(), (std::vector<std::string>{"pair 0", "pair 2", "pair 1"}));
    // Has to be set before the refresh is started, as it applies to the next one only.
    ATPairedDeviceAccountsTesting::failNextPropertyUpdate(KQError::make(ATErrorDomain, 3));
    page->updateOrvaneAccountProperties();
    runUntilQuiet(5);
    EXPECT_TRUE(page->hasUpdatedOrvaneAccountProperties()) << "a failed refresh still ends";
    EXPECT_TRUE(ATPairedDeviceAccountsTesting::verifiedAccountIdentifiers().empty()) << "only a refresh without error is saved";
}

// After a cloud sign-in on the page, the store account is saved to the watch before the done block
// is called. The success sets the engine's store flag, and that flag is what later keeps the store
// page from running.
TEST_F(ZEBServiceLoginPagesTests, AStoreAccountSavedWithTheCloudSignInKeepsTheStorePageFromRunning) {
    phone({account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"), account("s", ATAccountTypeIdentifierHarvelStore, "a@x", "42")},
          {ZEBHarvelStoreCapability});
    ATPairedDeviceAccountsTesting::setResponder([](const ATAccount&, const KQDictionary&) -> KQErrorRef { return nullptr; });
    auto page = ZEBNimbrelLoginViewController::init();
    page->setDelegate(engine);
    bool done = false;
    page->loggedInSuccessfullyWithPathmateControllerDoneBlock([&done] { done = true; });
    // The save is answered through the loop, so done, the recorded save and the engine's flag are
    // looked at only after it has run.
    runUntilQuiet(5);
    EXPECT_TRUE(done);
    ASSERT_EQ(ATPairedDeviceAccountsTesting::saves().size(), 1u);
    EXPECT_EQ(ATPairedDeviceAccountsTesting::saves()[0].accountType, ATAccountTypeIdentifierHarvelStore);
    EXPECT_TRUE(engine->hasSignedInToHarvelStore());
    EXPECT_FALSE(ZEBServiceLoginViewController::controllerNeedsToRunForService(Service::HarvelStore, engine));
}

// Three pages are skipped in a row and exactly one item may be pending afterwards. The cloud and
// store pages therefore have to use one shared identifier instead of posting an item each.
TEST_F(ZEBServiceLoginPagesTests, SkippingTheCloudOrStorePagePostsTheOneFollowUpItem) {
    phone({account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"), account("s", ATAccountTypeIdentifierHarvelStore, "a@x", "42")},
          {ZEBHarvelStoreCapability});
    for (auto page : std::vector<std::shared_ptr<ZEBServiceLoginViewController>>{
             ZEBNimbrelLoginViewController::init(), ZEBHarvelStoreLoginViewController::init(), ZEBOcutelLoginViewController::init()}) {
        page->setDelegate(engine);
        page->tappedSkipButton();
    }
    // Reads the items back through a separate controller with the same client identifier, so what
    // counts is what was posted and not what a page remembers.
    auto pending = XFFollowUpController::initWithClientIdentifier(XKTFollowUpController::baseDomainIdentifier())->pendingFollowUpItems();
    ASSERT_TRUE(pending.has_value());
    ASSERT_EQ(pending->size(), 1u);
    EXPECT_EQ(pending->front()->uniqueIdentifier(), ZEBOrvaneIDFollowUpIdentifier);
    EXPECT_EQ(pending->front()->informativeText(),
              KQBundle::mainBundle()->localizedStringForKey("ORVANEID_FOLLOWUP_DESCRIPTION", {}, "Localizable"));
    // The messaging page offers no skipping, which is why it is absent from the loop above.
    EXPECT_FALSE(ZEBChirvaLoginViewController::init()->allowSkipping());
}

// A combined failure means that the cloud account itself did sign in and only the services tied to
// it did not. The engine ends up with both flags set, and together they let the video calling page
// run although its account shares the cloud identity.
TEST_F(ZEBServiceLoginPagesTests, ACombinedFailureOnTheCloudPageMovesOnAndLetsVideoCallingRun) {
    phone({account("c", ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")});
    auto page = ZEBNimbrelLoginViewController::init();
    page->setDelegate(engine);
    page->signInFailedWithError(KQError::make(OAErrorDomain, OAErrorCombinedSignInFailed, {}));
    runUntilQuiet(5);
    EXPECT_TRUE(engine->hasCombinedQLXSignInFailed());
    EXPECT_TRUE(engine->hasSignedInToNimbrel());
    EXPECT_FALSE(*page->controllerAllowsNavigatingBackTo()) << "no way back after a sign-in";
    // The page moves on without putting up an alert, since for the cloud account this outcome
    // counts as a sign-in.
    EXPECT_EQ(page->presentedViewController(), nullptr);
}

}  // namespace
