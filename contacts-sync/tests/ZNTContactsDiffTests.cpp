/*
 * Exercises change detection between the contact store and the shadow, a SQLite table that keeps a
 * guid and a hash for each contact already seen. A diff marks the rows whose contacts still exist,
 * and rows left unmarked are deletions. The fixture's diff() plays the caller that joins store
 * walk, lookups, writes and sweep, while rows() reads the file through its own connection. Shadow
 * writes and lookups are queued, so their results are checked after the queue has run. Other tests
 * cover the schema, the idle close, the unpaired case and the identifiers of the me card.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "contacts-sync/ZNTContactsDiff.h"
#include "contacts-sync/ZNTContactsInterface.h"
#include "contacts-sync/ZNTDatabaseFileManager.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQRoot.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "contacts-sync/tests/ZNTPairedTest.h"

namespace {

// One reported change: type 1 for a contact new to the shadow, 2 for a changed one, 3 for a
// deleted one. Comparing vectors of these also checks the order in which changes were found.
struct Change {
    std::string guid;
    int32_t type;
    bool operator==(const Change&) const = default;
};
// Lets GoogleTest print a failed comparison as, for example, b:2 instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Change& c) { return os << c.guid << ":" << c.type; }

class ZNTContactsDiffTest : public ZNTPairedTest {
protected:
    // The manager is given the fixture's own shadow, so a test can work on the shadow directly or
    // through the manager's diff. The base class sets up the paired environment first.
    void SetUp() override {
        ZNTPairedTest::SetUp();
        shadow = ZNTContactsShadow::init();
        manager = ZNTContactsSyncManager::initWithShadow(shadow);
    }
    // Both references are dropped before the queue runs, so that work still pending finishes while
    // the base environment exists.
    void TearDown() override {
        manager.reset();
        shadow.reset();
        runUntilIdle();
        ZNTPairedTest::TearDown();
    }
    // The tests open this file with sqlite3 directly, so they need the path already resolved under
    // the test root.
    std::string shadowFile() const { return KQRoot::resolve(cardfile() + "/ZNTKDShadow.db"); }
    // The modification time, cut to whole seconds, becomes the hash in the shadow row. Tests
    // choose it to make a contact count as changed or unchanged.
    static PCMutableContactRef contact(const std::string& id, double modified1970) {
        auto c = PCMutableContact::initWithIdentifier(id);
        c->setFamilyName("F" + id);
        c->setModificationDate(KQDate::dateWithTimeIntervalSince1970(modified1970));
        return c;
    }

    // The streaming session's calling order: walk, look up, write, mark; then sweep.
    std::vector<Change> diff() {
        std::vector<Change> changes;
        auto sh = manager->shadow();
        auto reality = manager->reality();
        // Marks left from an earlier diff would hide deletions, because the row of a removed
        // contact would still count as visited.
        sh->clearMarks();
        ZNTContactsInterface::sharedInstance()->accessSync(
            [&](const PCContactStoreRef& store) { reality->reloadMeIdentifiersForStore(store); });
        reality->forEachContact([&](const ZNTContactsSyncObjectRef& object, double) {
            ZNTDiffableObjectRef entry;
            // The lookup answers through a callback, so the walk waits here before it decides. An
            // entry that is still null afterwards means the shadow has no row for this contact.
            auto done = KQSemaphore::create(0);
            sh->getSyncObjectForDiffKey(object->portableKey(), [&](const ZNTDiffableObjectRef& found) {
                entry = found;
                done->signal();
            });
            done->wait();
            if (!entry) {
                object->setChangeType(1);
                sh->addObject(object);
                changes.push_back({object->objectIdentifier(), 1});
            } else if (!entry->matches(*object)) {
                object->setChangeType(2);
                sh->replaceObject(object);
                changes.push_back({object->objectIdentifier(), 2});
            }
            // Reached for new, changed and unchanged contacts alike; without it the sweep below
            // would report an unchanged contact as deleted. It follows addObject so that a new
            // contact already has a row to mark.
            sh->setMark(object->objectIdentifier());
            return false;
        });
        sh->sweepUnmarked([&](const ZNTContactsPortableKeyRef& key, double) {
            // The sweep's callback already runs on the shadow's queue, which is where this variant
            // of the lookup has to be called.
            sh->getSyncObjectForDiffKey_LOCKED(key, [&](const ZNTDiffableObjectRef& entry) {
                ASSERT_TRUE(entry);
                entry->setChangeType(3);
                // Built from the shadow entry, since the contact itself is gone from the store.
                // The bytes are kept so that a test can parse the message.
                lastDelete = entry->createProtobufWithOptions({});
                sh->deleteObject(entry);
                changes.push_back({entry->objectIdentifier(), 3});
            });
            return false;
        });
        // Lets the queued writes reach the file before a test calls rows().
        runUntilIdle();
        return changes;
    }
    // Maps guid to hash as stored on disk. A later row with the same guid would replace the
    // earlier one in the map, so this does not count rows.
    std::map<std::string, int64_t> rows() {
        std::map<std::string, int64_t> out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(shadowFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // SQLite passes column values as text, hence the conversion of the hash. Returning 0 from
        // the callback lets the query go on to the next row.
        sqlite3_exec(
            db, "select guid, hash from KDSyncState;",
            [](void* p, int, char** v, char**) {
                (*static_cast<std::map<std::string, int64_t>*>(p))[v[0]] = std::stoll(v[1]);
                return 0;
            },
            &out, nullptr);
        sqlite3_close(db);
        return out;
    }

    ZNTContactsShadowRef shadow;
    std::shared_ptr<ZNTContactsSyncManager> manager;
    std::optional<KQData> lastDelete;
};

TEST_F(ZNTContactsDiffTest, ANewFileGetsTheSchemaAndVersionOne) {
    // A plain operation is enough to open the database, and opening a new file creates the schema.
    shadow->clearMarks();
    runUntilIdle();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(shadowFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> facts;
    // Collects table, index, column names, user_version and journal mode in one list of texts. The
    // list is sorted afterwards because the union promises no order.
    sqlite3_exec(
        db,
        "select name from sqlite_master where name in ('KDSyncState','KDGUIDIndex') union all "
        "select name from pragma_table_info('KDSyncState') union all select user_version from pragma_user_version "
        "union all select journal_mode from pragma_journal_mode;",
        [](void* p, int, char** v, char**) {
            static_cast<std::vector<std::string>*>(p)->push_back(v[0]);
            return 0;
        },
        &facts, nullptr);
    sqlite3_close(db);
    std::sort(facts.begin(), facts.end());
    EXPECT_EQ(facts, (std::vector<std::string>{"1", "KDGUIDIndex", "KDSyncState", "guid", "hash", "mark", "wal"}));
}

TEST_F(ZNTContactsDiffTest, AFileOfAnyNonZeroVersionIsUsedWithoutSchemaStatements) {
    ZNTDatabaseFileManager::syncStateDBPathFor("ZNTKDShadow.db");  // makes the directory
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(shadowFile().c_str(), &db), SQLITE_OK);
    // This table has the expected columns but no index, and version 7 is not the version a new
    // file gets. The index count of 0 at the end shows that opening the file added nothing to its
    // schema.
    sqlite3_exec(db, "create table KDSyncState (guid TEXT, hash INT, mark int); pragma user_version=7;", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    shadow->clearMarks();
    runUntilIdle();
    EXPECT_FALSE(log().contains("SQL Exec error"));
    ASSERT_EQ(sqlite3_open(shadowFile().c_str(), &db), SQLITE_OK);
    int indexes = -1;
    sqlite3_exec(
        db, "select count() from sqlite_master where type = 'index';",
        [](void* p, int, char** v, char**) {
            *static_cast<int*>(p) = std::stoi(v[0]);
            return 0;
        },
        &indexes, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(indexes, 0);
}

TEST_F(ZNTContactsDiffTest, UpsertUpdatesElseInsertsAndLookupsGiveTheRow) {
    auto key = ZNTContactsPortableKey::initWithGuid("g");
    shadow->addObject(ZNTContactsDiffObject::initWithKeyHash(key, 5));
    shadow->replaceObject(ZNTContactsDiffObject::initWithKeyHash(key, 9));
    shadow->addObject(ZNTContactsDiffObject::initWithKeyHash(ZNTContactsPortableKey::initWithGuid("h"), 1));
    runUntilIdle();
    EXPECT_EQ(rows(), (std::map<std::string, int64_t>{{"g", 9}, {"h", 1}}));
    // Starts out non-null, so the check for null further down also proves that the callback ran
    // for a guid without a row.
    ZNTDiffableObjectRef found, missing = ZNTContactsDiffObject::initWithKeyHash(key, 0);
    shadow->getSyncObjectForDiffKey(key, [&](const ZNTDiffableObjectRef& o) { found = o; });
    shadow->getSyncObjectForDiffKey(ZNTContactsPortableKey::initWithGuid(""),
                                    [&](const ZNTDiffableObjectRef& o) { missing = o; });
    runUntilIdle();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->objectIdentifier(), "g");
    EXPECT_TRUE(found->matches(*ZNTContactsDiffObject::initWithKeyHash(ZNTContactsPortableKey::initWithGuid("g"), 9)));
    EXPECT_FALSE(found->matches(*ZNTContactsDiffObject::initWithKeyHash(ZNTContactsPortableKey::initWithGuid("g"), 8)));
    EXPECT_EQ(std::dynamic_pointer_cast<ZNTContactsDiffObject>(found)->description(), "<ZNTContactsDiffObject:g:9>");
    EXPECT_FALSE(missing);
    // The on-queue lookup refuses to run anywhere else.
    EXPECT_ANY_THROW(shadow->getSyncObjectForDiffKey_LOCKED(key, [](const ZNTDiffableObjectRef&) {}));
}

TEST_F(ZNTContactsDiffTest, DiffFindsNewChangedAndDeletedContacts) {
    EXPECT_TRUE(diff().empty()) << "empty store, empty shadow";
    EXPECT_TRUE(rows().empty());

    // The fraction is dropped, not rounded: 1000.2 is stored as 1000, and 1000.9 further down
    // still gives 1000, so "a" is not reported again. For "b", going from 2000 to 2001 is a
    // change. Seeding again without "c" does not remove it from the store.
    PCContactStoreTesting::seedContacts({contact("a", 1000.2), contact("b", 2000.0), contact("c", 3000.0)});
    EXPECT_EQ(diff(), (std::vector<Change>{{"a", 1}, {"b", 1}, {"c", 1}}));
    EXPECT_EQ(rows(), (std::map<std::string, int64_t>{{"a", 1000}, {"b", 2000}, {"c", 3000}}));
    EXPECT_TRUE(diff().empty()) << "unchanged store";

    // Within the same whole second: not sent. A later second: changed.
    PCContactStoreTesting::seedContacts({contact("a", 1000.9), contact("b", 2001.0)});
    EXPECT_EQ(diff(), (std::vector<Change>{{"b", 2}}));
    EXPECT_EQ(rows()["b"], 2001);

    auto gone = contact("c", 3000.0);
    auto request = PCSaveRequest::init();
    request->deleteContact(gone);
    ASSERT_TRUE(PCContactStore::init()->executeSaveRequestError(request, nullptr));
    EXPECT_EQ(diff(), (std::vector<Change>{{"c", 3}}));
    EXPECT_EQ(rows(), (std::map<std::string, int64_t>{{"a", 1000}, {"b", 2001}}));
    ASSERT_TRUE(lastDelete);
    auto envelope = ZNTPBSyncObject::initWithData(*lastDelete);
    // A deletion travels as an envelope with a delete object that carries the guid, and with no
    // sync object beside it.
    ASSERT_TRUE(envelope && envelope->hasKdDeleteObject());
    EXPECT_EQ(envelope->kdDeleteObject()->guid(), "c");
    EXPECT_FALSE(envelope->hasKdSyncObject());

    // Once the shadow is gone there is nothing to compare with, so both remaining contacts count
    // as new.
    manager->deleteShadow();
    EXPECT_EQ(diff(), (std::vector<Change>{{"a", 1}, {"b", 1}}));
}

TEST_F(ZNTContactsDiffTest, SweepPassesProgressInRowOrderAndVisitsEveryUnmarkedRow) {
    for (const char* g : {"r1", "r2", "r3", "r4"})
        shadow->addObject(ZNTContactsDiffObject::initWithKeyHash(ZNTContactsPortableKey::initWithGuid(g), 1));
    shadow->clearMarks();
    // Leaves r1, r3 and r4 unmarked. Progress is the position among these three, not among the
    // four rows, so it runs 1/3, 2/3, 1.
    shadow->setMark("r2");
    std::vector<std::pair<std::string, double>> seen;
    shadow->sweepUnmarked([&](const ZNTContactsPortableKeyRef& key, double progress) {
        seen.emplace_back(key->guid(), progress);
        return true;  // ignored
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "r1");
    EXPECT_EQ(seen[2].first, "r4");
    EXPECT_DOUBLE_EQ(seen[0].second, 1.0 / 3);
    EXPECT_DOUBLE_EQ(seen[1].second, 2.0 / 3);
    EXPECT_DOUBLE_EQ(seen[2].second, 1.0);

    // Here r2 is not marked again, so the empty result also shows that its mark outlived the first
    // sweep. With no unmarked rows the callback is not called.
    for (const char* g : {"r1", "r3", "r4"}) shadow->setMark(g);
    seen.clear();
    shadow->sweepUnmarked([&](const ZNTContactsPortableKeyRef& key, double p) {
        seen.emplace_back(key->guid(), p);
        return false;
    });
    EXPECT_TRUE(seen.empty());
}

TEST_F(ZNTContactsDiffTest, SixtyIdleSecondsCloseTheConnectionAndTheNextOperationReopens) {
    shadow->addObject(ZNTContactsDiffObject::initWithKeyHash(ZNTContactsPortableKey::initWithGuid("g"), 3));
    runUntilIdle();
    EXPECT_TRUE(shadow->isOpen());
    // Checks both sides of the limit: still open after 59 seconds, closed at the 60th. The row is
    // found afterwards because the reopened file still holds it.
    advance(59);
    EXPECT_TRUE(shadow->isOpen());
    advance(1);
    EXPECT_FALSE(shadow->isOpen());
    EXPECT_TRUE(log().contains("shadow idleTimer fired on instance <"));
    ZNTDiffableObjectRef found;
    shadow->getSyncObjectForDiffKey(ZNTContactsPortableKey::initWithGuid("g"),
                                    [&](const ZNTDiffableObjectRef& o) { found = o; });
    runUntilIdle();
    ASSERT_TRUE(found);
    EXPECT_TRUE(shadow->isOpen());
}

TEST_F(ZNTContactsDiffTest, WithoutAPairingTheShadowWorksInAPrivateDatabase) {
    // With no active device there is no paired directory for the file. The insert and the lookup
    // still work together, but nothing appears at the usual path.
    registry->setActiveDevice(std::nullopt);
    shadow->addObject(ZNTContactsDiffObject::initWithKeyHash(ZNTContactsPortableKey::initWithGuid("g"), 3));
    ZNTDiffableObjectRef found;
    shadow->getSyncObjectForDiffKey(ZNTContactsPortableKey::initWithGuid("g"),
                                    [&](const ZNTDiffableObjectRef& o) { found = o; });
    runUntilQuiet(60);  // the open waits out the registry's pairing-path wait
    EXPECT_TRUE(found);
    EXPECT_FALSE(fileExists(cardfile() + "/ZNTKDShadow.db"));
}

TEST_F(ZNTContactsDiffTest, MeIdentifiersAreTheLinkedRecordsOfTheMeCard) {
    PCContactStoreTesting::seedContacts({contact("m1", 1), contact("m2", 1), contact("x", 1)});
    auto reality = manager->reality();
    EXPECT_FALSE(reality->meIdentifiers());
    auto reload = [&] {
        ZNTContactsInterface::sharedInstance()->accessSync(
            [&](const PCContactStoreRef& store) { reality->reloadMeIdentifiersForStore(store); });
        return reality->meIdentifiers().value_or(std::set<std::string>{"<none>"});
    };
    EXPECT_EQ(reload(), std::set<std::string>{});
    EXPECT_TRUE(log().contains("_kovra_meContactWithKeysToFetch returned nil"));
    PCContactStoreTesting::setMeContact("m1");
    EXPECT_EQ(reload(), std::set<std::string>{"m1"});
    PCContactStoreTesting::linkContacts({"m1", "m2"}, "M");
    EXPECT_EQ(reload(), (std::set<std::string>{"m1", "m2"}));
    std::set<std::string> markedMe;
    // The walk uses the identifiers loaded by the last reload, so both linked records carry isMe
    // in their messages and "x" does not.
    reality->forEachContact([&](const ZNTContactsSyncObjectRef& o, double) {
        auto bytes = o->createProtobufWithOptions({});
        if (bytes && ZNTPBSyncObject::initWithData(*bytes)->kdSyncObject()->isMe()) markedMe.insert(o->objectIdentifier());
        return false;
    });
    EXPECT_EQ(markedMe, (std::set<std::string>{"m1", "m2"}));
    EXPECT_TRUE(log().contains("forEachContact on db processed 3 records"));
}

}  // namespace
