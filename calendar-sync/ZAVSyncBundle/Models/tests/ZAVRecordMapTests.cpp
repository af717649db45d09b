/*
 * Checks the record map, the database file manager, the phone or watch question and the
 * environment's shared objects, mostly against real SQLite files in the pairing's directory. The
 * map writes into a transaction that it keeps open: commit stores it and begins the next one,
 * reset goes back to the last commit. A second, read-only connection sees committed rows only,
 * which is how the tests tell the two states apart. ZAVRecordMapTesting reaches into the map
 * itself, to read whole records or to end its transaction from outside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMapTesting.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSeenMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"
#include "platform/dispatch/KQGroup.h"

namespace {

// Builds an ID from bare numbers with nothing seeded in the calendar store, since the map goes by
// the pair of entity type and row alone.
KQCalendarObjectIDRef recordID(int32_t type, int64_t row) { return KQCalendarObjectID::objectIDWithEntityTypeRowID(type, row); }

class ZAVRecordMapTest : public ZAVPairingTest {
protected:
    // Each call makes a new map over the same manager, so letting one go and calling this again
    // acts as a relaunch.
    std::shared_ptr<ZAVRecordMap> open() { return ZAVRecordMap::initWithDatabaseManager(manager); }
    // Counts through a separate connection, so rows in the map's open transaction are left out.
    // The answer is text, hence the comparisons with "0" and "1".
    std::string committedCount() { return query(dbPath(ZAVRecordMapFileName), "SELECT COUNT(*) FROM record"); }
};

TEST_F(ZAVRecordMapTest, KeepsOneTransactionOpenInTheWatchsDirectory) {
    auto map = open();
    const std::string file = dbPath(ZAVRecordMapFileName);
    ASSERT_TRUE(fileExists(file));
    // In WAL mode another connection can read while the map's write transaction is open, which the
    // committed counts below depend on.
    EXPECT_EQ(query(file, "pragma journal_mode"), "wal");
    // The unique index over both columns is what holds the table to one row per entity.
    EXPECT_EQ(query(file, "SELECT sql FROM sqlite_master WHERE name = 'entityIndex'"),
              "CREATE UNIQUE INDEX entityIndex ON record (entityType, entityRowID)");
    EXPECT_EQ(map->count(), 0);

    // Seen at once by the map, by nobody else before the commit.
    map->setIdentifierForRecordID("E1::C1", recordID(2, 5));
    EXPECT_EQ(map->identifierForRecordID(recordID(2, 5)), "E1::C1");
    EXPECT_EQ(map->count(), 1);
    EXPECT_EQ(committedCount(), "0");
    EXPECT_TRUE(map->commit());
    EXPECT_EQ(committedCount(), "1");

    // A second identifier for the row replaces the first under the same row key.
    auto before = ZAVRecordMapTesting::record(*map, recordID(2, 5));
    map->setIdentifierForRecordID("E2::C1", recordID(2, 5));
    auto after = ZAVRecordMapTesting::record(*map, recordID(2, 5));
    ASSERT_TRUE(before && after);
    // The row is updated in place. Deleting and inserting it again could give it another row key.
    EXPECT_EQ(after->rowID, before->rowID);
    EXPECT_EQ(after->UUID, "E2::C1");
    EXPECT_EQ(map->count(), 1);

    // Reset goes back to the last commit.
    map->setIdentifierForRecordID("S1", recordID(6, 1));
    map->reset();
    // "E2::C1" was never committed, so the older text is back, and the new row for type 6 is gone
    // with it.
    EXPECT_EQ(map->identifierForRecordID(recordID(2, 5)), "E1::C1");
    EXPECT_FALSE(map->identifierForRecordID(recordID(6, 1)));

    // Remove-all is part of the open transaction too.
    map->removeAllRecords();
    EXPECT_EQ(map->count(), 0);
    map->reset();
    EXPECT_EQ(map->count(), 1);
    map->removeAllRecords();
    EXPECT_TRUE(map->commit());
    EXPECT_EQ(committedCount(), "0");

    // Row ids beyond 32 bits and any entity type come back whole, also after a reopen.
    map->setIdentifierForRecordID("big", recordID(101, int64_t{1} << 40));
    // The commit has to come before the map is let go, because an uncommitted row would not be
    // there after the reopen.
    EXPECT_TRUE(map->commit());
    map.reset();
    map = open();
    auto big = ZAVRecordMapTesting::record(*map, recordID(101, int64_t{1} << 40));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->entityRowID, int64_t{1} << 40);
    EXPECT_EQ(big->entityType, 101);
    // 1 << 40 cut to 32 bits is 0, so a row id that had been shortened on the way would turn up
    // under row 0.
    EXPECT_FALSE(map->identifierForRecordID(recordID(101, 0)));
    EXPECT_FALSE(map->identifierForRecordID(nullptr));
}

TEST_F(ZAVRecordMapTest, InvalidParametersWriteNothing) {
    auto map = open();
    map->setIdentifierForRecordID("E1::C1", recordID(2, 1));
    const struct {
        std::optional<std::string> identifier;
        KQCalendarObjectIDRef recordID;
    } cases[] = {{"", recordID(2, 2)}, {std::nullopt, recordID(2, 3)}, {"E9", nullptr}, {"", recordID(2, 1)}};
    // The last case names a row that exists: an empty identifier must neither overwrite it nor
    // delete it. Each of the four calls logs one line.
    for (const auto& c : cases) map->setIdentifierForRecordID(c.identifier, c.recordID);
    EXPECT_EQ(phoneLinesContaining("setIdentifier: passed invalid parameters."), 4u);
    EXPECT_EQ(map->count(), 1);
    EXPECT_EQ(map->identifierForRecordID(recordID(2, 1)), "E1::C1");

    EXPECT_TRUE(map->isIdentifierPresentForRecordID("E1::C1", recordID(2, 1)));
    // The whole text has to match; "E1" is only the first part of "E1::C1".
    EXPECT_FALSE(map->isIdentifierPresentForRecordID("E1", recordID(2, 1)));
    EXPECT_FALSE(map->isIdentifierPresentForRecordID(std::nullopt, recordID(2, 1)));
    EXPECT_FALSE(map->isIdentifierPresentForRecordID("E1::C1", recordID(2, 7)));

    // A null ID removes nothing and does no harm; the next call takes away the one row there is.
    map->deleteIdentifierForRecordID(nullptr);
    map->deleteIdentifierForRecordID(recordID(2, 1));
    EXPECT_EQ(map->count(), 0);
}

TEST_F(ZAVRecordMapTest, FailedCommitAnswersNoAndBeginsAgain) {
    auto map = open();
    map->setIdentifierForRecordID("E1", recordID(2, 1));
    // Someone ended the transaction under the map: its COMMIT finds none.
    ASSERT_EQ(ZAVRecordMapTesting::execute(*map, "COMMIT"), SQLITE_OK);
    KQErrorRef error;
    EXPECT_FALSE(map->commit(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ZAVRecordMapErrorDomain);
    // SQLite answers a COMMIT outside a transaction with SQLITE_ERROR, and the map passes that on
    // as the code of its error.
    EXPECT_EQ(error->code(), SQLITE_ERROR);
    EXPECT_NE(error->userInfo().get(KQLocalizedDescriptionKey).stringValue(), "");

    // The new transaction is open: a reset drops what follows.
    map->setIdentifierForRecordID("E2", recordID(2, 2));
    // If the failed commit had not begun a new transaction, "E2" would have been stored at once
    // and this reset could not drop it. "E1" stays, since the COMMIT from outside had already
    // stored it.
    map->reset();
    EXPECT_FALSE(map->identifierForRecordID(recordID(2, 2)));
    EXPECT_EQ(map->identifierForRecordID(recordID(2, 1)), "E1");

    ASSERT_EQ(ZAVRecordMapTesting::execute(*map, "COMMIT"), SQLITE_OK);
    // The error pointer is optional; without one the failure shows in the answer alone.
    EXPECT_FALSE(map->commit(nullptr));
}

TEST_F(ZAVRecordMapTest, UnopenableFileFindsNothingAndCountsTheSentinel) {
    // A directory where the file should be.
    writeFile(dbPath(ZAVRecordMapFileName) + "/x", "");
    auto map = open();
    EXPECT_EQ(phoneLinesContaining("Sqlite create failed, path: "), 1u);
    // The sentinel keeps a map without a database apart from an empty one, which counts 0.
    EXPECT_EQ(map->count(), ZAVRecordMapCountUnavailable);
    map->setIdentifierForRecordID("E1", recordID(2, 1));
    EXPECT_EQ(phoneLinesContaining("setIdentifier: Error inserting/updating data into record map: "), 1u);
    EXPECT_FALSE(map->identifierForRecordID(recordID(2, 1)));
    KQErrorRef error;
    EXPECT_FALSE(map->commit(&error));
    EXPECT_TRUE(error);
    // These two calls have nothing to check afterwards; they only have to return without a
    // database behind them.
    map->reset();
    map->removeAllRecords();
}

TEST_F(ZAVRecordMapTest, WithoutAPairingAPrivateDatabaseServes) {
    registry->setActiveDevice(std::nullopt);
    auto map = open();
    EXPECT_EQ(phoneLinesContaining("pairingStorePath is nil. Pairing state will not be saved correctly."), 1u);
    map->setIdentifierForRecordID("E1", recordID(2, 1));
    EXPECT_EQ(map->identifierForRecordID(recordID(2, 1)), "E1");
    // The commit succeeds without a pairing, but no file appears in the watch's directory.
    EXPECT_TRUE(map->commit());
    EXPECT_FALSE(fileExists(dbPath(ZAVRecordMapFileName)));
    // The next launch starts empty.
    EXPECT_EQ(open()->count(), 0);
}

TEST_F(ZAVRecordMapTest, FileManagerAnswersThePairingAndThePhoneSide) {
    EXPECT_EQ(manager->pairingID(), watch.UUIDString());
    EXPECT_EQ(manager->pairingStorePath(), registry->pairingDataStorePath(watch));
    // The manager answers a path from before the root is applied, so it is resolved before it is
    // compared with the real one.
    EXPECT_EQ(KQRoot::resolve(*manager->syncStateDBPathFor("x.db")), dbPath("x.db"));
    EXPECT_EQ(phoneLinesContaining("Returning suggested db path: "), 1u);

    EXPECT_FALSE(ZAVIsWatchSide());
    // The first answer is kept: taking the marker away afterwards does not turn the phone into a
    // watch.
    std::remove(pathUnderRoot(ZAVPhoneRoleMarkerPath).c_str());
    EXPECT_FALSE(ZAVIsWatchSide());
}

class ZAVWatchSideTest : public ZAVPairingTest {
protected:
    bool phoneSide() const override { return false; }
};

TEST_F(ZAVWatchSideTest, AnswersOncePerProcess) {
    EXPECT_TRUE(ZAVIsWatchSide());
    // The reverse of the phone-side check: a marker that appears after the first answer changes
    // nothing either.
    writeFile(ZAVPhoneRoleMarkerPath, "<plist/>");
    EXPECT_TRUE(ZAVIsWatchSide());
}

TEST_F(ZAVRecordMapTest, EnvironmentCreatesEachObjectOnceFromManyThreads) {
    auto environment = ZAVEnvironment::init();
    constexpr int kThreads = 6;
    std::shared_ptr<ZAVRecordMap> maps[kThreads];
    std::shared_ptr<ZAVTinyStore> stores[kThreads];
    std::shared_ptr<ZAVSeenMap> seen[kThreads];
    auto group = KQGroup::create();
    for (int i = 0; i < kThreads; ++i) {
        // Each block writes only to its own slot, so the arrays need no lock. The index is
        // captured by value because the loop goes on changing it while the blocks run.
        group->async(KQQueue::global(), [&, i] {
            maps[i] = environment->recordMap();
            stores[i] = environment->tinyStore();
            seen[i] = environment->seenMap();
        });
    }
    // The blocks refer to local arrays, so all of them must be done before the results are read or
    // the test ends.
    group->wait();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(maps[i], maps[0]);
        EXPECT_EQ(stores[i], stores[0]);
        EXPECT_EQ(seen[i], seen[0]);
    }
    // Six null pointers would be equal too, so this makes sure that the objects were really
    // created.
    ASSERT_TRUE(maps[0] && stores[0] && seen[0]);
    EXPECT_EQ(environment->dbFileManager(), environment->dbFileManager());

    // A setter replaces the object; the getter answers the new one.
    auto other = ZAVRecordMap::initWithDatabaseManager(nullptr);
    environment->setRecordMap(other);
    EXPECT_EQ(environment->recordMap(), other);
}

TEST_F(ZAVRecordMapTest, EnvironmentRetriesASeenMapThatCouldNotOpen) {
    writeFile(dbPath(ZAVSeenMapFileName) + "/x", "");
    auto environment = ZAVEnvironment::init();
    // The failed opening answers null and must not be remembered as the result, or the call after
    // the obstacle is removed would answer null as well.
    EXPECT_FALSE(environment->seenMap());
    std::filesystem::remove_all(dbPath(ZAVSeenMapFileName));
    EXPECT_TRUE(environment->seenMap());
}

}  // namespace
