// The sync reports on fixture databases: cloud sync, the paired watches and
// their message database, the workout condenser, and the anchor table.

#include <gtest/gtest.h>

#include <filesystem>

#include "health-extensions/VitalDiagExtension/CloudSyncDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/VeskaSyncDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/WorkoutCondenserDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/ZRSyncAnchorEntity+HealthVitalDiagExtension.h"
#include "health-extensions/VitalDiagExtension/tests/VitalDiagTestSupport.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/health/daemon/ZREntities.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabaseTesting.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace fs = std::filesystem;

namespace {

// Used for the sync_stores row, the matching cloud_sync_stores row and the condensed workout, and
// expected texts are built from it. The two store tables are linked by this value, so they must
// share it exactly.
constexpr const char kStoreUUID[] = "11111111-2222-3333-4444-555555555555";

// Base for the sync tests: fixture databases are filled with SQL, one operation runs in place, and
// the report file and delegate messages are compared.
class SyncReportTest : public OperationFolderTest {
protected:
    void SetUp() override {
        OperationFolderTest::SetUp();
        // Creates the databases that the insert helpers write to, so it must come before a test
        // adds rows.
        ZRSQLiteDatabaseTesting::writeHealthFolder();
    }
    template <class T>
    std::shared_ptr<T> run() {
        // A new operation for each run, but the same folder. Attachments are replaced by those of
        // the latest run, while files from an earlier run stay on disk unless overwritten.
        auto op = make<T>();
        op->main();
        attachments = names(op->attachments());
        return op;
    }
    // A report that was not written reads as empty text, so a comparison fails with a plain
    // message instead of a failed read.
    std::string report(const std::string& name) { return fs::exists(folder + "/" + name) ? readText(folder + "/" + name) : ""; }
    // Takes ready SQL tuples in the column order store, schema, entity, next, acked, received. The
    // store number is what the reports call the sync provenance: anchors for store 8 appear under
    // the cloud store whose row number is 8.
    void addAnchors(const std::string& rows) {
        ZRSQLiteDatabaseTesting::execute(ZRSQLiteDatabaseTesting::unprotectedDatabasePath(),
                                         "INSERT INTO sync_anchors (store, schema, entity, next, acked, received) VALUES " + rows + ";");
    }
    // State 0 is idle and 1 is reported as "Sync in-progress: YES". Dates not given stay unset and
    // print as "never".
    static XJCloudSyncStatus enabledSync(int64_t state = 0, std::optional<KQDate> push = std::nullopt) {
        XJCloudSyncStatus status;
        status.enabled = true;
        status.state = state;
        status.lastSuccessfulPushDate = push;
        return status;
    }
    // Seconds count from midnight UTC on 1 January 2026, so at(60) prints as 12:01:00 AM and
    // at(-86400) as the midnight that begins 12/31/25.
    static KQDate at(double secondsFromStart) { return KQDate::dateWithTimeIntervalSinceReferenceDate(kStartWallTime + secondsFromStart); }

    std::vector<std::string> attachments;
};

// ---- sync anchors

TEST_F(SyncReportTest, AnchorTablesLeaveOutAllZeroRecordsAndSayWhenAStoreHasNone) {
    // Three cases in one insert: store 3 has a real record and an all-zero one under another
    // schema, store 4 has only zeros, and store 5 is not there at all.
    addAnchors("(3, '', 2, 10, 9, 0), (3, 'medical', 7, 0, 0, 0), (4, '', 5, 0, 0, 0)");
    auto op = ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<BlockOperation>(folder);
    // This operation is not made through the fixture's helper, so its delegate must be set by
    // hand.
    op->setDelegate(delegate);
    auto database = ZRSQLiteDatabase::initWithDatabaseURLDelegate(ZRSQLiteDatabaseTesting::unprotectedDatabasePath());
    // Must hold before the block runs, because the block dereferences the database.
    ASSERT_TRUE(database->openForReadingWithError(nullptr));
    // Capturing by reference works because main runs the block before it returns, while the
    // database is still in scope.
    op->block = [&](BlockOperation& self) {
        for (int64_t store : {3, 4, 5}) {
            self.appendFormat("store %lld", (long long)store);
            zre_reportSyncAnchorsForSyncProvenanceDiagnosticOperationDatabase(store, self, *database);
        }
    };
    op->main();
    const std::string text = readText(folder + "/BlockOperation.txt");
    // The row reads entity 2, next 10, acked 9, received 0. One zero among the values does not
    // hide a record; all three must be zero.
    EXPECT_NE(text.find("store 3\nType  Next  Acked  Received\n----  ----  -----  --------\n2     10    9      0\n\n\n"), std::string::npos)
        << text;
    EXPECT_EQ(count(text, "medical"), 0u);
    // Store 4 has only an all-zero record: an empty table, and no "none found" line.
    EXPECT_NE(text.find("store 4\nType  Next  Acked  Received\n----  ----  -----  --------\n\n\nstore 5"), std::string::npos) << text;
    // Exactly one such line in the whole text: records left out for being zero still count as
    // found, so only store 5 gets it.
    EXPECT_EQ(count(text, "\tNo sync anchors found for this store.\n"), 1u);
    EXPECT_TRUE(hasLine(text.substr(text.find("store 5")), "\tNo sync anchors found for this store."));
}

// ---- cloud sync

TEST_F(SyncReportTest, CloudSyncThatIsOffFailingOrSilentGivesNoReportAndSaysWhy) {
    // The status has not been set yet, so this run covers the switched-off case.
    run<CloudSyncDiagnosticOperation>();
    EXPECT_TRUE(delegate->has("Cloud Sync disabled"));
    EXPECT_TRUE(delegate->has("No report"));

    // Sync is enabled from here on, so that the fetch error and then the silence, not the disabled
    // state, are what prevent the report.
    XJHealthStoreTesting::setCloudSyncStatus(enabledSync());
    XJHealthStoreTesting::failNext(XJStoreCall::CloudSync, KQError::make("com.kq.test", 3));
    run<CloudSyncDiagnosticOperation>();
    EXPECT_TRUE(delegate->hasPrefix("ERROR: Failed to fetch Cloud Sync status: Error Domain=com.kq.test Code=3"));

    XJHealthStoreTesting::setCallAnswer(XJStoreCall::CloudSync, XJCallAnswer::Never);
    const double start = KQDate::now().timeIntervalSinceReferenceDate();
    run<CloudSyncDiagnosticOperation>();
    // The operation waits its full ten seconds before giving up, measured on the test clock.
    EXPECT_GE(KQDate::now().timeIntervalSinceReferenceDate() - start, 10.0);
    EXPECT_TRUE(delegate->has("ERROR: Timed out attempting collect Cloud Sync status"));
    EXPECT_TRUE(attachments.empty());
    // The three runs share one folder, so this covers them all, while the attachment list above
    // speaks for the last run only.
    EXPECT_FALSE(fs::exists(folder + "/HealthCloudSync.txt"));
}

TEST_F(SyncReportTest, CloudSyncReportsStatusJournalsErrorsStoresAnchorsAndTheDescription) {
    XJHealthStoreTesting::setCloudSyncStatus(enabledSync(1, at(60)));
    XJHealthStoreTesting::setCloudDescription("container: health\nzones: 3");
    KQPreferences::sharedInstance()->setValueForKey(XJDaemonPreferencesDomain, ZRLongTimeWithoutSuccessfulCloudSyncDefaultPeriodicSyncErrorStrings,
                                                    KQArray{"network lost", "quota"});
    // 1024 and 512 bytes make 1536 in total, which is 1.50kb at 1024 bytes to the kilobyte; the
    // larger file gives the maximum of 1.00kb.
    writeFile(ZRHealthFolderPath() + "/CloudSyncJournals/j1", std::string(1024, 'x'));
    writeFile(ZRHealthFolderPath() + "/CloudSyncJournals/j2", std::string(512, 'x'));
    // Type 2 is the kind of store this report lists; the type 1 row is there to be left out. Row
    // number 8 is given explicitly because the anchors below and the "Sync Provenance" line both
    // refer to it.
    ZRSQLiteDatabaseTesting::execute(ZRSQLiteDatabaseTesting::unprotectedDatabasePath(),
                                     std::string("INSERT INTO sync_stores (ROWID, uuid, type) VALUES (8, '") + kStoreUUID +
                                         "', 2), (9, 'AAAAAAAA-2222-3333-4444-555555555555', 1);"
                                         "INSERT INTO cloud_sync_stores (store_uuid, owner_id, container_id, server_change_token, "
                                         "baseline_epoch, last_sync_date, gap_encountered) VALUES ('" +
                                         kStoreUUID + "', 'owner-1', 'com.orvane.health', 'token-5', 4, " +
                                         std::to_string(kStartWallTime) + ", 1);");
    addAnchors("(8, '', 1, 5, 5, 4)");
    run<CloudSyncDiagnosticOperation>();
    const std::string text = report("HealthCloudSync.txt");
    // The comparison stops just before the modification date, which depends on when the journal
    // files were written and cannot be fixed in the expected text.
    EXPECT_EQ(text.rfind("CloudSync Status:\n\tLast successful push: 1/1/26, 12:01:00 AM UTC\n\tLast successful pull: never\n"
                         "\tSync in-progress: YES\n\nCloudSyncJournals: Found 2 unprocessed journal files (total 1.50kb, max 1.00kb). "
                         "The oldest file was last modified ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\nRecent Periodic Sync Errors:\n\tnetwork lost\n\tquota\n"), std::string::npos);
    EXPECT_NE(text.find("\n\n\n" + std::string(90, '=') + "\nCloud Sync Store:      " + kStoreUUID + "\n"), std::string::npos) << text;
    // The insert gives no rebase deadline and no last check date, so both print as "never". The
    // gap flag 1 prints as YES.
    for (const char* row : {"Sync Provenance:       8", "Owner Identifier:      owner-1", "Container Identifier:  com.orvane.health",
                            "Change Token:          token-5", "Baseline Epoch:        4", "Rebase Deadline:       never",
                            "Last Sync Date:        1/1/26, 12:00:00 AM UTC", "Last Check Date:       never",
                            "Has Encountered Gap:   YES"})
        EXPECT_TRUE(hasLine(text, row)) << row;
    // The anchor row added for store 8: entity 1, next 5, acked 5, received 4. Finding it here
    // ties the anchor table to the cloud store.
    EXPECT_NE(text.find("1     5     5      4\n"), std::string::npos);
    EXPECT_EQ(count(text, "Cloud Sync Store:"), 1u);  // the store of another type is not listed
    EXPECT_NE(text.find("\n\n" + std::string(90, '=') + "\nCloud Description:\ncontainer: health\nzones: 3\n"), std::string::npos);
}

TEST_F(SyncReportTest, AStoreWithoutStateGoesOnWithEmptyValuesAndASilentDescriptionIsLogged) {
    // Only the sync_stores row is added below, so the store is found but its cloud state is not.
    XJHealthStoreTesting::setCloudSyncStatus(enabledSync());
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::CloudDescription, XJCallAnswer::Never);
    ZRSQLiteDatabaseTesting::execute(ZRSQLiteDatabaseTesting::unprotectedDatabasePath(),
                                     std::string("INSERT INTO sync_stores (ROWID, uuid, type) VALUES (8, '") + kStoreUUID + "', 2);");
    run<CloudSyncDiagnosticOperation>();
    const std::string text = report("HealthCloudSync.txt");
    // The missing state is logged as an error, yet the section is still written with empty values,
    // so one incomplete store does not cost the rest of the report.
    EXPECT_TRUE(delegate->hasPrefix(std::string("ERROR: Failed to get persistent state for Cloud Sync store ") + kStoreUUID + ": "));
    EXPECT_TRUE(hasLine(text, "Owner Identifier:      (null)")) << text;
    EXPECT_TRUE(hasLine(text, "\tNo sync anchors found for this store."));
    // The fixture folder has no journals unless a test writes them, and the line is present even
    // then.
    EXPECT_TRUE(hasLine(text, "CloudSyncJournals: No outstanding unprocessed journal files."));
    EXPECT_TRUE(delegate->has("ERROR: Timed out attempting collect Cloud Sync description"));
    // A description that times out leaves out its heading too, so the report does not end in an
    // empty section.
    EXPECT_EQ(count(text, "Cloud Description:"), 0u);
}

// ---- watches

class WatchSyncTest : public SyncReportTest {
protected:
    void SetUp() override {
        SyncReportTest::SetUp();
        registry = VXTestRegistry::init();
        // The registry must be listening before an operation asks it for devices.
        registry->startListening();
    }
    void TearDown() override {
        // The fake registry goes first, so its connections end while the environment still runs.
        registry.reset();
        SyncReportTest::TearDown();
    }
    // Dates passed as nullopt are not set on the device at all, which is how a watch comes to be
    // "active since never". All watches share one product type and build, so reports tell them
    // apart by name.
    KQUUID addWatch(const std::string& name, bool active, std::optional<KQDate> lastActive, std::optional<KQDate> lastInactive = {}) {
        VXTestRegistryDevice device;
        device.name = name;
        device.active = active;
        device.properties.set(VXDevicePropertyProductType, "Model-7");
        device.properties.set(VXDevicePropertySystemBuildVersion, "22S100");
        device.properties.set(VXDevicePropertyPairedDate, at(-86400 * 30));
        if (lastActive) device.properties.set(VXDevicePropertyLastActiveDate, *lastActive);
        if (lastInactive) device.properties.set(VXDevicePropertyLastInactiveDate, *lastInactive);
        KQUUID id = registry->addDevice(device);
        // Lets the registry's news about the device be delivered before the test goes on, so
        // watches added in turn are also seen in turn.
        runUntilIdle();
        return id;
    }
    // Links the three identities of a watch: its registry UUID, the device ID used in message
    // records, and the provenance number used in sync_anchors. Without this row the report has
    // nothing to look up and stops after the watch's separator.
    void addPairing(const KQUUID& id, const std::string& deviceID, int64_t provenance) {
        ZRSQLiteDatabaseTesting::execute(ZRSQLiteDatabaseTesting::unprotectedDatabasePath(),
                                         KQFormat("INSERT INTO watch_pairings (registry_uuid, device_id, default_source, restore_complete, "
                                                  "sync_provenance) VALUES ('%@', '%@', 'com.orvane.health.watch', 1, %lld);",
                                                  id.UUIDString(), deviceID, (long long)provenance));
    }
    // Message records live in a database of their own, apart from pairings and anchors, so a test
    // can remove one and keep the other.
    void addMessages(const std::string& values) {
        ZRSQLiteDatabaseTesting::execute(ZRSQLiteDatabaseTesting::messageDatabasePath(),
                                         "INSERT INTO message_records (uuid, device_id, outgoing, timestamp, send_timestamp, "
                                         "error_timestamp, error_domain, error_code) VALUES " + values + ";");
    }
    // The first two texts are quoted here, but the last four go into the SQL as they are: pass
    // NULL, a bare number, or a text with its own quotes such as 'com.kq.link'. The time is an
    // offset in seconds from the start of the test clock.
    std::string row(const char* uuid, const char* device, int outgoing, double t, const char* sent, const char* errorAt,
                    const char* domain, const char* code) {
        return KQFormat("('%s', '%s', %d, %0.1lf, %s, %s, %s, %s)", uuid, device, outgoing, kStartWallTime + t, sent, errorAt, domain, code);
    }
    std::shared_ptr<VXTestRegistry> registry;
};

TEST_F(WatchSyncTest, WithoutWatchesOnlyTheCopyIsAttachedAndNoReportIsWritten) {
    run<VeskaSyncDiagnosticOperation>();
    EXPECT_TRUE(delegate->has("Collecting and analyzing VeskaSync message database..."));
    EXPECT_TRUE(delegate->has("No paired devices"));
    // The message database is copied and attached before the watches are considered, so it is
    // there even when no report follows.
    EXPECT_EQ(attachments, std::vector<std::string>{"group:Rivora VeskaSync Database"});
    // The copy holds health sync data and must be readable by its owner only.
    EXPECT_EQ(modeOf(folder + "/com.orvane.private.meltra.health.sync.db"), 0600u);
}

TEST_F(WatchSyncTest, WatchesAreListedActiveFirstThenByLastActiveDateWithDetailsAndAnchors) {
    // The watches are added oldest first, so neither insertion order nor its absence can produce
    // the expected listing by chance.
    const KQUUID old = addWatch("Old", false, at(-86400 * 20), at(-86400 * 19));
    const KQUUID recent = addWatch("Recent", false, at(-86400 * 2), at(-86400));
    // This watch has no last active date yet must head the list: being active is compared before
    // the dates are.
    const KQUUID current = addWatch("Current", true, std::nullopt);
    addPairing(current, "QLX-current", 12);
    addPairing(recent, "QLX-recent", 13);
    addAnchors("(12, '', 3, 7, 7, 7)");
    run<VeskaSyncDiagnosticOperation>();
    const std::string text = report("HealthVeskaSync.txt");
    EXPECT_EQ(attachments, (std::vector<std::string>{"group:Rivora VeskaSync Database", "HealthVeskaSync.txt"}));
    EXPECT_TRUE(delegate->has("Found 3 paired devices"));
    // The offsets check out by hand: 20 days before 1 January is 12/12/25, and 2 days before is
    // 12/30/25. Inactive watches show a range, the active one only its beginning.
    EXPECT_EQ(text.rfind("3 Paired Devices:\n"
                         "\t\"Current\" Model-7 22S100 (active since never)\n"
                         "\t\"Recent\" Model-7 22S100 (last active 12/30/25, 12:00:00 AM UTC - 12/31/25, 12:00:00 AM UTC)\n"
                         "\t\"Old\" Model-7 22S100 (last active 12/12/25, 12:00:00 AM UTC - 12/13/25, 12:00:00 AM UTC)\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n" + std::string(90, '=') + "\n\"Current\" Model-7 22S100\n\n"), std::string::npos) << text;
    EXPECT_TRUE(hasLine(text, "    Active:            never"));
    EXPECT_TRUE(hasLine(text, "    Pairing ID:        " + current.UUIDString()));
    EXPECT_TRUE(hasLine(text, "    QLX ID:            QLX-current"));
    EXPECT_TRUE(hasLine(text, "    Source:            com.orvane.health.watch"));
    EXPECT_TRUE(hasLine(text, "    Restore Complete:  YES"));
    // The anchor was stored under 12, the provenance of this watch's pairing, so the row can reach
    // the report only through that link.
    EXPECT_TRUE(hasLine(text, "3     7     7      7"));
    EXPECT_NE(text.find("\"Recent\" Model-7 22S100 (inactive)\n"), std::string::npos);
    EXPECT_TRUE(hasLine(text, "    Was Active:        12/30/25, 12:00:00 AM UTC - 12/31/25, 12:00:00 AM UTC"));
    // The old watch has no pairing record: its separator, then nothing.
    EXPECT_TRUE(delegate->hasPrefix("Failed to find sync store for VXDevice " + old.UUIDString() + ": "));
    // One separator per watch, including the one without a pairing, so the failed lookup does not
    // end the list early.
    EXPECT_EQ(count(text, std::string(90, '=')), 3u);
    // 92 characters are the 90 signs and the line breaks around them. Ending there shows that
    // nothing at all was written for the old watch.
    EXPECT_EQ(text.substr(text.size() - 92), "\n" + std::string(90, '=') + "\n");
}

// The registry's switches between watches, oldest first; a watch unpaired since is "Unknown".
TEST_F(WatchSyncTest, SwitchEventsComeFromTheRegistryAndNameTheirWatchOrUnknown) {
    // Adding an active watch counts as a switch to it, so this is the first event, at 12:00:00.
    const KQUUID current = addWatch("Current", true, at(0));
    advance(60);
    // Added as active a minute later, this watch takes over and gives the second event, at
    // 12:01:00.
    const KQUUID gone = addWatch("Gone", true, at(60));
    advance(60);
    registry->setActiveDevice(current);
    // Removal must come after the switch back. The event keeps the UUID, but the name is looked up
    // among the watches still paired, hence "Unknown".
    registry->removeDevice(gone);
    runUntilIdle();
    run<VeskaSyncDiagnosticOperation>();
    const std::string text = report("HealthVeskaSync.txt");
    const std::string events = "\nQuick Switch Events:\n"
                               "\tSwitched to " + current.UUIDString() + " \"Current\" at 1/1/26, 12:00:00 AM UTC\n"
                               "\tSwitched to " + gone.UUIDString() + " \"Unknown\" at 1/1/26, 12:01:00 AM UTC\n"
                               "\tSwitched to " + current.UUIDString() + " \"Current\" at 1/1/26, 12:02:00 AM UTC\n";
    // Right after the device summary.
    EXPECT_NE(text.find("(active since 1/1/26, 12:00:00 AM UTC)\n" + events), std::string::npos) << text;
}

TEST_F(WatchSyncTest, MessageStatisticsCoverTheLastWeekListPositiveCountsAndAtMostFiveErrorsNewestFirst) {
    const KQUUID current = addWatch("Current", true, at(0));
    // The percent sign is a wildcard in SQL LIKE. Were the identifier matched as a pattern, the
    // message of QLX-elsewhere below would be counted and three would be received instead of two.
    addPairing(current, "QLX%", 12);
    const double day = 86400;
    // Of the incoming rows, r1 and r2 fall within the week and "old", eight days back, does not.
    std::string rows = row("r1", "QLX%", 0, -day, "NULL", "NULL", "NULL", "NULL") + "," +
                       row("r2", "QLX%", 0, -2 * day, "NULL", "NULL", "NULL", "NULL") + "," +
                       row("old", "QLX%", 0, -8 * day, "NULL", "NULL", "NULL", "NULL") + "," +
                       // The bound identifier matches itself only, never as a pattern.
                       row("other", "QLX-elsewhere", 0, -day, "NULL", "NULL", "NULL", "NULL") + "," +
                       row("s1", "QLX%", 1, -3 * day, KQFormat("%0.1lf", kStartWallTime - 3 * day + 5).c_str(), "NULL", "NULL", "NULL");
    // Messages e0 to e6 are one to seven days old, while their errors happened one to seven hours
    // ago. The two scales differ so that the test shows which time is used where.
    for (int i = 0; i < 7; ++i)
        rows += "," + row(KQFormat("e%d", i).c_str(), "QLX%", 1, -day * (i + 1), "NULL",
                          KQFormat("%0.1lf", kStartWallTime - 3600.0 * (i + 1)).c_str(), "'com.kq.link'", KQFormat("%d", 100 + i).c_str());
    addMessages(rows);
    run<VeskaSyncDiagnosticOperation>();
    const std::string text = report("HealthVeskaSync.txt");
    const std::string stats = text.substr(text.find("\nQLX Message Statistics (last 7 days):\n"));
    // e6 is exactly seven days old and is not counted, leaving six failures. Its error is only
    // seven hours old, so the week is judged by the message's own time, not by the error's.
    EXPECT_EQ(stats.rfind("\nQLX Message Statistics (last 7 days):\n\t2 received\n\t1 sent\n\t6 failed\n\n", 0), 0u) << stats;
    // Kinds with a count of zero get no line, so "pending" must not appear even as "0 pending".
    EXPECT_EQ(count(stats, "pending"), 0u);
    EXPECT_TRUE(hasLine(stats, "\tLast message received 12/31/25, 12:00:00 AM UTC"));
    // s1 was created three days back and sent five seconds later; the :05 shows that the send time
    // is printed, not the creation time.
    EXPECT_TRUE(hasLine(stats, "\tLast message sent 12/29/25, 12:00:05 AM UTC"));
    // This is the error time of e0, one hour before midnight, although the message itself is a day
    // old.
    EXPECT_TRUE(hasLine(stats, "\tLast message failed 12/31/25, 11:00:00 PM UTC"));
    const std::string errors = stats.substr(stats.find("Recent QLX Errors:\n"));
    // Equality up to the end of the text proves that the list stops after five, e0 to e4. The time
    // shown as "sent" is the message's own timestamp, since these rows have no send time.
    EXPECT_EQ(errors, "Recent QLX Errors:\n"
                      "\te0 com.kq.link code: 100 (sent 12/31/25, 12:00:00 AM UTC)\n"
                      "\te1 com.kq.link code: 101 (sent 12/30/25, 12:00:00 AM UTC)\n"
                      "\te2 com.kq.link code: 102 (sent 12/29/25, 12:00:00 AM UTC)\n"
                      "\te3 com.kq.link code: 103 (sent 12/28/25, 12:00:00 AM UTC)\n"
                      "\te4 com.kq.link code: 104 (sent 12/27/25, 12:00:00 AM UTC)\n");
}

// The week goes back seven calendar days: across the spring clock change it is an hour shorter than 7 × 24 hours.
TEST_F(WatchSyncTest, TheLastSevenDaysAreCalendarDaysAcrossAClockChange) {
    // The calendar must follow a zone with a clock change, and it has to be set before the
    // operation works out where its week begins.
    KQIntlTesting::setSystemTimeZoneName("America/New_York");
    const double day = 86400, hour = 3600;
    // Tuesday 10 March 2026, 12:00 EDT; the clocks went forward on the Sunday before.
    const double now = 68 * day + 16 * hour;
    KQDispatchTesting::setWallTime(kStartWallTime + now);
    const KQUUID current = addWatch("Current", true, at(now));
    addPairing(current, "QLX-1", 12);
    // 3 March, 11:30 EST (before the week began at 12:00 EST) and 12:30 EST (inside it).
    addMessages(row("outside", "QLX-1", 0, now - 7 * day + 0.5 * hour, "NULL", "NULL", "NULL", "NULL") + "," +
                row("inside", "QLX-1", 0, now - 7 * day + 1.5 * hour, "NULL", "NULL", "NULL", "NULL"));
    run<VeskaSyncDiagnosticOperation>();
    const std::string text = report("HealthVeskaSync.txt");
    // Counting back 7 × 24 hours would begin the week at 11:00 EST and take in both messages,
    // giving 2. One received shows that the calendar was used.
    EXPECT_NE(text.find("\nQLX Message Statistics (last 7 days):\n\t1 received\n\n"), std::string::npos) << text;
}

TEST_F(WatchSyncTest, AWatchWithoutRecentMessagesGetsTheHeadingOnlyAndAMissingDatabaseNoSummary) {
    const KQUUID current = addWatch("Current", true, at(0));
    addPairing(current, "QLX-1", 12);
    run<VeskaSyncDiagnosticOperation>();
    std::string text = report("HealthVeskaSync.txt");
    // No counts and no "Last message" lines, yet both headings stay, so an idle watch can be told
    // from one whose messages could not be read.
    EXPECT_NE(text.find("\nQLX Message Statistics (last 7 days):\n\n\nRecent QLX Errors:\n"), std::string::npos) << text;

    // The whole message folder goes, while the pairings remain in the other database.
    fs::remove_all(ZRHealthFolderPath() + "/VeskaSync");
    // The report is written again under the same name, so the text read below is that of this run.
    run<VeskaSyncDiagnosticOperation>();
    text = report("HealthVeskaSync.txt");
    EXPECT_TRUE(delegate->has("No VeskaSync message database present at " + ZRSQLiteDatabaseTesting::messageDatabasePath() +
                              "; skipping sync collection and analysis."));
    // With no database there is no copy to attach, which leaves the report alone.
    EXPECT_EQ(attachments, std::vector<std::string>{"HealthVeskaSync.txt"});
    EXPECT_EQ(count(text, "QLX Message Statistics"), 0u);
    // The watch's own details do not depend on the message database, so losing it costs only the
    // statistics.
    EXPECT_TRUE(hasLine(text, "    QLX ID:            QLX-1"));
}

// ---- workout condenser

TEST_F(SyncReportTest, TheCondenserReportsBothCollectionsAndItsPromptValues) {
    // The fields are the UUID, start, end, activity type 37 and 120 samples; the last two differ
    // from each other so that swapped columns would show.
    XJCodableCondensedWorkout workout{KQUUID::initWithUUIDString(kStoreUUID).value(), at(0), at(1800), 37, 120};
    // The first list holds the condensed workouts and the second the condensable ones. Leaving the
    // second empty covers the table and the "none found" text in one report.
    XJHealthStoreTesting::setCondensedWorkouts({{workout}}, {});
    // The row of the other domain must stay out; the comparison of the whole text below would
    // reveal it.
    ZRSQLiteDatabaseTesting::execute(ZRSQLiteDatabaseTesting::unprotectedDatabasePath(),
                                     "INSERT INTO qpr_values (domain, key, value) VALUES ('WorkoutCondenser', 'lastRun', '5'),"
                                     " ('Other', 'x', 'y');");
    run<WorkoutCondenserDiagnosticOperation>();
    const std::string text = report("WorkoutCondenser.txt");
    const std::string strong(90, '=');
    // Times are printed as raw seconds since the reference date: the start of the test clock is
    // 788918400, and 1800 seconds later is 788920200. The whole text is compared, so blank lines
    // and column widths count as well.
    EXPECT_EQ(text, "Condensed Workouts\n" + strong + "\n" +
                        "UUID                                  Start      End        Activity Type  Samples\n"
                        "------------------------------------  ---------  ---------  -------------  -------\n" +
                        std::string(kStoreUUID) + "  788918400  788920200  37             120\n\n\n\n" +
                        "Condensable Workouts\n" + strong + "\nNo condensable workouts found\n\n\n" + "\nlastRun: 5\n\n")
        << text;
}

TEST_F(SyncReportTest, CondenserFailuresAndTimeOutsAreLoggedAndTheRunGoesOn) {
    // Fails the next condenser call only, which is the fetch of the condensed workouts; the
    // condensable ones are still answered.
    XJHealthStoreTesting::failNext(XJStoreCall::WorkoutCondenser, KQError::make("com.kq.test", 1));
    // Without the file the prompt values cannot be read, so this run meets two separate failures
    // and must get past both.
    fs::remove(ZRSQLiteDatabaseTesting::unprotectedDatabasePath());
    run<WorkoutCondenserDiagnosticOperation>();
    EXPECT_TRUE(delegate->hasPrefix("ERROR: Failed to fetch condensed workouts: Error Domain=com.kq.test Code=1"));
    EXPECT_TRUE(hasLine(report("WorkoutCondenser.txt"), "No condensable workouts found"));
    EXPECT_TRUE(delegate->hasPrefix("Failed to open database at '"));

    XJHealthStoreTesting::setCallAnswer(XJStoreCall::WorkoutCondenser, XJCallAnswer::Never);
    // Both fetches have to report their own time-out, which shows that the second is still tried
    // after the first has given up.
    run<WorkoutCondenserDiagnosticOperation>();
    EXPECT_TRUE(delegate->has("ERROR: Timed out attempting to get condensed workouts"));
    EXPECT_TRUE(delegate->has("ERROR: Timed out attempting to get condensable workouts"));
    // The database is still missing, so with both fetches silent nothing was appended, and an
    // operation without text attaches no report.
    EXPECT_TRUE(attachments.empty());
}

}  // namespace
