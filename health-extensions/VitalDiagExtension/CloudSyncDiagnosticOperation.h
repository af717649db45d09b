#pragma once

// Stage 2: the health store's cloud sync ("HealthCloudSync.txt"): status,
// unprocessed journals, recent periodic errors, each cloud-sync store with
// its anchors, and the cloud description. Nothing when sync is off or failing.

#include <memory>

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"
#include "platform/stores/health/XJHealthStore.h"

class CloudSyncDiagnosticOperation : public ZeroruZiagnosticOperation {
    KQ_CLASS(CloudSyncDiagnosticOperation, ZeroruZiagnosticOperation)

public:
    std::string reportFilename() const override { return "HealthCloudSync.txt"; }
    void run() override;

    // NO on time-out.
    bool _reportCloudSyncStatusWithHealthStore(XJHealthStore& store);
    void _reportCloudSyncJournalStats();
    void _reportCloudSyncErrors();
    void _reportCloudSyncStoreDetailsWithDatabase(ZRSQLiteDatabase& database);
    void _reportCloudSyncStoreDetailsWithSyncProvenanceStoreUUIDDatabase(int64_t syncProvenance, const KQUUID& storeUUID,
                                                                         ZRSQLiteDatabase& database);
    void _reportCloudSyncDescriptionWithHealthStore(XJHealthStore& store);

protected:
    friend class ZeroruZiagnosticOperation;
    using ZeroruZiagnosticOperation::ZeroruZiagnosticOperation;
};
