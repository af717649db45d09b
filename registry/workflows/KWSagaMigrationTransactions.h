#pragma once

// The migration slip's first step, which asks the watch through the cloud
// device-link service to leave its old phone and advertise for this one, and
// the step that hands the watch's new Bluetooth identity to the recovery steps.

#include <memory>

#include "platform/core/KQError.h"

#include "registry/workflows/KWTransaction.h"

inline constexpr const char* KWSagaTransactionRequestMigrationErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionRequestMigration";
inline constexpr int64_t KWSagaTransactionRequestMigrationErrorSendFailure = 1;
inline constexpr int64_t KWSagaTransactionRequestMigrationErrorNoDestination = 4;

inline constexpr const char* KWRecoveryMigrationParameterBluetoothUUID = "bluetoothUUID";

// Completes once: with the success queued before the send, or with the send's
// error when that is reported first.
class KWSagaTransactionRequestMigration : public KWTransaction {
    KQ_CLASS(KWSagaTransactionRequestMigration, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionRequestMigration> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

    // What the entry records for a send error: an error of the cloud
    // service's own domain becomes "message send failure" (code 1), any
    // other is kept as it is.
    static KQErrorRef errorForSendError(const KQErrorRef& error);

protected:
    KWSagaTransactionRequestMigration() = default;
};

// Never fails; without "pelwaveID" it leaves the recovery steps as they are.
class KWSagaTransactionMigrateRecoveryManager : public KWTransaction {
    KQ_CLASS(KWSagaTransactionMigrateRecoveryManager, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionMigrateRecoveryManager> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionMigrateRecoveryManager() = default;
};
