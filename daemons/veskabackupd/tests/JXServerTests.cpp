/*
 * Drives the backup server two ways: over a connection with a chosen peer identity to test
 * admission, and by calling `server` directly for the rest. Answers that need queue work arrive
 * only once runUntilIdle() has drained it, so the tests capture results by reference, drain, then
 * check. The error codes follow one scheme: 0 for an unknown backup, 1 for an unknown watch, 2 for
 * a missing ID and 3 for a watch without a pairing data store. The memory pressure test also looks
 * at the index the server holds.
 */
#include <gtest/gtest.h>

#include "daemons/veskabackupd/tests/JXBackupTest.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCTesting.h"

namespace {

using JXServerTest = JXBackupTest;

// The number 1 passes just as true does, while the string YES, the number 0 and an absent key are
// refused.
TEST_F(JXServerTest, OnlyATrueBooleanEntitlementIsAccepted) {
    struct Case {
        const char* name;
        KQDictionary entitlements;
        bool accepted;
    } cases[] = {
        {"true", {{JXBackupClientEntitlement, true}}, true},
        {"number 1", {{JXBackupClientEntitlement, int64_t(1)}}, true},
        {"string YES", {{JXBackupClientEntitlement, "YES"}}, false},
        {"number 0", {{JXBackupClientEntitlement, int64_t(0)}}, false},
        {"absent", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps the lines of earlier cases, so each pass compares with its own starting
        // count: "number 0" starts at 1, left by "string YES", and ends at 2.
        const size_t refusals = log().count("refused; Missing entitlement (com.orvane.veskabackup)");
        auto connection = KQQIPCTesting::connectAs(JXBackupServiceName, KQPeerIdentity::withBundleIdentifier("com.test.client", c.entitlements));
        connection->setRemoteObjectInterface(JXServerQIPCInterface());
        connection->resume();
        // Optional, so that an answer with an empty list (0) is told apart from no answer at all.
        std::optional<size_t> listed;
        bool failed = false;
        connection->remoteObjectProxyWithErrorHandler<JXServerProtocol>([&](KQErrorRef) { failed = true; })
            ->listBackupsWithCompletionHandler([&](std::vector<JXBackupRef> backups, KQErrorRef) { listed = backups.size(); });
        runUntilIdle();
        EXPECT_EQ(listed.has_value(), c.accepted);
        EXPECT_EQ(failed, !c.accepted);
        EXPECT_EQ(log().count("refused; Missing entitlement (com.orvane.veskabackup)") - refusals, c.accepted ? 0u : 1u);
        // The handlers refer to this pass's locals, so the connection is ended and drained before
        // those go out of scope.
        connection->invalidate();
        runUntilIdle();
    }
}

// There is deliberately no runUntilIdle() here: the answers must come from inside the calls
// themselves.
TEST_F(JXServerTest, MissingIDsAnswerInvalidParametersBeforeTheQueue) {
    std::vector<KQErrorRef> errors;
    auto keep = [&](KQErrorRef e) { errors.push_back(std::move(e)); };
    server->createBackupForPairingIDCompletionHandler(std::nullopt, [&](JXBackupRef b, KQErrorRef e) {
        EXPECT_FALSE(b);
        keep(e);
    });
    server->restoreFromBackupIDForPairingIDCompletionHandler(KQUUID::random(), std::nullopt, keep);
    server->restoreFromBackupIDForPairingIDCompletionHandler(std::nullopt, target, keep);
    server->restoreFromPairingIDForPairingIDCompletionHandler(source, std::nullopt, keep);
    server->restoreFromPairingIDForPairingIDCompletionHandler(std::nullopt, target, keep);
    server->deleteBackupIDCompletionHandler(std::nullopt, keep);
    // Nothing ran on any queue yet.
    ASSERT_EQ(errors.size(), 6u);
    for (const auto& e : errors) EXPECT_EQ(codeOf(e), 2);
}

TEST_F(JXServerTest, LookupsAnswerTheirCodesInOrder) {
    auto [backup, none] = create(source);
    ASSERT_TRUE(backup) << (none ? none->description() : "");
    const KQUUID unknown = KQUUID::random();

    // An unknown backup is found out before any watch is looked up.
    EXPECT_EQ(codeOf(restore(unknown, unknown)), 0);
    EXPECT_EQ(codeOf(restore(*backup->uuid, unknown)), 1);
    EXPECT_EQ(codeOf(copy(unknown, target)), 1);
    EXPECT_EQ(codeOf(copy(source, unknown)), 1);
    KQErrorRef deleted;
    server->deleteBackupIDCompletionHandler(unknown, [&](KQErrorRef e) { deleted = e; });
    runUntilIdle();
    EXPECT_EQ(codeOf(deleted), 0);

    // Creating for an unknown watch leaves no folder behind.
    auto [nothing, notFound] = create(unknown);
    EXPECT_FALSE(nothing);
    EXPECT_EQ(codeOf(notFound), 1);
    // A folder left by the failed create would make this 3.
    EXPECT_EQ(KQFileManager::defaultManager()->contentsOfDirectoryAtPath(index->backupDirectory())->size(), 2u);  // index + one

    // A watch without a pairing data store.
    registry->setProperty(target, VXDevicePropertyLocalPairingDataStorePath, KQValue());
    EXPECT_EQ(codeOf(create(target).second), 3);
    EXPECT_EQ(codeOf(restore(*backup->uuid, target)), 3);
    // Only target lost its store, so the copy is tried with it as destination and then as origin.
    EXPECT_EQ(codeOf(copy(source, target)), 3);
    EXPECT_EQ(codeOf(copy(target, source)), 3);
}

TEST_F(JXServerTest, ListingAnswersTheIndexAndNothingWithoutAReply) {
    std::optional<std::vector<JXBackupRef>> listed;
    server->listBackupsWithCompletionHandler([&](std::vector<JXBackupRef> b, KQErrorRef e) {
        EXPECT_FALSE(e);
        listed = b;
    });
    // A call without a handler must be harmless; it is drained together with the real one.
    server->listBackupsWithCompletionHandler(nullptr);
    runUntilIdle();
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());

    create(source);
    server->listBackupsWithCompletionHandler([&](std::vector<JXBackupRef> b, KQErrorRef) { listed = b; });
    runUntilIdle();
    EXPECT_EQ(listed->size(), 1u);
}

TEST_F(JXServerTest, MemoryPressureSeriesPurgeOnceAtTheirFirstEvent) {
    // Asking for the backups brings the index into memory, which gives a later purge something to
    // drop.
    auto loaded = [&] {
        index->allBackups();
        return index->metadataIndex().has_value();
    };
    // Delivers one event and tells whether the index is gone afterwards, so it means something
    // only if the index was loaded before.
    auto pressure = [&](uint64_t level) {
        KQDispatchTesting::deliverMemoryPressure(level);
        runUntilIdle();
        return !index->metadataIndex().has_value();  // purged
    };
    bool first = false;
    server->workQueue()->sync([&] { first = loaded(); });
    ASSERT_TRUE(first);
    EXPECT_TRUE(pressure(KQMemoryPressureWarn));
    // Without this reload the index would still be absent, and the next pressure() would report a
    // purge that never happened.
    server->workQueue()->sync([&] { loaded(); });
    advance(5);
    EXPECT_FALSE(pressure(KQMemoryPressureCritical));
    advance(5);
    EXPECT_FALSE(pressure(KQMemoryPressureWarn));  // 5 s after the last event
    advance(11);
    // Counting from the first event, the deliveries fall at 0, 5, 10 and 21 s. Those at 5 and 10
    // continue the first series; the one at 21 comes 11 s after its predecessor and starts a new
    // one.
    EXPECT_TRUE(pressure(KQMemoryPressureWarn));
    // Normal-level notices are not asked for.
    server->workQueue()->sync([&] { loaded(); });
    advance(11);
    EXPECT_FALSE(pressure(KQMemoryPressureNormal));
    // All four warn and critical events are logged, though only two purged; the normal one adds
    // nothing.
    EXPECT_EQ(log().count("Received memory warning"), 4u);
}

TEST_F(JXServerTest, AFolderThatCannotBeReadIsLoggedAndTheRestStillCounts) {
    const std::string folder = KQRoot::resolve("/var/sized");
    writeFile(folder + "/.hidden", std::string("12345"));
    writeFile(folder + "/sub/a", std::string("678"));
    // 5 bytes in the hidden file plus 3 in the subfolder.
    EXPECT_EQ(JXServer::recursiveDirectorySize(folder), 8u);

    KQFileManagerTesting::failNextCallsWithErrno("enumerateDirectory", 1, EACCES);
    // The failed enumeration costs the 3 bytes under sub; the 5 of .hidden still count.
    EXPECT_EQ(JXServer::recursiveDirectorySize(folder), 5u);
    EXPECT_EQ(log().count("couldn't enumerate"), 1u);
}

}  // namespace
