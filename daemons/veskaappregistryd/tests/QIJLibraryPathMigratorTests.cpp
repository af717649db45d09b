/*
 * Runs the move of the legacy folder from a table of starting points, comparing the log lines,
 * what is left at the source and which marker file the destination holds. old.txt marks the
 * source's content and new.txt the destination's, so the file found afterwards tells which side
 * won.
 */
#include <gtest/gtest.h>

#include "daemons/veskaappregistryd/QIJLibraryPathMigrator.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QIJLibraryPathMigratorTest : public KQTestEnvironment {};

TEST_F(QIJLibraryPathMigratorTest, MovesTheLegacyFolderAsEachStartingPointAllows) {
    struct Case {
        const char* name;
        bool source, destination, destinationRemovable;
        std::vector<const char*> lines;
        bool sourceLeft;
        const char* destinationHolds;  // the file found in the destination afterwards, or nullptr
    };
    const std::vector<Case> cases{
        {"nothing to move", false, false, true, {"No file to migrate."}, false, nullptr},
        {"source only", true, false, true, {"Migrated store from "}, false, "old.txt"},
        {"both", true, true, true, {"Migrated store from "}, false, "old.txt"},
        {"both, destination stuck",
         true,
         true,
         false,
         {"Error removing item at ", "Migration failed because file already exists."},
         true,
         "new.txt"},
    };
    auto fm = KQFileManager::defaultManager();
    // Each case works in a numbered folder of its own, so files left by one cannot affect the
    // next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = root() + "/case" + std::to_string(n++);
        const std::string source = base + "/Library/VeskaAppRegistry";
        const std::string destination = base + "/Pairing/VeskaAppRegistry";
        if (c.source) {
            fm->createDirectoryAtPath(source + "/Applications", true, {});
            fm->writeData(KQData{1}, source + "/old.txt");
        }
        if (c.destination) {
            fm->createDirectoryAtPath(destination, true, {});
            fm->writeData(KQData{2}, destination + "/new.txt");
        }
        // One injected failure makes the destination impossible to remove. The migrator must then
        // give up and leave both folders as they were.
        if (!c.destinationRemovable) KQFileManagerTesting::failNextCallsWithErrno("removeItemAtPath", 1, EACCES);
        // Several cases expect the same line, so an earlier one must not satisfy a later check.
        log().clear();
        QIJLibraryPathMigrator::initWithSourceURLDestinationURL(source, destination)->migrate();
        for (const char* line : c.lines) EXPECT_TRUE(log().contains(line)) << line;
        EXPECT_EQ(fm->fileExistsAtPath(source), c.sourceLeft);
        if (c.destinationHolds) {
            EXPECT_TRUE(fm->fileExistsAtPath(destination + "/" + c.destinationHolds));
            // The subfolder has to arrive too, which shows that the whole tree was moved.
            if (c.source && c.destinationRemovable) { EXPECT_TRUE(fm->fileExistsAtPath(destination + "/Applications")); }
        } else {
            EXPECT_FALSE(fm->fileExistsAtPath(destination));
        }
        if (c.source && c.destinationRemovable) { EXPECT_FALSE(fm->fileExistsAtPath(destination + "/new.txt")); }
        // Clears the injected failure, so that one left unused does not hit the next case.
        KQFileManagerTesting::reset();
    }
}

}  // namespace
