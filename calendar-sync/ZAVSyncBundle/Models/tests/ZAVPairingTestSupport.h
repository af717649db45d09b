#pragma once

// Fixture of the per-pairing databases: the phone-role marker in place (the
// phone side) and a registry with one active watch, whose "DatebookSync"
// directory the databases land in. ZAVIsWatchSide answers once per test (the
// environment forgets it between tests); a watch-side test's fixture leaves
// the marker out.

#include <sqlite3.h>

#include <string>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "platform/fs/KQRoot.h"
#include "platform/testing/VXTestRegistry.h"

class ZAVPairingTest : public ZizaziTest {
protected:
    void SetUp() override
    {
        ZizaziTest::SetUp();
        if (phoneSide()) writeFile(ZAVPhoneRoleMarkerPath, "<plist/>");
        registry = VXTestRegistry::initListeningWithWatch(watch);
        manager = ZAVDatabaseFileManager::init();
    }
    void TearDown() override
    {
        // The server lets go of its listener only while the scheduler still runs.
        manager.reset();
        registry.reset();
        ZizaziTest::TearDown();
    }
    virtual bool phoneSide() const { return true; }

    // Real path of a file in the watch's "DatebookSync" directory.
    std::string dbPath(const std::string& name) const
    {
        return KQRoot::resolve(registry->pairingDataStorePath(watch) + "/" + ZAVDatabaseDirectoryName + "/" + name);
    }

    // One answer of a second connection to a database file: column 0 of the first row.
    static std::string query(const std::string& path, const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string out = "<none>";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(st, 0);
                out = text ? reinterpret_cast<const char*>(text) : "<null>";
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
    std::shared_ptr<ZAVDatabaseFileManager> manager;
};
