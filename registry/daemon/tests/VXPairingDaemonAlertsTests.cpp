// The run-companion-app dialog, its answer and redisplay timer, the last
// unpair reason and the watch-was-updated notices.

#include <filesystem>

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQPersistentTimer.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/store/VXOSTransaction.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kDomain[] = "com.orvane.VeskaRegistry";

class VXPairingDaemonAlertsTest : public VXPairingDaemonTest {
protected:
    void SetUp() override {
        VXPairingDaemonTest::SetUp();
        const fs::path target = pathUnderRoot(VXRegistryPlatformBundlePath);
        fs::create_directories(target);
        fs::copy(VX_TEST_REGISTRY_BUNDLE, target, fs::copy_options::recursive);
        KQApplicationTesting::installApplication(VXPairingDaemon::kCompanionAppBundleIdentifier);
    }
    void show(int type) {
        onDaemonQueue([&] { daemon->displayRunZizaziDialogVariant(type); });
    }
    static KQValue pref(const char* key) { return KQPreferences::sharedInstance()->valueForKey(kDomain, key); }
    std::vector<KQApplicationRequest> opened() {
        std::vector<KQApplicationRequest> requests;
        for (const auto& r : KQApplicationTesting::requests())
            if (r.bundleIdentifier == VXPairingDaemon::kCompanionAppBundleIdentifier && r.kind == KQApplicationRequestKind::OpenApplication)
                requests.push_back(r);
        return requests;
    }
};

TEST_F(VXPairingDaemonAlertsTest, EachDialogTypeShowsItsTextsAndANewOneReplacesTheOld) {
    struct Case {
        int type;
        std::string header;
        bool second;
    };
    const Case cases[] = {{0, "Update Your Watch", true},
                          {1, "Watch Unpaired", true},
                          {2, "Watch Unpaired", false},
                          {3, "Watch Unpaired", false},
                          {4, "Pairing Failed (internal alert)", false},
                          {5, "Watch Unpaired", true}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        show(c.type);
        const auto shown = KQUserAlertTesting::alerts().back();
        EXPECT_EQ(shown.header, c.header);
        EXPECT_EQ(shown.alternateButtonTitle.empty(), !c.second);
        EXPECT_EQ(shown.level, 2);
        EXPECT_EQ(shown.timeout, 0);
        EXPECT_EQ(daemon->runZizaziDialogRunsZizazi(), c.second);
        ASSERT_NE(daemon->runZizaziDialogTransaction(), nullptr);
        EXPECT_EQ(daemon->runZizaziDialogTransaction()->name().rfind("runZizaziDialog." + std::to_string(c.type), 0), 0u);
        EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);  // the one before was taken down
    }
    EXPECT_EQ(KQUserAlertTesting::alerts()[4].defaultButtonTitle, "Got It!");

    // A type above 5 shows nothing and only takes the old one down.
    const size_t before = KQUserAlertTesting::alerts().size();
    show(6);
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), before);
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
    EXPECT_EQ(daemon->runZizaziDialogTransaction(), nullptr);

    // A dialog the platform cannot make leaves nothing behind.
    KQUserAlertTesting::failNextCreation(7);
    show(1);
    EXPECT_TRUE(log().containsLine("Failed to create run zizazi dialog error #7"));
    EXPECT_EQ(daemon->runZizaziDialog(), nullptr);
    EXPECT_EQ(daemon->runZizaziDialogTransaction(), nullptr);

    // Without the bundle's texts, no dialog.
    fs::remove_all(pathUnderRoot(VXRegistryPlatformBundlePath));
    show(1);
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), before);
    EXPECT_EQ(daemon->runZizaziDialogTransaction(), nullptr);
}

TEST_F(VXPairingDaemonAlertsTest, AnyAnswerRecordsTheDismissalAndOnlyTheDefaultButtonOpensTheCompanionApp) {
    struct Case {
        int type;
        KQUserAlertResponse answer;
        bool opens;
    };
    const Case cases[] = {{1, KQUserAlertResponse::Alternate, false},
                          {2, KQUserAlertResponse::Default, false},
                          {1, KQUserAlertResponse::Default, true}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        onDaemonQueue([&] { daemon->setLastUnpairAlertDismissed(false); });
        const size_t openedBefore = opened().size();
        show(c.type);
        KQUserAlertTesting::respond(0, c.answer);
        runUntilIdle();
        EXPECT_TRUE(daemon->lastUnpairAlertDismissed());
        EXPECT_TRUE(pref("lastUnpairAlertDismissed").boolValue());
        EXPECT_EQ(opened().size(), openedBefore + (c.opens ? 1 : 0));
        EXPECT_EQ(daemon->runZizaziDialog(), nullptr);
        EXPECT_EQ(daemon->runZizaziDialogTransaction(), nullptr);
    }
    const auto request = opened().back();
    EXPECT_EQ(request.options.get(KQOpenApplicationOptionPayloadURL).stringValue(), "zizazi://launchedBy=veskaregistryd");
    EXPECT_TRUE(request.options.get(KQOpenApplicationOptionPayloadURLIsSensitive).boolValue());

    // The termination signal takes a dialog down unanswered.
    show(1);
    daemon->sigTerm();
    runUntilIdle();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
    EXPECT_EQ(daemon->runZizaziDialog(), nullptr);
}

TEST_F(VXPairingDaemonAlertsTest, TheRedisplayTimerAsksTheMachineAfterSixtySeconds) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    onDaemonQueue([&] { daemon->setRedisplayRunZizaziDialogTimer(); });
    log().clear();
    auto timer = daemon->redisplayRunZizaziAlertTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->serviceIdentifier(), "com.orvane.veskaregistryd.timer.redisplayrunzizazialert");
    advance(59);
    EXPECT_FALSE(log().contains("event redisplayRunZizaziDialog"));
    advance(2);
    EXPECT_TRUE(log().contains("event redisplayRunZizaziDialog"));

    onDaemonQueue([&] { daemon->clearRedisplayRunZizaziAlertTimer(); });
    EXPECT_EQ(daemon->redisplayRunZizaziAlertTimer(), nullptr);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(VXPairingDaemonAlertsTest, TheLastUnpairReasonIsWrittenCountedAndShownAsItsRulesSay) {
    KQPreferences::sharedInstance()->setValueForKey(kDomain, "lastUnpairAlertDialogPresented", true);
    KQPreferences::sharedInstance()->setValueForKey(kDomain, "lastUnpairReason", int64_t(3));
    start();
    auto update = [&](uint64_t reason) { onDaemonQueue([&] { daemon->updateLastUnpairReason(reason); }); };
    auto counted = [](const std::string& key) {
        return KQDiagnosticsTesting::counterValue("com.orvane.bluetoothregistry." + key).value_or(0);
    };
    // The launch restored the stored values without counting: the legacy key is read once and removed.
    EXPECT_EQ(daemon->lastUnpairReason(), 3u);
    EXPECT_EQ(counted("unpairReasonRestoredFromBackup"), 0);
    EXPECT_TRUE(pref("lastUnpairAlertDialogPresented").isNil());
    EXPECT_TRUE(daemon->lastUnpairAlertDismissed());

    // The same value again writes nothing.
    KQPreferences::sharedInstance()->removeValueForKey(kDomain, "lastUnpairReason");
    update(3);
    EXPECT_TRUE(pref("lastUnpairReason").isNil());

    // A change is written and counted; answered already, so no dialog.
    const size_t alerts = KQUserAlertTesting::alerts().size();
    update(2);
    EXPECT_EQ(pref("lastUnpairReason").integerValue(), 2);
    EXPECT_EQ(counted("unpairReasonOther"), 1);
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), alerts);

    // Reasons 0 and 5 clear the answer without a dialog; the next one shows type 1, reason 4 type 2.
    update(5);
    EXPECT_FALSE(daemon->lastUnpairAlertDismissed());
    EXPECT_FALSE(pref("lastUnpairAlertDismissed").boolValue());
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), alerts);
    update(1);
    EXPECT_EQ(KQUserAlertTesting::alerts().back().header, "Watch Unpaired");
    EXPECT_FALSE(KQUserAlertTesting::alerts().back().alternateButtonTitle.empty());
    update(4);
    EXPECT_EQ(KQUserAlertTesting::alerts().back().defaultButtonTitle, "OK");
    EXPECT_TRUE(KQUserAlertTesting::alerts().back().alternateButtonTitle.empty());
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), alerts + 2);
}

TEST_F(VXPairingDaemonAlertsTest, OnlyTheFirstUpdateOutOfTheFaceGalleryEraAdvertisesTheGallery) {
    struct Case {
        const char* oldBuild;
        const char* newBuild;
        const char* alert;
    };
    const Case cases[] = {
        {"12A100", "14A1", "PairedWatchWasUpdated"},                     // not from the era
        {"13V10", "13S2", "PairedWatchWasUpdated"},                      // still in it
        {"13S100", "14A1", "PairedWatchWasUpdatedCheckoutFaceGallery"},  // leaving it
        {"12S1", "14A1", "PairedWatchWasUpdated"},                       // already advertised
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldBuild);
        neighbours->alertCalls.clear();
        neighbours->alertsEnabled.clear();
        onDaemonQueue([&] { daemon->presentWatchWasUpdatedAlertIfNeededForNewBuildVersionOldBuildVersion(c.newBuild, c.oldBuild); });
        EXPECT_EQ(neighbours->alertCalls, (std::vector<std::string>{std::string("reset ") + c.alert, "present"}));
        EXPECT_EQ(neighbours->alertsEnabled, (std::vector<std::pair<bool, std::string>>{{true, c.alert}}));
    }
    EXPECT_TRUE(pref("hasAdvertisedFaceGallery").boolValue());
}

}  // namespace
