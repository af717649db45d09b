#include "health-extensions/VitalDiagExtension/CloudSyncDiagnosticOperation.h"

#include "health-extensions/VitalDiagExtension/ZRSyncAnchorEntity+HealthVitalDiagExtension.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJTableFormatter.h"
#include "platform/stores/health/daemon/ZREntities.h"

namespace {

std::string orNull(const std::optional<std::string>& text) { return text.value_or("(null)"); }

}  // namespace

void CloudSyncDiagnosticOperation::run() {
    auto store = XJHealthStore::init();
    if (!_reportCloudSyncStatusWithHealthStore(*store)) return;
    auto database = openReadOnlyDatabaseAtURL(zeroruZirectoryURL() + "/" + ZRUnprotectedDatabaseName);
    _reportCloudSyncJournalStats();
    _reportCloudSyncErrors();
    if (database) _reportCloudSyncStoreDetailsWithDatabase(*database);
    _reportCloudSyncDescriptionWithHealthStore(*store);
    if (database) database->close();
}

bool CloudSyncDiagnosticOperation::_reportCloudSyncStatusWithHealthStore(XJHealthStore& store) {
    ZRHealthStoreWait<XJCloudSyncStatus> status;
    store.fetchCloudSyncStatusWithCompletion(status.completion());
    auto answer = status.wait(ZRHealthStoreAnswerTimeout);
    if (!answer) {
        log("ERROR: Timed out attempting collect Cloud Sync status");
        return false;
    }
    const bool success = answer->value && answer->value->enabled && !answer->error;
    if (!success) {
        if (answer->error)
            log("ERROR: Failed to fetch Cloud Sync status: %@", answer->error);
        else
            log("Cloud Sync disabled");
        return false;
    }
    appendString("CloudSync Status:");
    appendFormat("\tLast successful push: %@", stringFromDate(answer->value->lastSuccessfulPushDate));
    appendFormat("\tLast successful pull: %@", stringFromDate(answer->value->lastSuccessfulPullDate));
    appendFormat("\tSync in-progress: %s", answer->value->state == 1 ? "YES" : "NO");
    return true;
}

void CloudSyncDiagnosticOperation::_reportCloudSyncJournalStats() {
    std::optional<KQDate> earliest;
    int64_t total = 0, largest = 0;
    const long entries = getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(
        zeroruZirectoryURL() + "/" + ZRCloudSyncJournalsFolderName, &earliest, &total, &largest);
    if (entries > 0) {
        appendNewline();
        appendFormat("%@: Found %ld unprocessed journal files (total %0.2lfkb, max %0.2lfkb). The oldest file was last modified %@",
                     ZRCloudSyncJournalsFolderName, entries, double(total) / 1024.0, double(largest) / 1024.0, stringFromDate(earliest));
    } else {
        appendFormat("%@: No outstanding unprocessed journal files.", ZRCloudSyncJournalsFolderName);
    }
}

void CloudSyncDiagnosticOperation::_reportCloudSyncErrors() {
    KQValue errors = _XJDaemonPreferences::_daemonUserDefaultValueForKey(ZRLongTimeWithoutSuccessfulCloudSyncDefaultPeriodicSyncErrorStrings);
    if (!errors.isArray() || errors.arrayValue().count() == 0) return;
    appendNewline();
    appendString("Recent Periodic Sync Errors:");
    for (const auto& error : errors.arrayValue()) appendFormat("\t%@", error);
}

void CloudSyncDiagnosticOperation::_reportCloudSyncStoreDetailsWithDatabase(ZRSQLiteDatabase& database) {
    KQErrorRef error;
    auto stores = ZRSyncStoresOfType(ZRSyncStoreTypeCloudSync, database, &error);
    if (!stores) {
        log("ERROR: Failed to query for Cloud Sync stores: %@", error);
        return;
    }
    for (const auto& store : *stores)
        if (store.uuid) _reportCloudSyncStoreDetailsWithSyncProvenanceStoreUUIDDatabase(store.persistentID, *store.uuid, database);
}

void CloudSyncDiagnosticOperation::_reportCloudSyncStoreDetailsWithSyncProvenanceStoreUUIDDatabase(int64_t syncProvenance,
                                                                                                  const KQUUID& storeUUID,
                                                                                                  ZRSQLiteDatabase& database) {
    KQErrorRef error;
    auto state = ZRCloudSyncStoreEntityPersistedStateForStoreUUID(storeUUID, database, &error);
    if (!state) {
        log("ERROR: Failed to get persistent state for Cloud Sync store %@: %@", storeUUID.UUIDString(), error);
        state = ZRCloudSyncStoreState{};
    }
    appendNewline();
    appendNewline();
    appendStrongSeparator();
    auto table = XJTableFormatter::initWithColumnTitles(std::nullopt);
    table->appendRow({"Cloud Sync Store:", storeUUID.UUIDString()});
    table->appendRow({"Sync Provenance:", KQFormat("%lld", (long long)syncProvenance)});
    table->appendRow({"Owner Identifier:", orNull(state->ownerIdentifier)});
    table->appendRow({"Container Identifier:", orNull(state->containerIdentifier)});
    table->appendRow({"Change Token:", orNull(state->serverChangeToken)});
    table->appendRow({"Baseline Epoch:", KQFormat("%llu", (unsigned long long)state->baselineEpoch)});
    table->appendRow({"Rebase Deadline:", stringFromDate(state->rebaseDeadline)});
    table->appendRow({"Last Sync Date:", stringFromDate(state->lastSyncDate)});
    table->appendRow({"Last Check Date:", stringFromDate(state->lastCheckDate)});
    table->appendRow({"Has Encountered Gap:", state->hasEncounteredGapInCurrentEpoch ? "YES" : "NO"});
    appendString(table->formattedTable());
    appendNewline();
    appendNewline();
    zre_reportSyncAnchorsForSyncProvenanceDiagnosticOperationDatabase(syncProvenance, *this, database);
}

void CloudSyncDiagnosticOperation::_reportCloudSyncDescriptionWithHealthStore(XJHealthStore& store) {
    ZRHealthStoreWait<std::string> description;
    store.fetchCloudDescriptionWithProgressCompletion(nullptr, description.completion());
    auto answer = description.wait(ZRHealthStoreAnswerTimeout);
    if (!answer) {
        log("ERROR: Timed out attempting collect Cloud Sync description");
        return;
    }
    if (!answer->value || answer->error) {
        log("ERROR: Failed to get Cloud Sync description: %@", answer->error);
        return;
    }
    appendNewline();
    appendNewline();
    appendStrongSeparator();
    appendString("Cloud Description:");
    appendString(*answer->value);
}
