#pragma once

// Test face of the record map: raw SQL on its connection, on its queue.

#include <sqlite3.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"

class ZAVRecordMapTesting {
public:
    // The SQLite result code; SQLITE_MISUSE for a map without a SQLite backend.
    static int execute(ZAVRecordMap& map, const char* sql) {
        int rc = SQLITE_MISUSE;
        map.queue()->sync([&] {
            if (auto impl = std::dynamic_pointer_cast<ZAVRecordMapSqliteImpl>(map.impl()))
                rc = sqlite3_exec(impl->_connection(), sql, nullptr, nullptr, nullptr);
        });
        return rc;
    }
    static std::shared_ptr<ZAVRecordMapSqliteRecord> record(ZAVRecordMap& map, const KQCalendarObjectIDRef& recordID) {
        std::shared_ptr<ZAVRecordMapSqliteRecord> result;
        map.queue()->sync([&] {
            if (auto impl = std::dynamic_pointer_cast<ZAVRecordMapSqliteImpl>(map.impl()))
                result = impl->recordForRecordID(recordID);
        });
        return result;
    }
};
