/*
 * Exercises the application store on a real folder under the test root, covering transactions,
 * metadata, parent links, refused identifiers, queue rules and the state capture. seed() commits
 * apps and metadata in one transaction and then drains pending work, so later checks start from a
 * settled store. reopen() builds a second store on the same folder, which means that what is read
 * after it came from disk and not from memory. Direct changes to the store belong on its queue,
 * whereas transactions are started from outside it.
 */
#include <gtest/gtest.h>

#include "daemons/veskaappregistryd/QIJApplicationStore.h"
#include "daemons/veskaappregistryd/tests/QIJTestSupport.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/diagnostics/KQSystemStateCapture.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/plist/KQPlist.h"

namespace {

const KQUUID kUUID = *KQUUID::initWithUUIDString("0C6D6E0B-5B1E-4F7A-9E55-6A2D0B1C0A11");
const KQUUID kOtherUUID = *KQUUID::initWithUUIDString("7E57D004-2B97-0E7A-B45F-5387367791CD");

class QIJApplicationStoreTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        storeRoot = root() + "/VeskaAppRegistry";
        store = QIJApplicationStore::initWithURL(storeRoot);
    }
    void TearDown() override {
        store.reset();
        KQTestEnvironment::TearDown();
    }
    // The new store is built before the assignment releases the old one, so two stores exist on
    // the folder for a moment. Let pending writes finish before calling this.
    std::shared_ptr<QIJApplicationStore> reopen() { return store = QIJApplicationStore::initWithURL(storeRoot); }
    // An empty optional leaves the stored sequence number or UUID as it was; it does not clear it.
    void seed(std::vector<QIWApplicationRef> apps, std::optional<uint32_t> sequence, std::optional<KQUUID> uuid) {
        store->performTransactionWithBlock([&](QIJApplicationStoreTransaction& t) {
            for (auto& app : apps) t.insertApplication(app);
            t.setSequenceNumberUUID(sequence, uuid);
        });
        runUntilIdle();
    }
    std::vector<std::string> all() { return QIJIdentifiers(store->allApplicationsIncludingHidden(true)); }
    std::set<std::string> parentSet(const std::string& parent) {
        std::set<std::string> out;
        // The set is copied out while on the store's queue, so the test never reads it during a
        // change. The result is dereferenced unchecked, so ask for parents that have had apps.
        store->queue()->sync([&] { out = *store->watchAppIDsForParentBundleID(parent); });
        return out;
    }

    std::string storeRoot;
    std::shared_ptr<QIJApplicationStore> store;
    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();
};

// SetUp has already opened the store on a new folder, which covers missing metadata: no UUID and
// no logged error. Damaged metadata leads to the same empty state but must be logged.
TEST_F(QIJApplicationStoreTest, OpeningDeletesPanelsAndStartsWithEmptyMetadataWhenItIsMissingOrDamaged) {
    EXPECT_FALSE(store->UUID());
    // This has to be checked before the damaged file is written, because the log keeps its lines
    // and the same text is expected further down.
    EXPECT_FALSE(log().contains("Error trying to unarchive store metadata"));
    fm->createDirectoryAtPath(storeRoot + "/Panels/old", true, {});
    fm->writeData(KQData{'n', 'o', 'p', 'e'}, storeRoot + "/Applications/storeMetadata.dat");
    reopen();
    EXPECT_FALSE(fm->fileExistsAtPath(storeRoot + "/Panels"));
    EXPECT_FALSE(store->UUID());
    EXPECT_FALSE(store->sequenceNumber());
    EXPECT_TRUE(log().contains("Error trying to unarchive store metadata"));
    EXPECT_EQ(store->description(), KQFormat("<QIJApplicationStore %p; path=%@>", store.get(), storeRoot + "/Applications"));
}

TEST_F(QIJApplicationStoreTest, ACommittedTransactionGivesExactlyItsRecordsAndMetadataAndOneNotification) {
    seed({QIJTestApp("com.old")}, 1, kOtherUUID);
    // The counters are made after seed(), so the notification of its own commit is not counted.
    QIJNotificationCounter changed(QIWApplicationsChangedNotification);
    QIJNotificationCounter updated(KQWatchAppRegistryApplicationsUpdatedNotification);
    auto t = store->beginTransaction();
    t->removeAllEntities();
    t->insertApplication(QIJTestApp("com.a"));
    t->insertApplication(QIJTestApp("com.b", true));
    t->setSequenceNumberUUID(7, kUUID);
    EXPECT_EQ(all(), std::vector<std::string>{"com.old"});  // nothing ran yet
    EXPECT_TRUE(t->commit());
    runUntilIdle();
    EXPECT_EQ(all(), (std::vector<std::string>{"com.a", "com.b"}));
    // Four commands ran in this transaction, yet each notification is posted once, for the commit
    // as a whole.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(updated.count(), 1);
    // A transaction can be committed once. The second commit returns false, and the rollback after
    // it undoes nothing: com.a and com.b are still there after reopening.
    EXPECT_FALSE(t->commit());
    t->rollback();
    // A command after the commit still reaches the store, without a notification.
    t->insertApplication(QIJTestApp("com.late"));
    runUntilIdle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(updated.count(), 1);

    reopen();
    EXPECT_EQ(all(), (std::vector<std::string>{"com.a", "com.b", "com.late"}));
    EXPECT_EQ(QIJIdentifiers(store->allApplicationsIncludingHidden(false)),
              (std::vector<std::string>{"com.a", "com.late"}));
    std::optional<KQUUID> uuid;
    std::optional<uint32_t> sequence;
    // Callers pass null for the outputs they don't want, here the app list.
    store->getAllApplicationsUUIDSequenceNumberIncludeHidden(nullptr, &uuid, &sequence, true);
    EXPECT_EQ(uuid, kUUID);
    EXPECT_EQ(sequence, 7u);
}

// Covers two ways of not committing: an explicit rollback and dropping the last reference. Both
// must leave com.old and sequence number 1 on disk and post nothing.
TEST_F(QIJApplicationStoreTest, RolledBackOrAbandonedTransactionsChangeNothing) {
    seed({QIJTestApp("com.old")}, 1, kUUID);
    QIJNotificationCounter changed(QIWApplicationsChangedNotification);
    for (bool abandon : {false, true}) {
        auto t = store->beginTransaction();
        t->removeAllEntities();
        t->insertApplication(QIJTestApp("com.new"));
        t->setSequenceNumberUUID(9, kOtherUUID);
        if (abandon) {
            t.reset();
        } else {
            t->rollback();
            // After a rollback the transaction is finished, so commit() returns false and com.late
            // is dropped. That is the opposite of an insert after a commit, which still reaches
            // the store.
            EXPECT_FALSE(t->commit());
            t->insertApplication(QIJTestApp("com.late"));
        }
        runUntilIdle();
    }
    EXPECT_EQ(changed.count(), 0);
    reopen();
    EXPECT_EQ(all(), std::vector<std::string>{"com.old"});
    std::optional<uint32_t> sequence;
    store->getAllApplicationsUUIDSequenceNumberIncludeHidden(nullptr, nullptr, &sequence, true);
    EXPECT_EQ(sequence, 1u);
}

// The second seed gives sequence number 4 without a UUID, so the number goes from 3 to 4 while the
// UUID from the first seed survives.
TEST_F(QIJApplicationStoreTest, MetadataUpdatesKeepWhatIsNotGiven) {
    seed({}, 3, kUUID);
    seed({}, 4, std::nullopt);
    reopen();
    std::optional<KQUUID> uuid;
    std::optional<uint32_t> sequence;
    store->getAllApplicationsUUIDSequenceNumberIncludeHidden(nullptr, &uuid, &sequence, true);
    EXPECT_EQ(uuid, kUUID);
    EXPECT_EQ(sequence, 4u);
}

TEST_F(QIJApplicationStoreTest, InsertsRemovalsAndParentsKeepTheMapsTogether) {
    seed({QIJTestApp("com.w1", false, "com.phone.a"), QIJTestApp("com.w2", false, "com.phone.a")}, 1, kUUID);
    EXPECT_EQ(parentSet("com.phone.a"), (std::set<std::string>{"com.w1", "com.w2"}));
    // Re-parenting moves the app to the new parent's set only.
    seed({QIJTestApp("com.w2", true, "com.phone.b")}, std::nullopt, std::nullopt);
    EXPECT_EQ(parentSet("com.phone.a"), std::set<std::string>{"com.w1"});
    EXPECT_EQ(parentSet("com.phone.b"), std::set<std::string>{"com.w2"});
    // com.w2 was stored again as hidden, so its old visible record must not linger in this list
    // either.
    EXPECT_EQ(QIJIdentifiers(store->allApplicationsIncludingHidden(false)), std::vector<std::string>{"com.w1"});

    store->performTransactionWithBlock([](QIJApplicationStoreTransaction& t) {
        // An unknown identifier must not stop the transaction; the removal of com.w1 after it
        // still takes effect.
        t.removeApplicationWithBundleIdentifier("com.unknown");
        t.removeApplicationWithBundleIdentifier("com.w1");
    });
    // No drain comes before this read: the change has to be visible as soon as
    // performTransactionWithBlock() returns.
    EXPECT_EQ(all(), std::vector<std::string>{"com.w2"});
    EXPECT_FALSE(fm->fileExistsAtPath(storeRoot + "/Applications/com.w1"));
    // This calls the store directly and not through a transaction, so the test itself has to move
    // onto the queue.
    store->queue()->sync([&] { store->removeApplicationsWithParentApplicationBundleIdentifier("com.phone.b"); });
    EXPECT_TRUE(all().empty());
}

TEST_F(QIJApplicationStoreTest, IdentifiersThatCannotNameAFolderAreNeverStored) {
    seed({QIJTestApp("com.keep")}, 1, kUUID);
    // An identifier becomes a folder name below Applications. An empty one or "." would name that
    // folder itself, ".." its parent, "storeMetadata.dat" the metadata file, and a slash would
    // lead into another folder.
    for (const char* bad : {"", ".", "..", "storeMetadata.dat", "../escape", "a/b"}) {
        seed({QIJTestApp(bad)}, std::nullopt, std::nullopt);
        SCOPED_TRACE(bad);
        EXPECT_EQ(all(), std::vector<std::string>{"com.keep"});
    }
    reopen();
    EXPECT_EQ(all(), std::vector<std::string>{"com.keep"});
    // The UUID still loads, so the app called "storeMetadata.dat" did not replace the metadata
    // file.
    EXPECT_TRUE(store->UUID());
    EXPECT_FALSE(fm->fileExistsAtPath(root() + "/escape"));
}

TEST_F(QIJApplicationStoreTest, QueueCheckedOperationsAssertOffTheirQueueAndTransactionsOnIt) {
    EXPECT_THROW(store->insertApplication(QIJTestApp("com.a")), KQAssertionFailure);
    EXPECT_THROW(store->removeAllEntities(), KQAssertionFailure);
    EXPECT_THROW(store->setSequenceNumberUUID(1, std::nullopt), KQAssertionFailure);
    bool threw = false;
    store->queue()->sync([&] {
        // The exception is caught inside the block and carried out as a flag, so it does not have
        // to pass through sync().
        try {
            store->performTransactionWithBlock([](QIJApplicationStoreTransaction&) {});
        } catch (const KQAssertionFailure&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
}

TEST_F(QIJApplicationStoreTest, TheStateCaptureDescribesTheStore) {
    seed({QIJTestApp("com.a"), QIJTestApp("com.b", true)}, 5, kUUID);
    auto records = KQSystemStateCaptureTesting::capture();
    ASSERT_EQ(records.size(), 1u);
    const KQData& record = records[0];
    // The checks below index into the first 200 bytes and read the rest as payload, so a shorter
    // record must end the test here.
    ASSERT_GT(record.size(), 200u);
    EXPECT_EQ(record[0], 1);
    // The payload length is stored low byte first. A payload of 300 bytes has 44 in byte 4 and 1
    // in byte 5, and 44 | 1 << 8 is 300, since the shift binds tighter than the or. Two bytes
    // suffice for this short text.
    EXPECT_EQ(size_t(record[4] | record[5] << 8), record.size() - 200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 8)), "QIJApplicationStore");
    KQValue text = KQPlist::valueFromData(KQData(record.begin() + 200, record.end()));
    // The count of 2 includes the hidden com.b.
    EXPECT_EQ(text.stringValue(),
              KQFormat("<QIJApplicationStore %p; UUID=%@; sequenceNumber=5; applicationCount=2>", store.get(),
                       kUUID.UUIDString()));
}

}  // namespace
