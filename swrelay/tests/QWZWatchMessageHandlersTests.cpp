#include "swrelay/Daemon/QWZWatchMessageHandlers.h"

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/security/KQInstallAuthorizationTesting.h"
#include "platform/testing/XQTestUnlockManager.h"
#include "swrelay/Daemon/QWZInstallationMonitor.h"
#include "platform/kits/softwareupdate/QWZDownload.h"
#include "swrelay/Shared/QWZTransaction.h"
#include "swrelay/tests/QWZRelayTest.h"

namespace {

class QWZWatchMessageHandlersTests : public QWZRelayTest {
protected:
    void SetUp() override {
        QWZRelayTest::SetUp();
        badgePosts = std::make_shared<int>(0);
        auto posts = badgePosts;
        token = KQKelpra::registerDispatch(QWZBadgeUpdateNotification, KQQueue::main(), [posts](int) { ++*posts; });
    }
    void TearDown() override {
        KQKelpra::cancel(token);
        QWZRelayTest::TearDown();
    }
    std::optional<bool> syncedBadge() {
        auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(QWZCompanionDomain, watch, storePath());
        bool exists = false;
        const bool value = accessor->boolForKeyKeyExistsAndHasValidFormat(QWZBadgedForSoftwareUpdateKey, &exists);
        return exists ? std::optional<bool>(value) : std::nullopt;
    }
    static KQValue iconBadge() { return KQApplicationLauncher::badgeValue(QWZCompanionAppBundleIdentifier); }
    static KQErrorRef errorOf(const KQDictionary& reply) { return QWZUnarchivedObjectForKey<KQError>(reply, QWZErrorKey); }
    static KQValue error(int64_t code) { return QWZArchivedDataForObject(KQValue(KQError::make("WatchUpdate", code))); }

    std::shared_ptr<int> badgePosts;
    int token = 0;
};

// The daemon's own endpoint, noting what start-up does to it and whether the listener is up yet.
class RecordingEndpoint : public QWZMessageEndpoint {
public:
    static std::shared_ptr<RecordingEndpoint> make() { return std::shared_ptr<RecordingEndpoint>(new RecordingEndpoint()); }
    void resume() override {
        steps.push_back("resume");
        QWZMessageEndpoint::resume();
    }
    void setHandlerForMessagesOfTypes(QWZMessageHandler handler, const std::vector<std::string>& types) override {
        std::string step;
        for (const auto& type : types) step += (step.empty() ? "" : "+") + type;
        if (KQQIPCTesting::isListening(QWZServiceName)) step += " (listening)";
        steps.push_back(step);
        QWZMessageEndpoint::setHandlerForMessagesOfTypes(std::move(handler), types);
    }
    std::vector<std::string> steps;
};

TEST_F(QWZWatchMessageHandlersTests, StartRegistersTheHandlersBeforeResumingAndDisplayTermsBeforeListening) {
    daemon->listener->cancel();  // gives the service name back
    daemon.reset();
    runUntilIdle();
    ASSERT_FALSE(KQQIPCTesting::isListening(QWZServiceName));
    log().clear();
    auto endpoint = RecordingEndpoint::make();
    daemon = QWZDaemon::startWithEndpoint(endpoint);
    EXPECT_EQ(endpoint->steps,
              (std::vector<std::string>{"FetchDocumentation", "DownloadProgress",
                                        "InstallationCanProceed+InstallationWillProceed", "ShowDownloadandPrepareError",
                                        "ScanResult", "InstallResult", "ShowInstallError", "RetrieveSsoToken",
                                        "BadgeZizaziApp", "ShowUpdateAvailable", "CreateUnlockStash", "PerformMigration",
                                        "UserDidAcceptTermsAndConditionsChanged", "UserInstallRequestTypeChanged",
                                        "GetCompanionLockState", "UnlockCompanion", "TrovikOSVersionDidChange",
                                        "ShowCoupraConditions", "resume", "DisplayTerms"}));
    EXPECT_TRUE(KQQIPCTesting::isListening(QWZServiceName));
    std::vector<std::string> milestones;
    for (const auto& text : log().texts())
        if (text == "resumed QLX endpoint" || text == "activated QIPC peer connection listener") milestones.push_back(text);
    EXPECT_EQ(milestones, (std::vector<std::string>{"resumed QLX endpoint", "activated QIPC peer connection listener"}));
}

TEST_F(QWZWatchMessageHandlersTests, TheMigrationRunsOnlyUnderTheGatingPropertyWhileTheVersionIsLow) {
    auto prefs = KQPreferences::sharedInstance();
    KQAssetsTesting::reset();
    QWZMigrateDefaults();  // the gating property answers no
    EXPECT_TRUE(KQAssetsTesting::journal().empty());
    EXPECT_FALSE(prefs->copyDomain(QWZPreferencesDomain).contains(QWZDefaultsCleanupVersionKey));

    KQDeviceTesting::setAnswer(KQDeviceAnswerAllowsAssetServerOverride, true);
    prefs->setValueForKey(QWZPreferencesDomain, QWZDefaultsCleanupVersionKey, int64_t{1});
    QWZMigrateDefaults();
    std::vector<std::string> steps;
    for (const auto& e : KQAssetsTesting::journal()) steps.push_back(e.kind + " " + e.type + (e.url ? " set" : ""));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "serverURL com.orvane.Trunkset.SoftwareUpdate",
                         "serverURL com.orvane.Trunkset.SoftwareUpdateInstallerLibrary",
                         "serverURL com.orvane.Trunkset.WatchSoftwareUpdateDocumentation",
                         "defaultServerURL com.orvane.Trunkset.SoftwareUpdate",
                         "defaultServerURL com.orvane.Trunkset.SoftwareUpdateInstallerLibrary",
                         "defaultServerURL com.orvane.Trunkset.WatchSoftwareUpdateDocumentation"}));
    EXPECT_EQ(prefs->integerForKey(QWZPreferencesDomain, QWZDefaultsCleanupVersionKey), 2);
    QWZMigrateDefaults();
    EXPECT_EQ(KQAssetsTesting::journal().size(), 6u);
}

TEST_F(QWZWatchMessageHandlersTests, FetchDocumentationAnswersTheDocumentationOrAnError) {
    auto missing = watchSends({{QWZMessageTypeKey, QWZMessageTypeFetchDocumentation}});
    ASSERT_EQ(missing.size(), 1u);
    ASSERT_TRUE(errorOf(missing[0]));
    EXPECT_EQ(errorOf(missing[0])->code(), 1);
    EXPECT_EQ(errorOf(missing[0])->localizedDescription(), "Missing Descriptor key in message");

    KQAssetsTesting::publishAsset(QWZDocumentationAssetType, "doc", {{"Device", "Wrist66,12"}, {"SWDocumentationID", "D1"}});
    auto found = watchSends({{QWZMessageTypeKey, QWZMessageTypeFetchDocumentation},
                             {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor("6.0", "D1")))}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(QWZUnarchivedObjectForKey<QWZDocumentation>(found[0], QWZDocumentationKey));
    EXPECT_EQ(QWZTransaction::openCount(), 0);

    auto none = watchSends({{QWZMessageTypeKey, QWZMessageTypeFetchDocumentation},
                            {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor("6.0", "D2")))}});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(errorOf(none[0])->code(), 7);
}

TEST_F(QWZWatchMessageHandlersTests, TheBadgeFollowsTheWatchUnlessSwitchedOff) {
    auto client = connect();
    send(client, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    watchSends({{QWZMessageTypeKey, QWZMessageTypeBadgeZizaziApp}});
    EXPECT_EQ(iconBadge().integerValue(), 1);
    EXPECT_EQ(syncedBadge(), true);
    EXPECT_EQ(*badgePosts, 1);

    // A scan error of another code leaves it; code 4 clears it, and the result is still relayed.
    watchSends({{QWZMessageTypeKey, QWZMessageTypeScanResult}, {QWZErrorKey, error(5)}});
    EXPECT_EQ(iconBadge().integerValue(), 1);
    watchSends({{QWZMessageTypeKey, QWZMessageTypeScanResult}, {QWZErrorKey, error(4)}});
    EXPECT_TRUE(iconBadge().isNil());
    EXPECT_EQ(syncedBadge(), false);
    EXPECT_EQ(*badgePosts, 2);
    ASSERT_EQ(client->types(), (std::vector<std::string>{"ScanResult", "ScanResult"}));
    EXPECT_EQ(errorIn(client->received[1])->code(), 4);

    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(QWZPreferencesDomain, QWZDisableAvailabilityAlertsKey, false);
    watchSends({{QWZMessageTypeKey, QWZMessageTypeBadgeZizaziApp}});
    EXPECT_EQ(iconBadge().integerValue(), 1);
    prefs->setValueForKey(QWZPreferencesDomain, QWZDisableAvailabilityAlertsKey, true);
    QWZBadgeCompanionApp(0);
    watchSends({{QWZMessageTypeKey, QWZMessageTypeBadgeZizaziApp}});
    EXPECT_TRUE(iconBadge().isNil());
    EXPECT_TRUE(log().contains("Not displaying update alert due to default setting"));

    // Without an active watch only the icon changes.
    const int posts = *badgePosts;
    registry->setActiveDevice(std::nullopt);
    QWZBadgeCompanionApp(1);
    runUntilIdle();
    EXPECT_EQ(iconBadge().integerValue(), 1);
    EXPECT_EQ(syncedBadge(), false);
    EXPECT_EQ(*badgePosts, posts);
    EXPECT_TRUE(log().contains("failed to get pairingID and pairingDataStorePath. Skipping badging."));

    // An icon that cannot take the badge is logged and the steps go on.
    KQApplicationTesting::uninstallApplication("com.orvane.Zizazi");
    QWZBadgeCompanionApp(0);
    EXPECT_TRUE(log().containsLine("failed to badge zizazi app: 1"));
    EXPECT_EQ(log().count("failed to get pairingID and pairingDataStorePath. Skipping badging."), 2u);
}

TEST_F(QWZWatchMessageHandlersTests, AnInstallResultWithoutErrorClearsTheBadgeAndRecordsTheInstall) {
    auto client = connect();
    send(client, {{QWZMessageTypeKey, QWZMessageTypeAddClient}});
    QWZBadgeCompanionApp(1);
    auto documented = descriptor("7.0");
    documented->setDocumentation(QWZDocumentation::initWithDocumentationBundleURL(KQURL::URLWithString("file:///d")));

    // The documentation fetch fails: the error travels, nothing is recorded.
    watchSends({{QWZMessageTypeKey, QWZMessageTypeInstallResult},
                {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor("7.0", "NONE")))}});
    EXPECT_EQ(iconBadge().integerValue(), 1);
    EXPECT_FALSE(QWZInstallationMonitor::sharedInstallationMonitor()->descriptorBeingInstalled());
    ASSERT_EQ(client->received.size(), 1u);
    EXPECT_EQ(errorIn(client->received[0])->code(), 7);

    watchSends({{QWZMessageTypeKey, QWZMessageTypeInstallResult},
                {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(documented))}});
    EXPECT_TRUE(iconBadge().isNil());
    auto installing = QWZInstallationMonitor::sharedInstallationMonitor()->descriptorBeingInstalled();
    ASSERT_TRUE(installing);
    EXPECT_EQ(installing->productVersion(), "7.0");
    EXPECT_EQ(client->types(), (std::vector<std::string>{"InstallResult", "InstallResult"}));

    // Now the relay answers for the watch, until it reports its new version.
    send(client, {{QWZMessageTypeKey, QWZMessageTypeScanForUpdates}});
    EXPECT_EQ(client->types().back(), "ScanResult");
    watchSends({{QWZMessageTypeKey, QWZMessageTypeTrovikOSVersionDidChange}});
    EXPECT_FALSE(QWZInstallationMonitor::sharedInstallationMonitor()->descriptorBeingInstalled());
    EXPECT_FALSE(fileExists(storePath() + "/trovik-is-installing"));
}

TEST_F(QWZWatchMessageHandlersTests, AlertsFromTheWatch) {
    KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Alternate; });
    watchSends({{QWZMessageTypeKey, QWZMessageTypeUnlockCompanion},
                {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor("8.0")))}});
    runUntilIdle();
    ASSERT_EQ(watchReceived(), std::vector<std::string>{"InstallUpdate"});
    EXPECT_EQ(QWZUnarchivedObjectForKey<QWZDescriptor>(decode(peer->received()[0]), QWZDescriptorKey)->productVersion(),
              "8.0");
    watchSends({{QWZMessageTypeKey, QWZMessageTypeShowUpdateAvailable}});
    watchSends({{QWZMessageTypeKey, QWZMessageTypeShowDownloadandPrepareError}, {QWZErrorKey, error(8)}});
    watchSends({{QWZMessageTypeKey, QWZMessageTypeShowInstallError}, {QWZErrorKey, error(18)}});  // shows nothing
    std::vector<std::string> headers;
    for (const auto& a : KQUserAlertTesting::alerts()) headers.push_back(a.header);
    EXPECT_EQ(headers, (std::vector<std::string>{"Unlock to Install", "Watch Update Available", "Unable to Download Update"}));
    EXPECT_TRUE(log().contains("Download error: "));
}

TEST_F(QWZWatchMessageHandlersTests, TermsAreShownOnlyWhenRequestedAndNotAccepted) {
    struct Case {
        bool requested, accepted, fails, shown;
    };
    for (const auto& c : {Case{true, false, false, true}, Case{true, true, false, false}, Case{false, false, false, false},
                          Case{true, false, true, false}}) {
        KQUserAlertTesting::reset();
        peer->onData([c](QLXScriptedPeer& p, const QLXPeerMessage& m) {
            if (decode(m).get(QWZMessageTypeKey).stringValue() != QWZMessageTypeQueryManagerState) return;
            auto d = descriptor("9.0");
            d->setDisplayTermsRequested(c.requested);
            d->setUserDidAcceptTermsAndConditions(c.accepted);
            if (c.fails)
                p.replyData(m, encode({{QWZErrorKey, QWZArchivedDataForObject(KQValue(KQError::make("W", 1)))}}));
            else
                p.replyData(m, encode({{QWZDescriptorKey, QWZArchivedDataForObject(KQValue(d))}}));
        });
        watchSends({{QWZMessageTypeKey, QWZMessageTypeDisplayTerms}});
        runUntilIdle();
        EXPECT_EQ(KQUserAlertTesting::alerts().size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(KQUserAlertTesting::alerts()[0].header, "New Terms and Conditions");
        }
    }
    EXPECT_TRUE(log().contains("Don't need to display terms notification"));
}

TEST_F(QWZWatchMessageHandlersTests, RequestsThePhoneAnswers) {
    auto lock = watchSends({{QWZMessageTypeKey, QWZMessageTypeGetCompanionLockState}});
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(QWZUnarchivedObjectForKey(lock[0], QWZCompanionLockStateKey, KQValueClasses::number()).integerValue(), 0);

    KQInstallAuthorizationTesting::setTicket(KQData{9, 8, 7});
    auto sso = watchSends({{QWZMessageTypeKey, QWZMessageTypeRetrieveSsoToken}});
    ASSERT_EQ(sso.size(), 1u);
    EXPECT_EQ(QWZUnarchivedObjectForKey(sso[0], QWZSsoTokenKey, KQValueClasses::data()).dataValue(), (KQData{9, 8, 7}));
    KQInstallAuthorizationTesting::failNextRequest(-1, KQError::make("Auth", -1));
    auto failed = watchSends({{QWZMessageTypeKey, QWZMessageTypeRetrieveSsoToken}});
    EXPECT_EQ(errorOf(failed.at(0))->code(), 14);

    // No unlock manager: an error reply.
    auto unreachable = watchSends({{QWZMessageTypeKey, QWZMessageTypeCreateUnlockStash}});
    EXPECT_EQ(errorOf(unreachable.at(0))->code(), 17);

    auto manager = XQTestUnlockManager::init();
    manager->startListening();
    struct Case {
        bool supported;
        bool alertFails;
        const char* answer;
    };
    for (const auto& c : {Case{true, false, QWZCreatedUnlockStash}, Case{false, false, QWZTwinUnlockNotSupported},
                          Case{false, true, QWZTwinUnlockNotSupported}}) {
        KQUserAlertTesting::reset();
        manager->setUnlockEnabled(c.supported);
        if (c.alertFails) KQUserAlertTesting::failNextCreation(4);
        auto replies = watchSends({{QWZMessageTypeKey, QWZMessageTypeCreateUnlockStash}});
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].get(QWZCreateUnlockStashResponseKey).stringValue(), c.answer);
        const bool alertShown = !c.supported && !c.alertFails;
        EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), alertShown ? 1u : 0u);
        if (alertShown) {
            EXPECT_EQ(KQUserAlertTesting::alerts()[0].header, "Enter Passcode on Watch");
        }
    }
    EXPECT_TRUE(log().contains("failed to display notification: 4"));
    manager->invalidate();
}

TEST_F(QWZWatchMessageHandlersTests, PerformMigrationPurgesOtherDocumentation) {
    KQAssetsTesting::seedInstalledAsset(QWZDocumentationAssetType, "old", {{"SWDocumentationID", "OLD"}});
    KQAssetsTesting::seedInstalledAsset(QWZDocumentationAssetType, "new", {{"SWDocumentationID", "NEW"}});
    watchSends({{QWZMessageTypeKey, QWZMessageTypePerformMigration},
                {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor("9.1", "NEW")))}});
    runUntilIdle();
    auto purges = KQAssetsTesting::journal("purge");
    ASSERT_EQ(purges.size(), 1u);
    EXPECT_EQ(purges[0].assetId, "old");
    EXPECT_EQ(QWZTransaction::openCount(), 0);
}

}  // namespace
