// veskabackupd through real processes: the launch host starts it for a
// client of the backup service, a helper serves the registry with two
// watches (the new one active), and the watch simulator holds each watch's
// synced domains; its backup peer plays the active watch's own settings and
// face picture (the link reaches the active watch only).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/core/KQUUID.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/kits/faces/QELFaceSnapshots.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

constexpr const char kFirst[] = "6A1C0F3E-2B4D-4E5F-8A9B-0C1D2E3F4A5B";
constexpr const char kSecond[] = "7B2D1E4F-3C5E-4F60-9BAC-1D2E3F4A5B6C";
constexpr const char kLabel[] = "com.orvane.veskabackupd";

class BackupDaemonIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_BACKUP_FOLDER, {{"IdleExitSeconds", int64_t(1)}});
        KQBitmap face;
        face.width = face.height = 4;
        face.scale = 1;
        face.pixels.assign(4 * 4 * 4, 0xC0);
        facePicture_ = QELSnapshotImagePNGData(face);
        startSimulator({{"Peers", KQArray{"backup"}},
                        {"Watches", KQArray{KQDictionary{{"Device", kFirst}},
                                            KQDictionary{{"Device", kSecond},
                                                         {"Default", true},
                                                         {"BackupSettings", KQDictionary{{"com.test.watch", KQDictionary{{"hand", "left"}}}}},
                                                         {"FacePicture", facePicture_}}}}});
        startHost();
        startHelper(KQ_TEST_BACKUP_PEER_PATH, "registry ready", {"registry", kFirst, kSecond}, registryPid_);
    }
    void TearDown() override {
        stopHost();
        stopHelper(registryPid_);
        KQIntegrationTest::TearDown();
    }

    std::vector<JXBackupRef> list(KQErrorRef* error = nullptr) {
        std::vector<JXBackupRef> out;
        JXManager::init()->listBackupsWithSynchronousCompletionHandler([&](const auto& backups, KQErrorRef e) {
            out = backups;
            if (error) *error = e;
        });
        return out;
    }

    KQDictionary syncedDomain(const char* watch, const char* domain) {
        auto status = simulator({{"op", "status"}});
        if (!status) return {};
        return status->get("syncedDomains").dictionaryValue().get(watch).dictionaryValue().get(domain).dictionaryValue();
    }
    // The restored values reach the watch after the reply: asks until they are there.
    KQDictionary syncedDomainOnceSet(const char* watch, const char* domain) {
        KQDictionary values;
        kqPollUntil([&] { return !(values = syncedDomain(watch, domain)).empty(); });
        return values;
    }

    pid_t registryPid_ = 0;
    KQData facePicture_;
};

TEST_F(BackupDaemonIntegrationTest, AnEntitledClientBacksUpRestoresOntoTheOtherWatchAndDeletes) {
    grantEntitlements({{JXBackupClientEntitlement, true}});
    KQErrorRef error;
    EXPECT_TRUE(list(&error).empty());
    EXPECT_FALSE(error) << error->description();

    auto manager = JXManager::init();
    KQSignalCounter done;
    KQValue created;
    KQErrorRef createError;
    manager->createBackupForPairingIDCompletionHandler(*KQUUID::initWithUUIDString(kFirst), [&](KQValue result, KQErrorRef e) {
        created = result;
        createError = e;
        done.signal();
    });
    ASSERT_TRUE(done.waitFor(1));
    ASSERT_FALSE(createError) << createError->description();
    auto backup = created.objectAs<JXBackup>();
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->name, "First Watch");

    // The first watch is out of the link's reach: its phone copy was captured, and it was not asked.
    EXPECT_EQ(peerStatus("backup", kFirst).get("captures").integerValue(), 0);

    auto listed = list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->uuid, backup->uuid);
    EXPECT_GT(listed[0]->sizeInBytes, 4u);

    KQErrorRef restoreError = JXError(JXErrorCode::NotFound);
    manager->restoreFromBackupForPairingIDCompletionHandler(backup, *KQUUID::initWithUUIDString(kSecond), [&](KQErrorRef e) {
        restoreError = e;
        done.signal();
    });
    ASSERT_TRUE(done.waitFor(2));
    EXPECT_FALSE(restoreError) << restoreError->description();
    EXPECT_EQ(syncedDomainOnceSet(kSecond, "com.test.backup"), (KQDictionary{{"color", "blue"}, {"count", int64_t(3)}}));
    EXPECT_TRUE(syncedDomain(kFirst, "com.test.backup").empty());
    // The restore reached the second watch's own settings.
    EXPECT_TRUE(kqPollUntil([&] {
        return peerStatus("backup", kSecond).get("settings").dictionaryValue().get("com.test.backup") ==
               KQValue(KQDictionary{{"color", "blue"}, {"count", int64_t(3)}});
    }));

    // A backup copies the phone's copy of the watch's domains and leaves that copy as it is: what the watch
    // holds on its own side, and the picture it could send, stay out of it.
    manager->createBackupForPairingIDCompletionHandler(*KQUUID::initWithUUIDString(kSecond), [&](KQValue result, KQErrorRef e) {
        created = result;
        createError = e;
        done.signal();
    });
    ASSERT_TRUE(done.waitFor(3));
    ASSERT_FALSE(createError) << createError->description();
    auto second = created.objectAs<JXBackup>();
    ASSERT_TRUE(second);
    EXPECT_EQ(peerStatus("backup", kSecond).get("captures").integerValue(), 0);
    const std::string folder = std::string(JXBackupDirectoryPath) + "/" + second->uuid->UUIDString();
    EXPECT_FALSE(std::filesystem::exists(root() + folder + "/Local/com.test.watch"));
    EXPECT_TRUE(syncedDomain(kSecond, "com.test.watch").empty());
    EXPECT_EQ(KQPlist::read(root() + folder + "/Local/com.test.backup"),
              KQValue(KQDictionary{{"color", "blue"}, {"count", int64_t(3)}}));
    EXPECT_FALSE(std::filesystem::exists(root() + folder + "/ActiveWatchFace.png")) << "no snapshot, no face image";
    EXPECT_FALSE(manager->deleteBackup(second));

    const std::string directory = root() + JXBackupDirectoryPath;
    EXPECT_TRUE(std::filesystem::exists(directory + "/index"));
    EXPECT_FALSE(manager->deleteBackup(backup));
    EXPECT_FALSE(std::filesystem::exists(directory));
    EXPECT_TRUE(list().empty());
}

TEST_F(BackupDaemonIntegrationTest, TheDaemonExitsWhenIdleAndTheNextCallStartsIt) {
    grantEntitlements({{JXBackupClientEntitlement, true}});
    KQErrorRef error;
    list(&error);
    ASSERT_FALSE(error);
    const pid_t first = jobPid(kLabel);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(waitForExit(first));
    list(&error);
    EXPECT_FALSE(error);
    const pid_t second = jobPid(kLabel);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

TEST_F(BackupDaemonIntegrationTest, AClientWithoutATrueEntitlementIsRefused) {
    grantEntitlements({{JXBackupClientEntitlement, "YES"}});
    KQErrorRef error;
    EXPECT_TRUE(list(&error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), int64_t(JXErrorCode::ServiceUnavailable));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/veskabackupd.log", "Missing entitlement (com.orvane.veskabackup)"));
}

}  // namespace
