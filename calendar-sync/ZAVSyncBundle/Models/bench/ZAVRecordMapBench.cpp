/*
 * Measures the record map against plain SQLite statements doing the same writes and lookups, and
 * the compression helpers on ICS text of several sizes. Both sides of the comparison store the
 * same identifiers for entity type 2 and the same range of row numbers, so the difference is the
 * cost of the map's own layer. The lookup benchmarks fill their table before the timed loop; the
 * write benchmarks turn from inserts to updates once the rows wrap.
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDataDatebookSync.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"

namespace {

constexpr int64_t kRows = 10000;

// The map logs every write; the figure is the work, not the terminal.
const bool kQuiet = (KQLogSetStderrEnabled(false), true);

KQCalendarObjectIDRef event(int64_t row) { return KQCalendarObjectID::objectIDWithEntityTypeRowID(2, row); }

// The same work without the map: one connection, the map's statements, one open transaction.
struct BareSqlite {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* insert = nullptr;

    // The table must exist before the statements are prepared, as SQLite resolves table names at
    // that point. The transaction opened last stays open until the destructor, so single writes
    // carry no commit of their own.
    BareSqlite() {
        sqlite3_open_v2("", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "pragma journal_mode=wal", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS record(rowid INTEGER PRIMARY KEY ASC, entityType INT, entityRowID INT, UUID TEXT);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE UNIQUE INDEX IF NOT EXISTS entityIndex ON record (entityType, entityRowID); ", nullptr,
                     nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT rowId, entityType, entityRowID, UUID FROM record WHERE entityType = ? AND entityRowID = ?;",
                           -1, &select, nullptr);
        sqlite3_prepare_v2(db, "UPDATE record SET UUID=? where rowId=?;", -1, &update, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO record(entityType, entityRowID, UUID) VALUES(?, ?, ?);", -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    }
    ~BareSqlite() {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The statements are finalized before the close, because sqlite3_close refuses with
        // SQLITE_BUSY while one remains.
        sqlite3_finalize(select);
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    // Returns an empty string and leaves rowID untouched when no record matches; set relies on the
    // latter.
    std::string lookup(int64_t row, int64_t* rowID = nullptr) {
        sqlite3_bind_int64(select, 1, 2);
        sqlite3_bind_int64(select, 2, row);
        std::string out;
        if (sqlite3_step(select) == SQLITE_ROW) {
            if (rowID) *rowID = sqlite3_column_int64(select, 0);
            // The text belongs to the statement and is gone after the reset, so it is copied out
            // first.
            out = reinterpret_cast<const char*>(sqlite3_column_text(select, 3));
        }
        sqlite3_reset(select);
        return out;
    }
    void set(const std::string& identifier, int64_t row) {
        // -1 stands for no record; SQLite hands out automatic row ids from 1 upwards.
        int64_t rowID = -1;
        lookup(row, &rowID);
        sqlite3_stmt* st = rowID >= 0 ? update : insert;
        // The parameter order differs: the update takes the text first, the insert takes it third.
        if (rowID >= 0) {
            sqlite3_bind_text(st, 1, identifier.data(), static_cast<int>(identifier.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, rowID);
        } else {
            sqlite3_bind_int64(st, 1, 2);
            sqlite3_bind_int64(st, 2, row);
            sqlite3_bind_text(st, 3, identifier.data(), static_cast<int>(identifier.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
};

std::string identifier(int64_t row) { return "event-" + std::to_string(row) + "::calendar-1"; }

void BM_RecordMapSetIdentifier(benchmark::State& state) {
    auto map = ZAVRecordMap::initWithDatabaseManager(nullptr);
    int64_t row = 0;
    for (auto _ : state) {
        // The text uses the unwrapped row, the key the wrapped one: at row 10,000, record 0 gets
        // event-10000::calendar-1, an update with a changed value.
        map->setIdentifierForRecordID(identifier(row), event(row % kRows));
        ++row;
    }
}
BENCHMARK(BM_RecordMapSetIdentifier);

void BM_BareSqliteSetIdentifier(benchmark::State& state) {
    BareSqlite bare;
    int64_t row = 0;
    for (auto _ : state) {
        bare.set(identifier(row), row % kRows);
        ++row;
    }
}
BENCHMARK(BM_BareSqliteSetIdentifier);

void BM_RecordMapLookup(benchmark::State& state) {
    auto map = ZAVRecordMap::initWithDatabaseManager(nullptr);
    for (int64_t row = 0; row < kRows; ++row) map->setIdentifierForRecordID(identifier(row), event(row));
    // Commits the fill before timing starts, so that the loop measures lookups and not the end of
    // the writes.
    map->commit();
    int64_t row = 0;
    for (auto _ : state) benchmark::DoNotOptimize(map->identifierForRecordID(event(row++ % kRows)));
}
BENCHMARK(BM_RecordMapLookup);

void BM_BareSqliteLookup(benchmark::State& state) {
    BareSqlite bare;
    for (int64_t row = 0; row < kRows; ++row) bare.set(identifier(row), row);
    int64_t row = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bare.lookup(row++ % kRows));
}
BENCHMARK(BM_BareSqliteLookup);

KQData icsText(size_t n) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; text.size() < n; ++i)
        text += KQFormat("BEGIN:VEVENT\r\nUID:%d@example\r\nDTSTART:20260101T%02d0000Z\r\nSUMMARY:Meeting %d\r\n"
                         "DESCRIPTION:Agenda item %d for the weekly review\r\nEND:VEVENT\r\n",
                         i, i % 24, i * 37, i);
    // The loop adds whole events until n is reached and the cut makes the length exact, so the
    // text may end in the middle of an event.
    text.resize(n);
    return KQDataWithString(text);
}

void BM_Squeeze(benchmark::State& state) {
    const KQData input = icsText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ZAVSqueeze(input));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Squeeze)->Arg(2048)->Arg(16384)->Arg(131072);

void BM_Fluff(benchmark::State& state) {
    const KQData packed = *ZAVSqueeze(icsText(static_cast<size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(ZAVFluff(packed));
    // Counts the unpacked size, not packed.size(), so the throughput compares directly with
    // BM_Squeeze.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Fluff)->Arg(2048)->Arg(16384)->Arg(131072);

}  // namespace
