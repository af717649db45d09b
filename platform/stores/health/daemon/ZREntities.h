#pragma once

// The health daemon framework's entities as the health tools read them: each
// entity class names its table, and the property constants name its
// columns. The databases live in the health folder (ZRHealthFolderPath).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class ZRSQLiteDatabase;

// "/var/owner/Library/Rivora" under the state root, and the files in it.
std::string ZRHealthFolderPath();
inline constexpr const char ZRUnprotectedDatabaseName[] = "zeroruzb.sqlite";
inline constexpr const char ZRProtectedDatabaseName[] = "zeroruzb_secure.sqlite";
inline constexpr const char ZRHFDStoreName[] = "zeroruzb_secure.hfd";
inline constexpr const char ZRJournalsFolderName[] = "Journals";
inline constexpr const char ZRCloudSyncJournalsFolderName[] = "CloudSyncJournals";
// "/var/owner/Library/MedicalID/MedicalIDData.archive" under the state root.
std::string ZRMedicalIDArchivePath();

// An entity class as a value: its name and its table.
struct ZREntityClass {
    std::string name;
    std::string databaseTable;
};

#define ZR_ENTITY(Name, table)                                              \
    struct Name {                                                           \
        static std::string databaseTable() { return table; }                \
        static ZREntityClass entityClass() { return {#Name, table}; }       \
    };

// Unprotected database.
ZR_ENTITY(ZRSourceEntity, "sources")
ZR_ENTITY(ZRDataTypeSourceOrderEntity, "source_order")
ZR_ENTITY(ZRAuthorizationEntity, "authorizations")
ZR_ENTITY(ZRSyncStoreEntity, "sync_stores")
ZR_ENTITY(ZRSyncAnchorEntity, "sync_anchors")
ZR_ENTITY(ZRCloudSyncStoreEntity, "cloud_sync_stores")
ZR_ENTITY(ZRVeskaPairingEntity, "watch_pairings")
// Protected database.
ZR_ENTITY(ZRDataEntity, "objects")
ZR_ENTITY(ZRSampleEntity, "samples")
ZR_ENTITY(ZRQuantitySampleEntity, "quantity_samples")
ZR_ENTITY(ZRCategorySampleEntity, "category_samples")
ZR_ENTITY(ZRSeriesSampleEntity, "quantity_sample_series")
ZR_ENTITY(ZRWorkoutEntity, "workouts")
ZR_ENTITY(ZRActivityCacheEntity, "activity_caches")
ZR_ENTITY(ZRAssociationEntity, "associations")
ZR_ENTITY(ZRPendingAssociationEntity, "pending_associations")
ZR_ENTITY(ZRDataProvenanceEntity, "data_provenances")
#undef ZR_ENTITY

struct ZRAuthorizationBackupSyncEntity {
    // The daemon preference that holds the authorization backup's information.
    static std::string backupInfoUserDefaultsKey() { return "AuthorizationBackupInfo"; }
};

// Column names.
inline constexpr const char ZRSQLiteEntityPropertyPersistentID[] = "ROWID";
inline constexpr const char ZRDataTypeSourceOrderEntityPropertyDataType[] = "data_type";
inline constexpr const char ZRDataTypeSourceOrderEntityPropertySource[] = "source";
inline constexpr const char ZRSampleEntityPropertyDataType[] = "data_type";
inline constexpr const char ZRDataEntityPropertyDataID[] = "data_id";
inline constexpr const char ZRDataEntityPropertyProvenance[] = "provenance";
inline constexpr const char ZRDataProvenanceEntityPropertySourceID[] = "source_id";

// The watch health-sync message database, in the folder "VeskaSync" of the health folder.
inline constexpr const char ZRVeskaSyncFolderName[] = "VeskaSync";
inline constexpr const char ZRVeskaSyncMessageDatabaseName[] = "com.orvane.private.meltra.health.sync.db";

// ---- sync stores, anchors, cloud-sync state, watch pairings, prompt values

inline constexpr int64_t ZRSyncStoreTypeCloudSync = 2;

struct ZRSyncStoreRecord {
    int64_t persistentID = 0;  // the store's sync provenance
    std::optional<KQUUID> uuid;
};
// The stores of `type`, in persistent-id order.
std::optional<std::vector<ZRSyncStoreRecord>> ZRSyncStoresOfType(int64_t type, ZRSQLiteDatabase& database, KQErrorRef* error);

struct ZRSyncEntityIdentifier {
    std::string schema;
    int64_t entity = 0;
    static ZRSyncEntityIdentifier identifierWithSchemaEntity(std::string schema, int64_t entity) { return {std::move(schema), entity}; }
    // "<entity>" for the main schema (empty name), else "<schema>:<entity>".
    std::string description() const;
};

// Calls `handler` once per anchor record of the store (schema, entity code, next, acknowledged, received).
using ZRSyncAnchorHandler = std::function<void(const std::string& schema, int64_t entity, int64_t next, int64_t acked, int64_t received)>;
bool ZRSyncAnchorEntityEnumerateSyncAnchorsForStoreID(int64_t storeID, ZRSQLiteDatabase& database, KQErrorRef* error,
                                                      const ZRSyncAnchorHandler& handler);

struct ZRCloudSyncStoreState {
    std::optional<std::string> ownerIdentifier;
    std::optional<std::string> containerIdentifier;
    std::optional<std::string> serverChangeToken;
    uint64_t baselineEpoch = 0;
    std::optional<KQDate> rebaseDeadline;
    std::optional<KQDate> lastSyncDate;
    std::optional<KQDate> lastCheckDate;
    bool hasEncounteredGapInCurrentEpoch = false;
};
// None and an error when the store has no persisted state.
std::optional<ZRCloudSyncStoreState> ZRCloudSyncStoreEntityPersistedStateForStoreUUID(const KQUUID& uuid, ZRSQLiteDatabase& database,
                                                                                     KQErrorRef* error);

struct ZRVeskaPairingRecord {
    std::optional<std::string> deviceIdentifier;
    std::optional<std::string> defaultSourceBundleIdentifier;
    bool isRestoreComplete = false;
    int64_t syncProvenance = 0;
};
// None and an error when the watch has no pairing record.
std::optional<ZRVeskaPairingRecord> ZRVeskaPairingEntityWithRegistryUUID(const KQUUID& registryUUID, ZRSQLiteDatabase& database,
                                                                        KQErrorRef* error);

// The workout condenser's prompt domain.
inline constexpr const char ZRWorkoutCondenserDomain[] = "WorkoutCondenser";
// The persisted values of one domain's internal bug-report prompts, one "key: value" line each.
std::optional<std::string> ZRQPRPromptControllerFormattedPersistedValuesForDomainName(const std::string& domain,
                                                                                     ZRSQLiteDatabase& database, KQErrorRef* error);

// Daemon preference: the recent periodic cloud-sync error texts (an array of strings).
inline constexpr const char ZRLongTimeWithoutSuccessfulCloudSyncDefaultPeriodicSyncErrorStrings[] =
    "LongTimeWithoutSuccessfulCloudSyncPeriodicSyncErrorStrings";

inline constexpr const char ZREntityErrorDomain[] = "com.kq.health.entity";
inline constexpr int64_t ZREntityErrorNotFound = 1;
