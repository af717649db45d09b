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
