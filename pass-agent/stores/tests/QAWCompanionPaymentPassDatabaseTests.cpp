#include <gtest/gtest.h>
#include <unistd.h>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class PaymentPassDatabaseTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        db = QAWCompanionPaymentPassDatabase::init();
        for (const char* name : {QAWCompanionPaymentPassDatabasePassAddedNotification,
                                 QAWCompanionPaymentPassDatabasePassUpdatedNotification,
                                 QAWCompanionPaymentPassDatabasePassRemovedNotification,
                                 QAWCompanionPaymentPassDatabaseChangedNotification})
            tokens.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
                name, db.get(), nullptr, [this](const KQNotification& n) {
                    const std::string name = n.name;
                    events.push_back(name.substr(name.rfind('.') + 1));
                }));
    }
    void TearDown() override {
        for (auto& t : tokens) KQNotificationCenter::defaultCenter().removeObserver(t);
        db.reset();
        VXPairedWatchTest::TearDown();
    }
    // A payment pass bundle in a source folder outside the database.
    std::string sourceBundle(const std::string& id, const std::string& description, int64_t counter = 1,
                             int64_t type = 1) {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = id;
        pass->passType = type;
        pass->localizedDescription = description;
        pass->sequenceCounter = counter;
        const std::string folder = root() + "/incoming/" + description;
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
        return *QKPassWriteBundle(*pass, folder);
    }
    std::shared_ptr<QAWCompanionPaymentPassDatabase> db;
    std::vector<KQObserverToken> tokens;
    std::vector<std::string> events;
};

TEST_F(PaymentPassDatabaseTest, SavesPostAddedThenUpdatedAndReadsSeeThem) {
    EXPECT_EQ(db->paymentPassDirectoryPath(), QAFPaymentPassesDirectoryPath() + "/" + watch.UUIDString());
    bool onMain = false;
    std::vector<std::string> order;
    const KQObserverToken orderToken = KQNotificationCenter::defaultCenter().addObserverForName(
        QAWCompanionPaymentPassDatabaseChangedNotification, db.get(), nullptr,
        [&](const KQNotification&) { order.push_back("Changed"); });
    // Removed however the test ends, before the locals it writes to are gone.
    const std::shared_ptr<void> removal(nullptr, [orderToken](void*) {
        KQNotificationCenter::defaultCenter().removeObserver(orderToken);
    });
    db->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(sourceBundle("C1", "first")), "C1",
                                                   [&](bool ok) {
                                                       onMain = KQQueue::main()->isCurrent();
                                                       order.push_back(ok ? "done YES" : "done NO");
                                                   });
    // A read right after the asynchronous save sees it.
    ASSERT_TRUE(db->paymentPassWithUniqueID("C1"));
    EXPECT_EQ(db->paymentPassWithUniqueID("C1")->localizedDescription, "first");
    EXPECT_DOUBLE_EQ(db->paymentPassWithUniqueID("C1")->preferredImageScale(), QAFTrovikScreenScale());
    runUntilIdle();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(order, (std::vector<std::string>{"Changed", "done YES"}));
    EXPECT_EQ(events, (std::vector<std::string>{"PassAdded", "Changed"}));

    db->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(sourceBundle("C1", "second")), "C1", nullptr);
    runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"PassAdded", "Changed", "PassUpdated", "Changed"}));
    EXPECT_EQ(db->paymentPassWithUniqueID("C1")->localizedDescription, "second");
    // The backup of the earlier version is gone once the save succeeded.
    auto caches = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(KQUserCachesDirectory() + "/com.orvane.passes");
    EXPECT_TRUE(!caches || caches->empty());
}

TEST_F(PaymentPassDatabaseTest, AFailedCopyRestoresTheEarlierBundleSilently) {
    db->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(sourceBundle("C1", "kept")), "C1", nullptr);
    runUntilIdle();
    events.clear();

    const std::string outside = root() + "/secret.png";
    writeFile(outside, "secret");
    const std::string linked = sourceBundle("C1", "linked");
    ASSERT_EQ(::symlink(outside.c_str(), (linked + "/logo.png").c_str()), 0);
    for (const std::string& source : {root() + "/no-such-bundle", outside, linked}) {
        std::optional<bool> result;
        db->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(source), "C1", [&](bool ok) { result = ok; });
        runUntilIdle();
        EXPECT_EQ(result, false) << source;
        EXPECT_EQ(db->paymentPassWithUniqueID("C1")->localizedDescription, "kept") << source;
    }
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log().contains("Notice: Restored previous version of pass with unique ID C1"));

    // Bad unique IDs never become paths.
    std::optional<bool> result;
    db->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(sourceBundle("X", "x")), "../escape",
                                                   [&](bool ok) { result = ok; });
    runUntilIdle();
    EXPECT_EQ(result, false);
    EXPECT_FALSE(fileExists(QAFPaymentPassesDirectoryPath() + "/escape.cardpass"));
}

TEST_F(PaymentPassDatabaseTest, SaveOfAPassObjectSkipsAsTheRulesSay) {
    db->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(sourceBundle("C1", "stored", 5)), "C1", nullptr);
    runUntilIdle();
    auto open = [&](const std::string& bundle) { return kq::as<QKPaymentPass>(QKPassReadBundle(bundle)); };
    auto sameAsStored = db->paymentPassWithUniqueID("C1");
    kq::as<QKFileDataAccessor>(sameAsStored->dataAccessor())->setRemoteAssetsDownloaded(false);
    auto noAccessor = open(sourceBundle("C1", "other", 9));
    noAccessor->setDataAccessor(nullptr);

    struct Case {
        const char* name;
        std::shared_ptr<QKPaymentPass> pass;
        bool requireExisting, requireNewer;
        bool success, didSave;
    };
    const Case cases[] = {
        {"absent and existing required", open(sourceBundle("C2", "new")), true, false, true, false},
        {"same hash, assets not downloaded", sameAsStored, false, false, true, false},
        {"equal counter is not newer", open(sourceBundle("C1", "equal", 5)), false, true, true, false},
        {"no file data accessor", noAccessor, false, false, false, false},
        {"newer counter saves", open(sourceBundle("C1", "newer", 6)), false, true, true, true},
    };
    for (const Case& c : cases) {
        std::optional<std::pair<bool, bool>> answer;
        bool onMain = false;
        db->savePaymentPassRequireExistingRequireNewerCompletion(c.pass, c.requireExisting, c.requireNewer,
                                                                 [&](bool success, bool didSave) {
                                                                     answer = {success, didSave};
                                                                     onMain = KQQueue::main()->isCurrent();
                                                                 });
        runUntilIdle();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(*answer, std::make_pair(c.success, c.didSave)) << c.name;
        EXPECT_TRUE(onMain) << c.name;
    }
    EXPECT_EQ(db->paymentPassWithUniqueID("C1")->localizedDescription, "newer");
    EXPECT_EQ(db->uniqueIDs(), (std::set<std::string>{"C1"}));
}

TEST_F(PaymentPassDatabaseTest, RemovalNotesThePendingDeletionBeforeItsNotifications) {
    db->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(sourceBundle("C1", "card")), "C1", nullptr);
    runUntilIdle();
    events.clear();
    auto store = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore();
    bool pendingAtNotification = false;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QAWCompanionPaymentPassDatabasePassRemovedNotification, db.get(), nullptr,
        [&](const KQNotification&) { pendingAtNotification = store->isDeletionPendingForUniqueID("C1"); });
    std::optional<bool> removed;
    db->removePaymentPassWithUniqueIDCompletion("C1", [&](bool ok, KQErrorRef) { removed = ok; });
    runUntilIdle();
    EXPECT_EQ(removed, true);
    EXPECT_TRUE(pendingAtNotification);
    EXPECT_EQ(events, (std::vector<std::string>{"PassRemoved", "Changed"}));
    KQNotificationCenter::defaultCenter().removeObserver(token);

    // An absent ID: NO with an error, nothing noted.
    KQErrorRef error;
    db->removePaymentPassWithUniqueIDCompletion("ABSENT", [&](bool ok, KQErrorRef e) {
        removed = ok;
        error = e;
    });
    runUntilIdle();
    EXPECT_EQ(removed, false);
    EXPECT_TRUE(error);
    EXPECT_FALSE(store->isDeletionPendingForUniqueID("ABSENT"));

    // A bundle that no longer opens is still deleted, with Changed only.
    events.clear();
    const std::string broken = db->paymentPassDirectoryPath() + "/BROKEN.cardpass";
    KQFileManager::defaultManager()->createDirectoryAtPath(broken, true, {});
    db->removePaymentPassWithUniqueIDCompletion("BROKEN", [&](bool ok, KQErrorRef) { removed = ok; });
    runUntilIdle();
    EXPECT_EQ(removed, true);
    EXPECT_FALSE(fileExists(broken));
    EXPECT_EQ(events, (std::vector<std::string>{"Changed"}));
}

TEST_F(PaymentPassDatabaseTest, ListsOnlyBundleFoldersWithOneExtensionAndReadsItsOwnFolder) {
    auto fm = KQFileManager::defaultManager();
    const std::string dir = db->paymentPassDirectoryPath();
    fm->createDirectoryAtPath(dir + "/A.cardpass", true, {});
    fm->createDirectoryAtPath(dir + "/B.old.cardpass", true, {});
    fm->createDirectoryAtPath(dir + "/C.other", true, {});
    writeFile(dir + "/D.cardpass", "plain file");
    EXPECT_EQ(db->uniqueIDs(), (std::set<std::string>{"A"}));
    EXPECT_FALSE(db->paymentPassWithUniqueID("A"));  // listed, but does not open

    // A database for another watch reads its own folder.
    auto other = VXDevice::initWithProperties(KQDictionary{{"pairingID", KQUUID::random()}});
    auto second = QAWCompanionPaymentPassDatabase::initWithDevice(other);
    ASSERT_NE(second->paymentPassDirectoryPath(), dir);
    second->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(sourceBundle("Z", "theirs")), "Z", nullptr);
    runUntilIdle();
    EXPECT_TRUE(second->paymentPassWithUniqueID("Z"));
    EXPECT_FALSE(db->paymentPassWithUniqueID("Z"));
}

}  // namespace
