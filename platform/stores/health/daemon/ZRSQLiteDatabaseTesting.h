#pragma once

// Test face of the health daemon's databases: writes real database files of
// the health folder under the state root (write-ahead logging, with pages
// left in the log), and runs statements on them.

#include <cstdint>
#include <string>

struct ZRHealthFolderFixture {
    int64_t unprotectedVersion = 12017;
    int64_t protectedVersion = 12019;
    bool unprotected = true;
    bool protectedDatabase = true;
    bool hfd = true;
    bool medicalID = true;
    int journals = 2;           // files in "Journals"
    int cloudSyncJournals = 0;  // files in "CloudSyncJournals"
    bool messageDatabase = true;
};

namespace ZRSQLiteDatabaseTesting {
// The health folder's files as the fixture says, replacing what is there.
void writeHealthFolder(const ZRHealthFolderFixture& fixture = {});
// Runs `sql` (several statements) on the database at `path`, creating it;
// the pages stay in the write-ahead log. False with the message printed to stderr.
bool execute(const std::string& path, const std::string& sql);
std::string unprotectedDatabasePath();
std::string protectedDatabasePath();
// "VeskaSync/com.orvane.private.meltra.health.sync.db" in the health folder.
std::string messageDatabasePath();
}  // namespace ZRSQLiteDatabaseTesting
