/*
 * Tests how KQRoot maps system paths below a state root, takes over files from an older folder
 * layout and joins single names to a base folder, and whether paths and the main bundle can still
 * be read while the process exits. The KQRootTest cases run under the fixture's temporary root,
 * while the exit test has no fixture and does its work in a child process. moveOlderLayoutOnce
 * remembers which paths it has looked for, so each layout scenario uses a destination of its own.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/fs/tests/KQTempRootFixture.h"

namespace {

class KQRootTest : public KQTempRootFixture {};

TEST_F(KQRootTest, SystemPathsResolveUnderTheRoot) {
    EXPECT_EQ(KQRoot::resolve("/var/owner/Library/DeviceRegistry.state"),
              root() + "/var/owner/Library/DeviceRegistry.state");
    // The root itself comes back without a trailing slash.
    EXPECT_EQ(KQRoot::resolve("/"), root());
    // Dot-dot cannot climb above the root, and resolving twice changes nothing.
    EXPECT_EQ(KQRoot::resolve("/var/../../../etc/passwd"), root() + "/etc/passwd");
    std::string once = KQRoot::resolve("/var/owner/x");
    EXPECT_EQ(KQRoot::resolve(once), once);
    EXPECT_EQ(KQRootLogPath("veskaregistryd"), root() + "/var/log/veskaregistryd.log");
    EXPECT_EQ(KQUserCachesDirectory(), root() + "/var/owner/Library/Caches");
}

TEST_F(KQRootTest, AnOlderLayoutsStoreMovesOnceWithItsJournalAndOnlyWhenItIsAlone) {
    auto fm = KQFileManager::defaultManager();
    const std::string library = under("var/owner/Library");
    // Matches the database file alone: a name ending in -wal or -shm fails the test, so the
    // companions do not count as further candidates.
    const auto database = [](const std::string& name) { return name.ends_with(".sqlitedb"); };
    ASSERT_TRUE(fm->createDirectoryAtPath(library + "/Old", true, {}));
    // Each file holds its own path as content, which later shows where a moved file came from.
    for (const char* file : {"/Old/Store.sqlitedb", "/Old/Store.sqlitedb-wal", "/Old/Store.sqlitedb-shm"})
        ASSERT_TRUE(fm->writeData(KQDataWithString(file), library + file));

    // Too shallow a look finds nothing, and the answer is kept for the process.
    EXPECT_EQ(KQRoot::moveOlderLayoutOnce(library + "/Shallow/Store.db", {library, 1, database}), library + "/Shallow/Store.db");
    // A depth of 1 from library stops short of Old/Store.sqlitedb, which the depth of 2 below
    // reaches. The wanted path is returned whether or not anything was moved.
    EXPECT_FALSE(fm->fileExistsAtPath(library + "/Shallow/Store.db"));

    // A path not asked for before, because the miss above is remembered for Shallow/Store.db.
    // Nothing here creates the New folder, so the move has to.
    const std::string current = library + "/New/Store.db";
    EXPECT_EQ(KQRoot::moveOlderLayoutOnce(current, {library, 2, database}), current);
    // The database is renamed to Store.db and its companions must take the same new stem: SQLite
    // finds them by the database's name, and commits still in a -wal file left behind would be
    // lost.
    EXPECT_EQ(fm->contentsAtPath(current), KQDataWithString("/Old/Store.sqlitedb"));
    EXPECT_EQ(fm->contentsAtPath(current + "-wal"), KQDataWithString("/Old/Store.sqlitedb-wal"));
    EXPECT_TRUE(fm->fileExistsAtPath(current + "-shm"));
    EXPECT_FALSE(fm->fileExistsAtPath(library + "/Old/Store.sqlitedb"));

    // Looked for once per process and path: an older copy made later stays where it is.
    ASSERT_TRUE(fm->writeData(KQDataWithString("stale"), library + "/Old/Store.sqlitedb"));
    // With the current store gone, only the memory of the earlier look keeps the stale copy from
    // being moved in.
    ASSERT_TRUE(fm->removeItemAtPath(current, nullptr));
    EXPECT_EQ(KQRoot::moveOlderLayoutOnce(current, {library, 2, database}), current);
    EXPECT_FALSE(fm->fileExistsAtPath(current));
}

TEST_F(KQRootTest, AnOlderLayoutsFolderMovesByWhatItHoldsUnlessSomethingIsThereOrTwoMatch) {
    auto fm = KQFileManager::defaultManager();
    const auto manifest = [](const std::string& name) { return name == "Library.plist"; };
    // Creates the parent folders and writes the relative path as content. A failed ASSERT returns
    // from this lambda alone, so it marks the test as failed without stopping it.
    const auto write = [&](const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(under(path)).parent_path());
        ASSERT_TRUE(fm->writeData(KQDataWithString(path), under(path)));
    };
    for (const char* path : {"moves/Old/Library.plist", "moves/Old/1.jpg", "occupied/Old/Library.plist", "occupied/Now/x",
                             "two/A/Library.plist", "two/B/Library.plist"})
        write(path);

    // The match is Library.plist, but the folder around it is what moves: Old becomes Photos and
    // 1.jpg goes along. The calls in the previous test leave out the fourth value and move the
    // matched file itself.
    KQRoot::moveOlderLayoutOnce(under("moves/New/Photos"), {under("moves"), 2, manifest, 1});
    EXPECT_TRUE(fm->fileExistsAtPath(under("moves/New/Photos/Library.plist")));
    EXPECT_TRUE(fm->fileExistsAtPath(under("moves/New/Photos/1.jpg")));
    EXPECT_FALSE(fm->fileExistsAtPath(under("moves/Old")));

    // The destination already holds x, so the two folders are neither merged nor swapped and the
    // older one stays where it is.
    KQRoot::moveOlderLayoutOnce(under("occupied/Now"), {under("occupied"), 2, manifest, 1});
    EXPECT_TRUE(fm->fileExistsAtPath(under("occupied/Old/Library.plist")));
    EXPECT_FALSE(fm->fileExistsAtPath(under("occupied/Now/Library.plist")));

    // A and B both match and nothing tells which one is right, so neither is taken and no
    // destination appears.
    KQRoot::moveOlderLayoutOnce(under("two/New"), {under("two"), 2, manifest, 1});
    EXPECT_FALSE(fm->fileExistsAtPath(under("two/New")));
}

TEST_F(KQRootTest, ConfinedJoinRefusesNamesThatLeaveBase) {
    std::string base = under("base");
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(under("outside").c_str(), 0755), 0);
    // The three links differ in where they end: escape at an existing folder outside base,
    // dangling nowhere, and inside within base. The first two are refused; the third is accepted
    // and keeps its own name in the result.
    ASSERT_EQ(::symlink(under("outside").c_str(), (base + "/escape").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent-target-kq", (base + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkdir((base + "/inner").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((base + "/inner").c_str(), (base + "/inside").c_str()), 0);

    // The explicit length 3 keeps the bytes from the NUL onwards; without it the string would be
    // just "a", an ordinary name that tests nothing.
    const std::string refused[] = {"", ".", "..", "a/b", "/etc", "..%2f/x", std::string("a\0b", 3), "escape",
                                   "dangling"};
    for (const auto& name : refused) {
        KQErrorRef error;
        EXPECT_FALSE(KQRoot::joinConfined(base, name, &error)) << name;
        ASSERT_TRUE(error) << name;
        EXPECT_TRUE(error->is(KQBaseErrorDomain, KQFileWriteInvalidFileNameError)) << name;
    }
    EXPECT_EQ(KQRoot::joinConfined(base, "plain.plist"), base + "/plain.plist");
    // Leading dots are no reason to refuse; only the exact names . and .. are special.
    EXPECT_EQ(KQRoot::joinConfined(base, "..hidden"), base + "/..hidden");
    EXPECT_EQ(KQRoot::joinConfined(base, "inside"), base + "/inside");
}

// Worker threads resolve paths and look up strings while the process exits (an icon written to the
// caches, a list reloaded as the app ends): what they read outlives the exit handlers that destroy the
// process's statics.
TEST(KQFilesAtExitTest, PathsAndTheMainBundleAreReadWhileTheProcessExits) {
    // The threadsafe style runs the test binary anew for the child instead of carrying on from a
    // fork, so the statics under test are built in the child itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<const char*, bool (*)()> readers[] = {
        {"root", [] { return !KQUserCachesDirectory().empty(); }},
        {"main bundle", [] { return KQBundle::mainBundle() != nullptr; }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                ::alarm(60);  // a fault found as the process ends may hang its report: fail, never hang
                static std::atomic<bool> reading{false};
                std::thread([read = read] {
                    // The detached thread never stops by itself, so it goes on reading while
                    // std::exit runs the exit handlers and destroys the statics.
                    for (;;) {
                        // _Exit ends the child at once without running handlers. Its code 2 fails
                        // the expected 0, as would a crash, which ends the child by a signal.
                        if (!read()) std::_Exit(2);
                        // The main thread waits for this before it calls exit, so at least one
                        // good read has happened before the statics start to go.
                        reading = true;
                    }
                }).detach();
                while (!reading) std::this_thread::yield();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
