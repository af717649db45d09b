// replysyncd in process: two paired watches (the active one and an inactive
// one) on the in-process device link, recording peers on both services, the
// keychain in memory, the fake paired-sync coordinator and the activity
// scheduler's test face.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "daemons/replysyncd/QCReplySyncDaemon.h"
#include "daemons/replysyncd/QCVeskaCryptographer.h"
#include "daemons/replysyncd/QCVeskaMessagesProto.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/kits/messages/support/YVCannedRepliesStore.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQKeychain.h"
#include "platform/security/KQKeychainTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

const KQUUID kActive = *KQUUID::initWithUUIDString("11111111-1111-4111-8111-111111111111");
const KQUUID kInactive = *KQUUID::initWithUUIDString("22222222-2222-4222-8222-222222222222");
const KQData kSalt{0x5a, 0x17, 0x00, 0x42, 0x99};

class ReplySyncTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQKeychainTesting::useMemoryStore();
        link = QLXTestLink::install();
        link->pairWatch(kActive, {}, {.makeDefault = true, .linkUp = true});
        link->pairWatch(kInactive, {}, {.makeDefault = false, .linkUp = true});
        for (const auto& watch : {kActive, kInactive})
            for (const char* service : {QCClassAServiceName, QCClassCServiceName}) {
                auto peer = std::make_shared<QLXPeer>(service);
                link->addPeer(watch, peer);
                peers[{watch, service}] = peer;
            }
        coordinator = XTYTestCoordinator::initWithServiceName(QCReplySyncServiceName);
    }
    void TearDown() override {
        QCReplySyncDaemon::_invalidateSharedDaemon();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }

    static void storeSalt(const KQData& salt = kSalt) {
        KQKeychainGenericPassword item;
        item.label = QCDeviceSaltApplicationLabel;
        item.accessGroup = QCDeviceSaltAccessGroup;
        item.valueData = salt;
        ASSERT_EQ(KQKeychain::addGenericPassword(item), KQKeychainStatusSuccess);
    }
    void writeQuipwell() {
        YVCannedRepliesStore(1).setRepliesForLanguage({"On my way"}, std::nullopt);
        writeFile("/var/owner/Library/Quipwell/Custom/emoji.plist", std::string("<plist/>"));
    }
    std::shared_ptr<QCReplySyncDaemon> start() {
        auto daemon = QCReplySyncDaemon::sharedDaemon();
        daemon->registerForActivities();
        runUntilIdle();
        return daemon;
    }
    void beginSession() {
        coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
        runUntilIdle();
    }
    std::vector<QLXPeerMessage> received(const KQUUID& watch, const char* service, QLXPeerMessageKind kind) {
        std::vector<QLXPeerMessage> out;
        for (const auto& m : peers[{watch, service}]->received())
            if (m.kind == kind) out.push_back(m);
        return out;
    }
    std::vector<QLXPeerMessage> salts(const KQUUID& watch = kActive) {
        return received(watch, QCClassAServiceName, QLXPeerMessageKind::Protobuf);
    }
    std::vector<QLXPeerMessage> archives(const KQUUID& watch = kActive) {
        return received(watch, QCClassCServiceName, QLXPeerMessageKind::Resource);
    }
    std::vector<QLXPeerMessage> removals(const KQUUID& watch) {
        return received(watch, QCClassCServiceName, QLXPeerMessageKind::Protobuf);
    }
    // The archive's entry names (through the extractor, into a fresh folder).
    std::vector<std::string> archiveEntries(const KQData& zip) {
        const std::string folder = pathUnderRoot("/unzipped-" + std::to_string(unzips++));
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(KQZipArchive::unzipDataToPath(zip, folder, {}));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool logged(const std::string& text) { return log().containsLine(text); }
    bool archiveFolderEmpty() {
        std::error_code e;
        return !std::filesystem::exists(QCQuipwellArchiveFolder()) ||
               std::filesystem::is_empty(QCQuipwellArchiveFolder(), e);
    }

    std::shared_ptr<QLXTestLink> link;
    std::map<std::pair<KQUUID, std::string>, std::shared_ptr<QLXPeer>> peers;
    std::shared_ptr<XTYTestCoordinator> coordinator;
    int unzips = 0;
};

TEST_F(ReplySyncTest, TheServiceRoutesEachSend) {
    auto service = QCCompanionQLXService::init();
    service->sendDeviceSalt(kSalt);
    service->requestDynamicDictionariesRemoval();
    writeFile("/tmp/a.zip", std::string("zip"));
    service->sendQuipwellData(KQURL::fileURLWithPath(pathUnderRoot("/tmp/a.zip")));
    runUntilIdle();

    // The salt: class A, the default device only, fire-and-forget.
    ASSERT_EQ(salts().size(), 1u);
    EXPECT_TRUE(salts(kInactive).empty());
    EXPECT_EQ(salts()[0].type, QCSyncDeviceSaltMessageType);
    EXPECT_FALSE(salts()[0].isResponse);
    auto salt = VeskaMessagesProtoSyncDeviceSalt::initWithData(salts()[0].payload);
    ASSERT_TRUE(salt);
    EXPECT_EQ(salt->deviceSalt(), kSalt);
    EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(salts()[0].identifier),
              (KQDictionary{{QLXSendMessageOptionFireAndForgetKey, true}}));

    // The removal: class C, every watch, one send each, no options. The
    // inactive watch's waits in the link until that watch is the active one.
    ASSERT_EQ(removals(kActive).size(), 1u);
    EXPECT_TRUE(removals(kInactive).empty());
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 1u);
    link->pairWatch(kInactive, {}, {.makeDefault = true, .linkUp = true});
    runUntilIdle();
    for (const auto& watch : {kActive, kInactive}) {
        ASSERT_EQ(removals(watch).size(), 1u);
        EXPECT_EQ(removals(watch)[0].type, QCRemoveDynamicDictionariesMessageType);
        EXPECT_TRUE(removals(watch)[0].payload.empty());
        EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(removals(watch)[0].identifier), KQDictionary{});
    }
    EXPECT_NE(removals(kActive)[0].identifier, removals(kInactive)[0].identifier);

    // The file: class C, the default device, empty metadata, no options.
    ASSERT_EQ(archives().size(), 1u);
    EXPECT_TRUE(archives(kInactive).empty());
    EXPECT_TRUE(archives()[0].metadata.empty());
    EXPECT_EQ(archives()[0].payload, KQData({'z', 'i', 'p'}));
    EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(archives()[0].identifier), KQDictionary{});

    for (const auto& m : {salts()[0], removals(kActive)[0], removals(kInactive)[0], archives()[0]})
        EXPECT_EQ(m.priority, QCMessagePriority);
}

TEST_F(ReplySyncTest, ARefusedSendStopsTheRemovalAndIsLogged) {
    auto service = QCCompanionQLXService::init();
    QLXDeviceLinkTesting::refuseNextSend(KQError::errorWithDomain("test", 1, {{KQLocalizedDescriptionKey, "no room"}}));
    EXPECT_FALSE(service->sendProtobufDataTypeServiceFireAndForgetIncludeInactiveDevices(
        {}, QCRemoveDynamicDictionariesMessageType, service->classCService(), false, true));
    runUntilIdle();
    EXPECT_TRUE(removals(kActive).empty());
    EXPECT_TRUE(removals(kInactive).empty());
    EXPECT_TRUE(logged("sendProtobufData failed - no room"));

    writeFile("/tmp/a.zip", std::string("zip"));
    QLXDeviceLinkTesting::refuseNextSend(KQError::errorWithDomain("test", 1, {{KQLocalizedDescriptionKey, "gone"}}));
    EXPECT_FALSE(service->sendFileOnService(KQURL::fileURLWithPath(pathUnderRoot("/tmp/a.zip")), service->classCService()));
    EXPECT_TRUE(logged("sendFile failed - gone"));

    // The type is cut to 16 bits.
    EXPECT_TRUE(service->sendProtobufDataTypeServiceFireAndForgetIncludeInactiveDevices({}, 0x10003, service->classCService(),
                                                                                      false, false));
    runUntilIdle();
    ASSERT_EQ(removals(kActive).size(), 1u);
    EXPECT_EQ(removals(kActive)[0].type, 3);
}

TEST_F(ReplySyncTest, TheCryptographerReadsTheSaltOnlyAfterTheFirstUnlockAndCachesIt) {
    storeSalt();
    KQDeviceTesting::setLockedSinceBoot();
    auto crypto = QCVeskaCryptographer::init();
    auto read = [&] {
        std::optional<KQData> salt;
        crypto->dispatchQueue()->sync([&] { salt = crypto->deviceSalt(); });
        return salt;
    };
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(crypto->stringDigestForName("Ana"), std::nullopt);
    KQDeviceTesting::setDeviceLockState(0);
    runUntilIdle();
    EXPECT_EQ(read(), kSalt);
    // Cached for the process: gone from the keychain, still there.
    KQKeychainGenericPassword query;
    query.accessGroup = QCDeviceSaltAccessGroup;
    ASSERT_EQ(KQKeychain::deleteGenericPasswords(query), KQKeychainStatusSuccess);
    EXPECT_EQ(read(), kSalt);

    // A missing salt is asked for again on the next call.
    auto fresh = QCVeskaCryptographer::init();
    std::optional<KQData> salt;
    fresh->dispatchQueue()->sync([&] { salt = fresh->deviceSalt(); });
    EXPECT_EQ(salt, std::nullopt);
    storeSalt(KQData{1});
    fresh->dispatchQueue()->sync([&] { salt = fresh->deviceSalt(); });
    EXPECT_EQ(salt, KQData{1});

    // Off the queue is an assertion.
    EXPECT_ANY_THROW(crypto->deviceSalt());
}

TEST_F(ReplySyncTest, DigestTextIsUnpaddedHex) {
    storeSalt();
    auto crypto = QCVeskaCryptographer::init();
    EXPECT_EQ(crypto->stringDigestForName(""), std::nullopt);
    auto digest = crypto->stringDigestForName("Ana");
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, QCDigestTextForNameAndSalt("Ana", kSalt));
    EXPECT_EQ(crypto->cachedRecipientName(), "Ana");
    EXPECT_EQ(crypto->stringDigestForName("Ana"), digest);
    crypto->stringDigestForName("Ben");
    EXPECT_EQ(crypto->cachedRecipientName(), "Ben");

    // Bytes below 0x10 give one digit: SHA-1("abc") starts a9 99 3e 36 47 06 81 6a.
    const std::string abc = QCDigestTextForNameAndSalt("abc", {});
    EXPECT_EQ(abc.substr(0, 15), "a9993e36476816a");
    EXPECT_LT(abc.size(), 40u);
    EXPECT_EQ(abc, "a9993e36476816aba3e25717850c26c9cd0d89d");
}

TEST_F(ReplySyncTest, AnUnlockedSessionSendsSaltAndArchiveThenCompletes) {
    storeSalt();
    writeQuipwell();
    start();
    beginSession();
    ASSERT_EQ(salts().size(), 1u);
    ASSERT_EQ(archives().size(), 1u);
    EXPECT_EQ(archives()[0].resourceName, QCQuipwellArchiveName);
    EXPECT_EQ(archiveEntries(archives()[0].payload),
              (std::vector<std::string>{"CannedReplies-1.plist", "Custom/emoji.plist"}));
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    EXPECT_TRUE(logged("Unlocked, syncing device salt"));
    EXPECT_TRUE(logged("Finished syncing Quipwell data during TwinSync"));
    // The user's replies do not stay behind in the temporary folder.
    EXPECT_TRUE(archiveFolderEmpty());
    // The salt's bytes are never logged.
    for (const auto& line : log().texts()) EXPECT_EQ(line.find("5a17"), std::string::npos) << line;
}

TEST_F(ReplySyncTest, ALockedSessionCompletesAtOnceAndSendsTheSaltOnUnlock) {
    storeSalt();
    writeQuipwell();
    KQDeviceTesting::setLockedSinceBoot();
    auto daemon = start();
    beginSession();
    EXPECT_TRUE(salts().empty());
    EXPECT_EQ(archives().size(), 1u);
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    EXPECT_TRUE(daemon->waitingForUnlockToSyncDeviceSalt());
    EXPECT_EQ(KQOSTransaction::count(), 1u);
    EXPECT_TRUE(QCSystemMonitor::sharedInstance()->isActive());

    // A second locked session: still one transaction.
    beginSession();
    EXPECT_TRUE(logged("Already awaiting unlock"));
    EXPECT_EQ(log().count("Waiting for unlock"), 1u);
    EXPECT_EQ(KQOSTransaction::count(), 1u);
    EXPECT_EQ(archives().size(), 2u);

    KQDeviceTesting::setDeviceLockState(0);
    runUntilIdle();
    EXPECT_EQ(salts().size(), 1u);
    EXPECT_TRUE(logged("Unlocked. Finished syncing device salt for TwinSync"));
    EXPECT_FALSE(daemon->waitingForUnlockToSyncDeviceSalt());
    EXPECT_EQ(KQOSTransaction::count(), 0u);
    EXPECT_FALSE(QCSystemMonitor::sharedInstance()->isActive());
}

TEST_F(ReplySyncTest, UnlockWithNothingWaitingAndSessionsWithoutSaltOrData) {
    KQDeviceTesting::setLockedSinceBoot();
    auto daemon = start();
    // Nothing waits: an unlock sends nothing.
    daemon->systemDidLeaveDataProtectionLock();
    runUntilIdle();
    EXPECT_TRUE(salts().empty());

    // No salt, no Quipwell folder: the session still completes.
    KQDeviceTesting::setDeviceLockState(0);
    runUntilIdle();
    beginSession();
    EXPECT_TRUE(salts().empty());
    EXPECT_TRUE(archives().empty());
    EXPECT_TRUE(logged("No Quipwell data yet; nothing to sync"));
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    // The canned-replies stores were only read, never made.
    EXPECT_FALSE(fileExists("/var/owner/Library/Quipwell"));
}

TEST_F(ReplySyncTest, ActivitiesCheckInRunContinueAndFinish) {
    storeSalt();
    writeQuipwell();
    start();
    EXPECT_EQ(log().count("Check-in, criteria:"), 2u);

    ASSERT_TRUE(KQActivityTesting::runActivity(QCDeviceSaltSyncActivity));
    runUntilIdle();
    EXPECT_EQ(salts().size(), 1u);
    EXPECT_TRUE(logged("Finished syncing device salt"));
    EXPECT_EQ(KQActivityTesting::state(QCDeviceSaltSyncActivity), KQActivityState::Done);

    // A refused continue skips the run; a refused done is logged.
    KQActivityTesting::refuseSetState(QCDeviceSaltSyncActivity, KQActivityState::Continue);
    ASSERT_TRUE(KQActivityTesting::runActivity(QCDeviceSaltSyncActivity));
    runUntilIdle();
    EXPECT_EQ(salts().size(), 1u);
    KQActivityTesting::refuseSetState(QCDeviceSaltSyncActivity, KQActivityState::Done);
    ASSERT_TRUE(KQActivityTesting::runActivity(QCDeviceSaltSyncActivity));
    runUntilIdle();
    EXPECT_EQ(salts().size(), 2u);
    EXPECT_TRUE(logged("Failed to finish qipc_activity after syncing device salt"));

    // The quick-reply activity stays in continue until the archive step ends.
    KQActivityTesting::refuseSetState(QCQuipwellSyncActivity, KQActivityState::Done);
    ASSERT_TRUE(KQActivityTesting::runActivity(QCQuipwellSyncActivity));
    runUntilIdle();
    EXPECT_EQ(archives().size(), 1u);
    EXPECT_EQ(KQActivityTesting::state(QCQuipwellSyncActivity), KQActivityState::Continue);
    EXPECT_TRUE(logged("Failed to finish qipc_activity after syncing Quipwell data"));
    ASSERT_FALSE(KQActivityTesting::runActivity(QCQuipwellSyncActivity));
}

TEST_F(ReplySyncTest, ANoSaltActivityRunLogsAndFinishes) {
    start();
    ASSERT_TRUE(KQActivityTesting::runActivity(QCDeviceSaltSyncActivity));
    ASSERT_TRUE(KQActivityTesting::runActivity(QCQuipwellSyncActivity));
    runUntilIdle();
    EXPECT_TRUE(logged("Failed to read device salt, or one hasn't been created yet"));
    EXPECT_TRUE(logged("No Quipwell data yet; nothing to sync"));
    EXPECT_TRUE(logged("Finished syncing Quipwell data"));
    EXPECT_TRUE(salts().empty());
}

TEST_F(ReplySyncTest, OnlyTheRemovalNotificationIsActedOn) {
    start();
    const struct {
        KQValue event;
        size_t removals;
    } cases[] = {
        {KQDictionary{{KQLaunchEventNameKey, QCRemoveDynamicDictionariesNotification}}, 1},
        {KQDictionary{{KQLaunchEventNameKey, "com.orvane.other"}}, 0},
        {KQDictionary{{"Other", QCRemoveDynamicDictionariesNotification}}, 0},
        {KQValue(std::string(QCRemoveDynamicDictionariesNotification)), 0},
        {KQDictionary{{KQLaunchEventNameKey, QCRemoveDynamicDictionariesNotification}}, 1},
    };
    size_t expected = 0;
    for (const auto& c : cases) {
        QCHandleLaunchEvent(c.event);
        runUntilIdle();
        expected += c.removals;
        EXPECT_EQ(removals(kActive).size(), expected) << c.event.description();
        EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), expected) << c.event.description();  // the inactive watch's
    }
    EXPECT_EQ(log().count("Requesting removal of dynamic dictionaries"), 2u);
}

TEST_F(ReplySyncTest, StartUpClearsOldArchivesAndHandsLaunchEventsOver) {
    writeFile(QCQuipwellArchiveFolder() + "/old/Quipwell.zip", std::string("old replies"));
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream,
                                  KQDictionary{{KQLaunchEventNameKey, QCRemoveDynamicDictionariesNotification}});
    QCReplySyncStartUp();
    runUntilIdle();
    EXPECT_TRUE(archiveFolderEmpty());
    EXPECT_TRUE(logged("Starting up\u2026"));
    EXPECT_EQ(removals(kActive).size(), 1u);
    EXPECT_EQ(KQActivityTesting::registeredIdentifiers().size(), 2u);

    // The private folder and the archive in it are the owner's only.
    writeQuipwell();
    QCReplySyncDaemon::sharedDaemon()->syncQuipwellData(nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(QCQuipwellArchiveFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    runUntilIdle();
    EXPECT_EQ(archives().size(), 1u);
    EXPECT_TRUE(archiveFolderEmpty());
}

TEST_F(ReplySyncTest, TheCannedRepliesStoreIsDowngradedWhenOpened) {
    writeFile("/var/owner/Library/Quipwell/CannedReplies-2.plist", std::string());
    KQPlist::write(KQDictionary{{"Version", 9}, {"Replies", KQDictionary{{"", KQArray{"Yes"}}}}},
                   YVCannedRepliesStore(2).path(), KQPlistFormat::XML);
    start()->triggerYVCannedRepliesStoreDowngradeIfNeeded();
    EXPECT_EQ(KQPlist::read(YVCannedRepliesStore(2).path()).dictionaryValue().get("Version").integerValue(),
              YVCannedRepliesStoreVersion);
    EXPECT_EQ(YVCannedRepliesStore(2).repliesForLanguage(std::nullopt), std::vector<std::string>{"Yes"});
    EXPECT_FALSE(fileExists("/var/owner/Library/Quipwell/CannedReplies-1.plist"));
}

}  // namespace
