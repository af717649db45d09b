#include "platform/stores/health/daemon/ZREntities.h"

#include "platform/fs/KQRoot.h"

std::string ZRHealthFolderPath() { return KQRoot::resolve("/var/owner/Library/Rivora"); }

std::string ZRMedicalIDArchivePath() { return KQRoot::resolve("/var/owner/Library/MedicalID/MedicalIDData.archive"); }

#include "platform/core/KQFormat.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabase.h"

namespace {

KQErrorRef notFound(const std::string& what) {
    return KQError::make(ZREntityErrorDomain, ZREntityErrorNotFound, KQDictionary{{KQLocalizedDescriptionKey, what}});
}

}  // namespace

std::optional<std::vector<ZRSyncStoreRecord>> ZRSyncStoresOfType(int64_t type, ZRSQLiteDatabase& database, KQErrorRef* error) {
    std::vector<ZRSyncStoreRecord> stores;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler(
            "SELECT ROWID, uuid FROM sync_stores WHERE type = ? ORDER BY ROWID", error,
            [type](sqlite3_stmt* s) { ZRSQLiteBindInt64ToStatement(type, s, 1); },
            [&](sqlite3_stmt* s, KQErrorRef*) {
                stores.push_back({ZRSQLiteColumnAsInt64(s, 0), ZRSQLiteColumnAsUUID(s, 1)});
                return true;
            }))
        return std::nullopt;
    return stores;
}

std::string ZRSyncEntityIdentifier::description() const {
    return schema.empty() ? KQFormat("%lld", (long long)entity) : KQFormat("%@:%lld", schema, (long long)entity);
}

bool ZRSyncAnchorEntityEnumerateSyncAnchorsForStoreID(int64_t storeID, ZRSQLiteDatabase& database, KQErrorRef* error,
                                                      const ZRSyncAnchorHandler& handler) {
    return database.executeSQLErrorBindingHandlerEnumerationHandler(
        "SELECT schema, entity, next, acked, received FROM sync_anchors WHERE store = ? ORDER BY schema, entity", error,
        [storeID](sqlite3_stmt* s) { ZRSQLiteBindInt64ToStatement(storeID, s, 1); },
        [&](sqlite3_stmt* s, KQErrorRef*) {
            handler(ZRSQLiteColumnAsString(s, 0).value_or(""), ZRSQLiteColumnAsInt64(s, 1), ZRSQLiteColumnAsInt64(s, 2),
                    ZRSQLiteColumnAsInt64(s, 3), ZRSQLiteColumnAsInt64(s, 4));
            return true;
        });
}

std::optional<ZRCloudSyncStoreState> ZRCloudSyncStoreEntityPersistedStateForStoreUUID(const KQUUID& uuid, ZRSQLiteDatabase& database,
                                                                                     KQErrorRef* error) {
    std::optional<ZRCloudSyncStoreState> state;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler(
            "SELECT owner_id, container_id, server_change_token, baseline_epoch, rebase_deadline, last_sync_date, "
            "last_check_date, gap_encountered FROM cloud_sync_stores WHERE store_uuid = ?",
            error, [&](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement(uuid.UUIDString(), s, 1); },
            [&](sqlite3_stmt* s, KQErrorRef*) {
                ZRCloudSyncStoreState found;
                found.ownerIdentifier = ZRSQLiteColumnAsString(s, 0);
                found.containerIdentifier = ZRSQLiteColumnAsString(s, 1);
                found.serverChangeToken = ZRSQLiteColumnAsString(s, 2);
                found.baselineEpoch = uint64_t(ZRSQLiteColumnAsInt64(s, 3));
                found.rebaseDeadline = ZRSQLiteColumnAsDate(s, 4);
                found.lastSyncDate = ZRSQLiteColumnAsDate(s, 5);
                found.lastCheckDate = ZRSQLiteColumnAsDate(s, 6);
                found.hasEncounteredGapInCurrentEpoch = ZRSQLiteColumnAsInt64(s, 7) != 0;
                state = found;
                return false;
            }))
        return std::nullopt;
    if (!state && error) *error = notFound("No persisted state for cloud sync store " + uuid.UUIDString());
    return state;
}

std::optional<ZRVeskaPairingRecord> ZRVeskaPairingEntityWithRegistryUUID(const KQUUID& registryUUID, ZRSQLiteDatabase& database,
                                                                        KQErrorRef* error) {
    std::optional<ZRVeskaPairingRecord> record;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler(
            "SELECT device_id, default_source, restore_complete, sync_provenance FROM watch_pairings WHERE registry_uuid = ?",
            error, [&](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement(registryUUID.UUIDString(), s, 1); },
            [&](sqlite3_stmt* s, KQErrorRef*) {
                record = ZRVeskaPairingRecord{ZRSQLiteColumnAsString(s, 0), ZRSQLiteColumnAsString(s, 1),
                                              ZRSQLiteColumnAsInt64(s, 2) != 0, ZRSQLiteColumnAsInt64(s, 3)};
                return false;
            }))
        return std::nullopt;
    if (!record && error) *error = notFound("No pairing record for " + registryUUID.UUIDString());
    return record;
}

std::optional<std::string> ZRQPRPromptControllerFormattedPersistedValuesForDomainName(const std::string& domain,
                                                                                     ZRSQLiteDatabase& database, KQErrorRef* error) {
    std::string text;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler(
            "SELECT key, value FROM qpr_values WHERE domain = ? ORDER BY key", error,
            [&](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement(domain, s, 1); },
            [&](sqlite3_stmt* s, KQErrorRef*) {
                text += KQFormat("%@: %@\n", ZRSQLiteColumnAsString(s, 0).value_or("(null)"),
                                 ZRSQLiteColumnAsString(s, 1).value_or("(null)"));
                return true;
            }))
        return std::nullopt;
    return text;
}
