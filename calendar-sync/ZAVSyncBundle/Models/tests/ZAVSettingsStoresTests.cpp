/*
 * Runs the settings stores, the compression pair and the environment's sync coordinator against
 * real files and a log that tests can search. Each store test opens its store through the
 * fixture's database manager and drains the queues with runUntilIdle. It then reads back through
 * the store's getters or by querying the SQLite file itself. Order matters: a legacy file or a
 * conflicting table has to be in place before the store is opened, and queued work such as the
 * sweep or the plist migration shows up after the drain.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDataDatebookSync.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSeenMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "platform/core/KQDate.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

class ZAVSeenMapTest : public ZAVPairingTest {
protected:
    // Runs statements on the seen map's file from a second connection.
    void exec(const std::string& sql) {
        // SQLite creates a missing file here but not a missing directory. A failed ASSERT returns
        // from this helper alone, and the calling test carries on.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dbPath(ZAVSeenMapFileName).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST_F(ZAVSeenMapTest, DropsTheOldTableAndSweepsWhatEndedBeforeTheCall) {
    // exec runs before any store has been opened in this test, so the directory for the file is
    // made by hand.
    std::filesystem::create_directories(std::filesystem::path(dbPath(ZAVSeenMapFileName)).parent_path());
    // The old table must exist before init. The drop belongs to init itself: the count below is
    // already 0 with no queue drained in between.
    exec("create table seen (x TEXT)");
    auto map = ZAVSeenMap::initWithDatabaseManager(manager);
    ASSERT_TRUE(map);
    const std::string file = dbPath(ZAVSeenMapFileName);
    EXPECT_EQ(KQRoot::resolve(map->dbFilename()), file);
    EXPECT_EQ(query(file, "pragma journal_mode"), "wal");
    EXPECT_EQ(query(file, "select count(*) from sqlite_master where name = 'seen'"), "0");

    // The three rows straddle the cutoff: one ended half a second ago, one ends at the instant
    // read here and one a second later. The first alone is expected to go, so an end equal to that
    // instant still counts as current.
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    exec(KQFormat("insert into seendata values ('past', %f, %f, 'Room 1'), ('now', %f, %f, NULL), "
                  "('later', %f, %f, NULL)",
                  now - 7200, now - 0.5, now - 3600, now, now, now + 1));
    map->sweep();
    // The sweep is queued, not done, when the call returns. Its transaction stays live until the
    // work has finished, which is why the name is seen here and the count is 0 after the drain.
    EXPECT_EQ(KQOSTransaction::liveNames(), std::vector<std::string>{ZAVSeenMapSweepTransactionName});
    runUntilIdle();
    EXPECT_EQ(KQOSTransaction::count(), 0u);
    // The inner select sorts before the names are joined, so the result follows the alphabet and
    // not the order of insertion.
    EXPECT_EQ(query(file, "select group_concat(uuid, ',') from (select uuid from seendata order by uuid)"), "later,now");
}

TEST_F(ZAVSeenMapTest, FailedOpenOrPrepareGivesNil) {
    // A file written below the database path turns that path into a directory, which SQLite cannot
    // open as a database.
    writeFile(dbPath(ZAVSeenMapFileName) + "/x", "");
    EXPECT_FALSE(ZAVSeenMap::initWithDatabaseManager(manager));
    EXPECT_EQ(phoneLinesContaining("Sqlite create failed, path: "), 1u);

    std::filesystem::remove_all(dbPath(ZAVSeenMapFileName));
    // A one-column table now holds the name. SQLite checks the number of values when it prepares a
    // statement, so the four-value insert fails at that point and init gives nil.
    exec("create table seendata (uuid TEXT)");
    EXPECT_FALSE(ZAVSeenMap::initWithDatabaseManager(manager));
    EXPECT_EQ(phoneLinesContaining("Sqlite statement prepare failed for \"insert or replace into seendata values ( ?, ?, ?, ?);\""),
              1u);
}

class ZAVTinyStoreTest : public ZAVPairingTest {
protected:
    // Drains the queues after init so that a pending migration has finished before the caller
    // reads. Tests that look at the state before the migration call initWithDatabaseManager
    // themselves.
    std::shared_ptr<ZAVTinyStore> open() {
        auto store = ZAVTinyStore::initWithDatabaseManager(manager);
        runUntilIdle();
        return store;
    }
    // Leaves a legacy plist for the next store that is opened, so it has to be called before that
    // store is made.
    void writeLegacy(const KQValue& contents, KQPlistFormat format) {
        auto data = KQPlist::dataFromValue(contents, format);
        ASSERT_TRUE(data);
        writeFile(dbPath(ZAVTinyStoreLegacyFileName), *data);
    }
};

TEST_F(ZAVTinyStoreTest, TypedValuesWithDefaultsInTheKeyValueFile) {
    auto store = open();
    const std::string file = dbPath(ZAVTinyStoreFileName);
    EXPECT_EQ(query(file, "select count(*) from tinyStore"), "0");
    EXPECT_EQ(query(file, "select count(*) from sqlite_master where name = '_SQ_Versions'"), "1");

    EXPECT_EQ(store->getIntegerValueForKeyDefault("FaultCount", 7), 7);
    EXPECT_EQ(store->getDoubleValueForKeyDefault("windowEnd", 1.5), 1.5);
    EXPECT_EQ(store->getStringValueForKeyDefault("eventCalendarId", "none"), "none");

    // 2 to the power of 40 has 32 zero low bits, so narrowing it to 32 bits anywhere on the way
    // would bring back 0. The value -0.25 is exact in binary and can be compared with EXPECT_EQ.
    store->setIntegerValueForKey(int64_t{1} << 40, "com.orvane.datebooksync.changeobserver.sequencenumber");
    store->setDoubleValueForKey(-0.25, "deltaSync.mean");
    store->setStringValueForKey("cal-1", "eventCalendarId");
    // The first store is released before the second is opened, so the reads below depend on the
    // file and not on values the first one held.
    store.reset();
    store = open();
    EXPECT_EQ(store->getIntegerValueForKeyDefault("com.orvane.datebooksync.changeobserver.sequencenumber", 0),
              int64_t{1} << 40);
    EXPECT_EQ(store->getDoubleValueForKeyDefault("deltaSync.mean", 0), -0.25);
    EXPECT_EQ(store->getStringValueForKeyDefault("eventCalendarId", std::nullopt), "cal-1");
}

TEST_F(ZAVTinyStoreTest, UsableBeforeTheFileHasMadeItsTable) {
    writeLegacy(KQDictionary{{"FaultCount", 3}}, KQPlistFormat::Binary);
    auto store = ZAVTinyStore::initWithDatabaseManager(manager);
    // Nothing queued has run yet: the first access waits for the table, then the migration follows.
    EXPECT_EQ(store->getIntegerValueForKeyDefault("RetryMustBeReset", 5), 5);
    store->setIntegerValueForKey(1, "RetryMustBeReset");
    runUntilIdle();
    // The migration ran between the write and this read. The plist has no such key, so the value 1
    // stays, while FaultCount arrives from the plist.
    EXPECT_EQ(store->getIntegerValueForKeyDefault("RetryMustBeReset", 5), 1);
    EXPECT_EQ(store->getIntegerValueForKeyDefault("FaultCount", 0), 3);
}

TEST_F(ZAVTinyStoreTest, LegacyPlistMigratesItsKeysWithTheirTypesAfterInit) {
    for (KQPlistFormat format : {KQPlistFormat::XML, KQPlistFormat::Binary}) {
        SCOPED_TRACE(format == KQPlistFormat::XML ? "xml" : "binary");
        // Without this the values migrated in the first round would still be in the database and
        // would satisfy the checks of the second.
        std::filesystem::remove_all(std::filesystem::path(dbPath("")).parent_path());
        writeLegacy(KQDictionary{{"FaultCount", 3},
                                 {"RetryMustBeReset", 1},
                                 {"taskCalendarId", "tasks"},
                                 {"nightlySync.variance", 2.5},
                                 {"unrelated", 9}},
                    format);
        auto store = ZAVTinyStore::initWithDatabaseManager(manager);
        EXPECT_TRUE(fileExists(dbPath(ZAVTinyStoreLegacyFileName)));  // not yet: it runs after init returns
        runUntilIdle();
        EXPECT_FALSE(fileExists(dbPath(ZAVTinyStoreLegacyFileName)));
        EXPECT_EQ(store->getIntegerValueForKeyDefault("FaultCount", 0), 3);
        EXPECT_EQ(store->getIntegerValueForKeyDefault("RetryMustBeReset", 0), 1);
        EXPECT_EQ(store->getStringValueForKeyDefault("taskCalendarId", std::nullopt), "tasks");
        EXPECT_EQ(store->getDoubleValueForKeyDefault("nightlySync.variance", 0), 2.5);
        // Present in the plist but not among the keys that are migrated, so the default comes
        // back. The next key is known to the store but absent from the plist, and no placeholder
        // is written for it.
        EXPECT_EQ(store->getIntegerValueForKeyDefault("unrelated", -1), -1);
        EXPECT_EQ(store->getIntegerValueForKeyDefault("heardFromPhone", -1), -1);
    }
    // One line for each of the two formats, as the log is not cleared between rounds.
    EXPECT_EQ(phoneLinesContaining("Done converting old plist state"), 2u);
}

TEST_F(ZAVTinyStoreTest, UnreadableLegacyFilesAreDeletedWithNothingMigrated) {
    // The first contents are a well-formed plist whose root is an array, and they are refused with
    // the same line as plain garbage. The last ones fail earlier, when the file is read, and log
    // another line.
    const struct {
        const char* contents;
        const char* line;
    } cases[] = {
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>3</integer></array></plist>",
         "propertyListWithData gave us nothing. Error: "},
        {"not a property list", "propertyListWithData gave us nothing. Error: "},
        {"", "dataWithContentsOfFile gave us nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        // The first two cases expect the same line, so without clearing the second would count 2.
        log().clear();
        writeFile(dbPath(ZAVTinyStoreLegacyFileName), c.contents);
        auto store = open();
        // The file goes even when nothing could be read from it, so the next start does not try it
        // again.
        EXPECT_FALSE(fileExists(dbPath(ZAVTinyStoreLegacyFileName)));
        EXPECT_EQ(phoneLinesContaining(c.line), 1u);
        EXPECT_EQ(phoneLinesContaining("Done converting old plist state"), 0u);
        EXPECT_EQ(store->getIntegerValueForKeyDefault("FaultCount", -1), -1);
    }
}

TEST_F(ZAVTinyStoreTest, WithoutAPairingValuesLiveInMemory) {
    registry->setActiveDevice(std::nullopt);
    auto store = open();
    store->setIntegerValueForKey(4, "FaultCount");
    EXPECT_EQ(store->getIntegerValueForKeyDefault("FaultCount", 0), 4);
    // A second store begins with its own memory and gives the default 0, not the 4 set through the
    // first.
    EXPECT_EQ(open()->getIntegerValueForKeyDefault("FaultCount", 0), 0);
}

class ZAVCompressionTest : public ZizaziTest {};

// A repeatable pseudo-random sequence: the same size and seed give the same bytes, so the search
// below can build its input twice. Unsigned arithmetic wraps by definition, and the top byte is
// taken because the low bits of such a generator repeat quickly.
KQData noise(size_t n, uint32_t seed) {
    KQData out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// Appends whole events until the text is long enough and then cuts it to exactly n bytes, so the
// last event may end midway. That is fine for compression but not for an ICS parser.
KQData ics(size_t n) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; text.size() < n; ++i)
        text += KQFormat("BEGIN:VEVENT\r\nUID:%d@example\r\nDTSTART:20260101T%02d0000Z\r\nSUMMARY:Meeting %d\r\nEND:VEVENT\r\n",
                         i, i % 24, i * 37);
    text.resize(n);
    return KQDataWithString(text);
}

TEST_F(ZAVCompressionTest, FluffOfSqueezeGivesAnyDataBack) {
    // Noise whose compressed form fills 4096-byte buffers exactly.
    std::optional<KQData> exact;
    // Noise hardly compresses, so the packed size tracks the input size and passes 8192, two full
    // buffers, somewhere in this range. An output ending exactly on a buffer edge leaves no partly
    // filled buffer to mark the end. The ASSERT below stops the test if no size fits.
    for (size_t n = 8000; n < 8300 && !exact; ++n) {
        auto packed = ZAVSqueeze(noise(n, 7));
        if (packed && packed->size() == 8192) exact = noise(n, 7);
    }
    ASSERT_TRUE(exact);
    const KQData inputs[] = {{}, {'x'}, ics(2048), ics(4096), ics(8192), ics(60000), noise(100000, 1), *exact};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.size());
        auto packed = ZAVSqueeze(input);
        ASSERT_TRUE(packed);
        EXPECT_EQ(ZAVFluff(*packed), input);
    }
    // This second squeeze of the 60000-byte text is also counted by the next line: one log line
    // comes from the loop above and one from here.
    EXPECT_LT(ZAVSqueeze(ics(60000))->size(), 60000u / 4);
    EXPECT_EQ(phoneLinesContaining("Compressed ICS 60000->"), 2u);
}

TEST_F(ZAVCompressionTest, CutShortOrPlainInputGivesNil) {
    auto packed = *ZAVSqueeze(ics(5000));
    // A stream that lacks just its last byte must fail too, not give back the part that could be
    // unpacked. Each of the four inputs logs one failure.
    const KQData cases[] = {KQData(packed.begin(), packed.end() - 1), KQData(packed.begin(), packed.begin() + 10),
                            ics(5000), {}};
    for (const auto& input : cases) EXPECT_FALSE(ZAVFluff(input));
    EXPECT_EQ(phoneLinesContaining("ZAVFluff failed to uncompress"), 4u);
}

class ZAVEnvironmentCoordinatorTest : public ZizaziTest {};

TEST_F(ZAVEnvironmentCoordinatorTest, SyncCoordinatorIsMadeOnceAndServesTheDaemonsActivity) {
    auto environment = ZAVEnvironment::init();
    auto coordinator = environment->syncCoordinator();
    ASSERT_TRUE(coordinator);
    EXPECT_EQ(environment->syncCoordinator(), coordinator);
    EXPECT_EQ(coordinator->syncCoordinator()->serviceName(), "com.orvane.twinsync.datebooksync");

    // Acts as the other end under the same service name. The session it begins is visible on the
    // coordinator once the queues have run.
    auto fake = XTYTestCoordinator::initWithServiceName(ZAVSyncCoordinatorServiceName);
    fake->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    runUntilIdle();
    ASSERT_TRUE(coordinator->session());
    EXPECT_EQ(coordinator->session()->syncSessionType(), XTYSyncSessionType::Reunion);
    // Invalidating and draining here lets any queued work run while the environment and the fake
    // still exist.
    coordinator->syncCoordinator()->invalidate();
    runUntilIdle();
}

}  // namespace
