#include "registry/workflows/KWMigrationKeyPusher.h"

#include <gtest/gtest.h>

#include "platform/bluetooth/RVTesting.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQKeychainSync.h"
#include "platform/security/KQKeychainSyncTesting.h"
#include "platform/security/KQKeychainTesting.h"
#include "platform/testing/VXTestRegistry.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/workflows/tests/KWSagaTransactionTestSupport.h"
#include "registry/bluetooth/tests/KWMigrationTestSupport.h"

namespace {

class KWMigrationKeyPusherTest : public KWMigrationKeyTest {
public:
    void SetUp() override {
        KWMigrationKeyTest::SetUp();
        makeKeymaster(true);
        keyVersion = takeKey()->key()->keyVersion();
        keys.clear();

        link = QLXTestLink::install();
        link->pairWatch(bluetooth);
        classA = VXRemoteObjectClassA::initWithDelegateAndQueue(controller, nullptr);
        watchA = std::make_shared<QLXScriptedPeer>(classA->serviceName());
        link->addPeer(bluetooth, watchA);
        runUntilIdle();
        classA->setDisconnected(false);
        runUntilIdle();

        RVTestPeer radioPeer;
        radioPeer.identifier = bluetooth;
        radioPeer.name = "Watch";
        RVTesting::addPeer(radioPeer);

        registry = VXTestRegistry::init();
        watch = registry->addDevice("Watch", {KWMigrationKeyPusherCapability});
        registry->setActiveDevice(watch);
        registry->setProperty(watch, VXDevicePropertyBluetoothIdentifier, KQValue(bluetooth));
        registry->setProperty(watch, VXDevicePropertyMigrationKeyRevision, KQValue(int64_t(keyVersion) + 1));

        KQKeychainSyncTesting::setViewStatus(VXKeychainSyncStatusManager::kViewName, KQKeychainSyncViewStatusMember);
        status = VXKeychainSyncStatusManager::initWithQueue(queue);
        runUntilIdle();
    }
    void TearDown() override {
        onEngine([&] { pusher.reset(); });
        classA->invalidate();
        status.reset();
        advance(10);
        KWMigrationKeyTest::TearDown();
    }

    // The pusher's first look comes before it has a channel (as in the daemon); with one, the
    // phone then locks and unlocks, which is the next reason to push.
    void start(bool withChannel = true) {
        pusher = onEngine([&] { return KWMigrationKeyPusher::initWithRegistry(registry, keymaster, status, queue); });
        settle();
        if (!withChannel) return;
        onEngine([&] { pusher->setKeyChannel(classA); });
        settle();
        KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
        settle();
        KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
        settle();
    }
    // Lets the key's unlock assertion and the answers of the watch come in.
    void settle() {
        runUntilIdle();
        advance(1);
    }
    std::vector<QLXPeerMessage> setKeyRequests() const {
        std::vector<QLXPeerMessage> out;
        for (const auto& m : watchA->received())
            if (auto r = VXPBMigrationSetKeyRequest::initWithData(m.payload); r && !m.isResponse) out.push_back(m);
        return out;
    }
    KQValue checkDate() {
        return KQPreferences::sharedInstance()->valueForKey(KWMigrationKeyPusherPreferencesDomain,
                                                           KWMigrationKeyPusher::prefsKeyForPairingID(watch));
    }
    void stampCheckDate(double secondsAgo) {
        KQPreferences::sharedInstance()->setValueForKey(KWMigrationKeyPusherPreferencesDomain,
                                                       KWMigrationKeyPusher::prefsKeyForPairingID(watch),
                                                       KQValue(KQDate::now().timeIntervalSinceReferenceDate() - secondsAgo));
    }

    KQUUID bluetooth = KQUUID::random();
    int32_t keyVersion = 0;
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<KWTestLinkController> controller = std::make_shared<KWTestLinkController>();
    std::shared_ptr<VXRemoteObjectClassA> classA;
    std::shared_ptr<QLXScriptedPeer> watchA;
    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
    std::shared_ptr<VXKeychainSyncStatusManager> status;
    std::shared_ptr<KWMigrationKeyPusher> pusher;
};

TEST_F(KWMigrationKeyPusherTest, AVersionMismatchIsPushedTaggedStampedAndBackedUpFiveSecondsLater) {
    start();
    auto sent = setKeyRequests();
    ASSERT_EQ(sent.size(), 1u);
    auto request = VXPBMigrationSetKeyRequest::initWithData(sent[0].payload);
    EXPECT_EQ(request->revision(), keyVersion);
    EXPECT_TRUE(log().contains("KWMigrationKeyPusher: Version mismatch; sending the key"));
    EXPECT_TRUE(log().contains("sending key data digest"));
    ASSERT_TRUE(request->key());
    EXPECT_FALSE(log().contains(KQCrypto::base64Encode(*request->key())));
    watchA->replyProtobuf(sent[0], 0, {});
    settle();
    auto tags = RVTesting::tags(bluetooth);
    EXPECT_NE(std::find(tags.begin(), tags.end(), KWMigrationKeyPusherWatchTag), tags.end());
    EXPECT_TRUE(checkDate().isNumber());
    EXPECT_FALSE(pusher->holdsTransaction());
    EXPECT_TRUE(pusher->holdsBackupTransaction());
    EXPECT_EQ(KQKeychainTesting::secureBackupRequests(), 0);
    advance(5);
    EXPECT_EQ(KQKeychainTesting::secureBackupRequests(), 1);
    EXPECT_FALSE(pusher->holdsBackupTransaction());

    // Two backups at once: the second is refused.
    onEngine([&] {
        pusher->forceSecureBackup();
        pusher->forceSecureBackup();
    });
    EXPECT_TRUE(log().contains("Secure backup already running!"));
}

TEST_F(KWMigrationKeyPusherTest, AWatchThatDoesNotQualifyReleasesEverything) {
    using Step = std::function<void(KWMigrationKeyPusherTest&)>;
    const auto setSync = [](int32_t viewStatus) {
        KQKeychainSyncTesting::setViewStatus(VXKeychainSyncStatusManager::kViewName, viewStatus);
        KQKeychainSyncTesting::postViewMembershipChanged();
    };
    const struct {
        const char* name;
        Step arrange, undo;
    } cases[] = {
        {"not paired", [](auto& t) { t.registry->setProperty(t.watch, VXDevicePropertyIsPaired, KQValue(false)); },
         [](auto& t) { t.registry->setProperty(t.watch, VXDevicePropertyIsPaired, KQValue(true)); }},
        {"not capable", [](auto& t) { t.registry->setCapabilities(t.watch, {}); },
         [](auto& t) { t.registry->setCapabilities(t.watch, {KWMigrationKeyPusherCapability}); }},
        {"sync off", [&](auto&) { setSync(KQKeychainSyncViewStatusNotInSyncCircle); },
         [&](auto&) { setSync(KQKeychainSyncViewStatusMember); }},
        {"revision and not due", [](auto& t) { t.stampCheckDate(60); },
         [](auto&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        advance(20);  // the sync status manager's quiet period
        start();
        EXPECT_TRUE(setKeyRequests().empty());
        EXPECT_FALSE(pusher->holdsTransaction());
        EXPECT_FALSE(pusher->holdsKey());
        EXPECT_FALSE(pusher->notificationsRegistered());
        onEngine([&] { pusher.reset(); });
        c.undo(*this);
        advance(20);
    }
}

TEST_F(KWMigrationKeyPusherTest, TheCheckWindowHasItsBoundaries) {
    start(false);
    const struct {
        const char* name;
        std::optional<double> secondsAgo;
        bool due;
    } cases[] = {
        {"never checked", std::nullopt, true}, {"a second in the future", -1, true}, {"just now", 0, true},
        {"one second ago", 1, false},          {"exactly two days ago", 172800, false},
        {"a second more", 172801, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQPreferences::sharedInstance()->removeValueForKey(KWMigrationKeyPusherPreferencesDomain,
                                                           KWMigrationKeyPusher::prefsKeyForPairingID(watch));
        if (c.secondsAgo) stampCheckDate(*c.secondsAgo);
        EXPECT_EQ(onEngine([&] { return pusher->shouldConfirmKeyForWatch(watch); }), c.due);
    }
    EXPECT_FALSE(onEngine([&] { return pusher->shouldConfirmKeyForWatch(std::nullopt); }));
}

TEST_F(KWMigrationKeyPusherTest, AMatchingVersionStampsWithoutSendingAndNoRevisionIsServedAnyDay) {
    registry->setProperty(watch, VXDevicePropertyMigrationKeyRevision, KQValue(int64_t(keyVersion)));
    start();
    EXPECT_TRUE(setKeyRequests().empty());
    EXPECT_TRUE(checkDate().isNumber());
    EXPECT_FALSE(pusher->holdsTransaction());
    onEngine([&] { pusher.reset(); });

    // No revision: served although checked a minute ago.
    registry->setProperty(watch, VXDevicePropertyMigrationKeyRevision, KQValue());
    stampCheckDate(60);
    start();
    EXPECT_EQ(setKeyRequests().size(), 1u);
}

TEST_F(KWMigrationKeyPusherTest, TriggersWhileARequestIsOutSendOnce) {
    watchA->setSilent(true);
    start();
    ASSERT_EQ(setKeyRequests().size(), 1u);
    EXPECT_TRUE(pusher->isSendingTheKey());
    registry->setCapabilities(watch, {KWMigrationKeyPusherCapability, "another"});
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    settle();
    EXPECT_EQ(setKeyRequests().size(), 1u);
}

TEST_F(KWMigrationKeyPusherTest, WithoutAChannelOrAConnectedWatchNothingIsStamped) {
    start(false);
    EXPECT_TRUE(log().contains("Can't send the key- hasKey=YES hasChannel=NO channelConnected=NO"));
    EXPECT_TRUE(checkDate().isNil());
    EXPECT_FALSE(pusher->isSendingTheKey());
    onEngine([&] { pusher.reset(); });

    link->setLinkUp(bluetooth, false);
    runUntilIdle();
    start();
    EXPECT_TRUE(log().contains("hasChannel=YES channelConnected=NO"));
    EXPECT_TRUE(setKeyRequests().empty());
    EXPECT_TRUE(checkDate().isNil());
}

}  // namespace
