// A diff of 10,000 contacts against a full shadow (look-up, compare, write
// one in ten, mark, then sweep), against bare SQLite prepared statements
// doing the same work on the same schema. The goal is within 1.5x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "contacts-sync/ZNTContactsDiff.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

constexpr int kContacts = 10000;

std::vector<ZNTContactsSyncObjectRef> contacts(int round) {
    std::vector<ZNTContactsSyncObjectRef> out;
    auto c = PCMutableContact::init();
    for (int i = 0; i < kContacts; ++i) {
        c->setIdentifier("contact-" + std::to_string(i));
        auto o = ZNTContactsSyncObject::initWithRealityKeyPersonIsMe(
            nullptr, ZNTContactsPortableKey::initWithGuid(c->identifier()), *c, false);
        o->setHashVal(static_cast<uint64_t>(1000 + (i % 10 == 0 ? round : 0)));
        out.push_back(o);
    }
    return out;
}

void ShadowDiff(benchmark::State& state) {
    KQBenchRoot root("shadowdiff");
    auto shadow = ZNTContactsShadow::init();
    for (const auto& o : contacts(0)) shadow->addObject(o);
    shadow->sweepUnmarked([](const ZNTContactsPortableKeyRef&, double) { return false; });  // waits for the writes
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto reality = contacts(++round);
        state.ResumeTiming();
        shadow->clearMarks();
        int changed = 0;
        for (const auto& o : reality) {
            ZNTDiffableObjectRef entry;
            auto done = KQSemaphore::create(0);
            shadow->getSyncObjectForDiffKey(o->portableKey(), [&](const ZNTDiffableObjectRef& e) {
                entry = e;
                done->signal();
            });
            done->wait();
            if (!entry || !entry->matches(*o)) {
                shadow->replaceObject(o);
                ++changed;
            }
            shadow->setMark(o->objectIdentifier());
        }
        int gone = 0;
        shadow->sweepUnmarked([&](const ZNTContactsPortableKeyRef&, double) { return ++gone, false; });
        benchmark::DoNotOptimize(changed + gone);
    }
}
BENCHMARK(ShadowDiff)->Unit(benchmark::kMillisecond);

void BareSQLiteDiff(benchmark::State& state) {
    // A WAL file on disk like the shadow's, so both pay the same commits.
    KQBenchRoot root("barediff");
    const std::string file = root.path + "/KDShadow.db";
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; create table KDSyncState (guid TEXT, hash INT, mark int);"
                 "create unique index KDGUIDIndex on KDSyncState (guid);",
                 nullptr, nullptr, nullptr);
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    };
    sqlite3_stmt* insert = prepare("insert into KDSyncState (guid, hash) values( ?, ? );");
    sqlite3_stmt* update = prepare("update KDSyncState set hash = ? where guid = ?;");
    sqlite3_stmt* lookup = prepare("select hash from KDSyncState where guid = ?;");
    sqlite3_stmt* clear = prepare("update KDSyncState set mark = NULL;");
    sqlite3_stmt* mark = prepare("update KDSyncState set mark = 1 where guid = ?;");
    sqlite3_stmt* sweep = prepare("select guid from KDSyncState where mark is null;");
    auto text = [](sqlite3_stmt* s, int i, const std::string& t) {
        sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    };
    for (const auto& o : contacts(0)) {
        text(insert, 1, o->objectIdentifier());
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(o->hashVal()));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto reality = contacts(++round);
        state.ResumeTiming();
        sqlite3_step(clear);
        sqlite3_reset(clear);
        int changed = 0;
        for (const auto& o : reality) {
            const std::string guid = o->objectIdentifier();
            text(lookup, 1, guid);
            const bool same = sqlite3_step(lookup) == SQLITE_ROW &&
                              static_cast<uint64_t>(sqlite3_column_int64(lookup, 0)) == o->hashVal();
            sqlite3_reset(lookup);
            if (!same) {
                sqlite3_bind_int64(update, 1, static_cast<sqlite3_int64>(o->hashVal()));
                text(update, 2, guid);
                sqlite3_step(update);
                sqlite3_reset(update);
                ++changed;
            }
            text(mark, 1, guid);
            sqlite3_step(mark);
            sqlite3_reset(mark);
        }
        int gone = 0;
        while (sqlite3_step(sweep) == SQLITE_ROW) ++gone;
        sqlite3_reset(sweep);
        benchmark::DoNotOptimize(changed + gone);
    }
    for (auto* s : {insert, update, lookup, clear, mark, sweep}) sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BareSQLiteDiff)->Unit(benchmark::kMillisecond);

}  // namespace
