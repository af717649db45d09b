#include "registry/workflows/KWSagaMigrationTransactions.h"

#include <atomic>

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/KWSagaUnpairTransactions.h"

KW_REGISTER_TRANSACTION(KWSagaTransactionRequestMigration)
KW_REGISTER_TRANSACTION(KWSagaTransactionMigrateRecoveryManager)

namespace {

void recordMigrationError(const KWTransaction::EntryRef& entry, const KQErrorRef& error) {
    KQLogError(vx_daemon_log(), "KWSagaTransactionRequestMigration error: %@", error->description());
    entry->addError(error);
    entry->persist();
}

}  // namespace

std::shared_ptr<KWSagaTransactionRequestMigration> KWSagaTransactionRequestMigration::init() {
    return std::shared_ptr<KWSagaTransactionRequestMigration>(new KWSagaTransactionRequestMigration());
}

void KWSagaTransactionRequestMigration::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                        const RegistryRef& registry) {
    auto self = kq::as<KWSagaTransactionRequestMigration>(shared_from_this());
    KQQueueRef queue = entry->queue();
    const KQValue identifier = entry->objectForKeyedSubscript(KWOperandQLXDeviceIdentifier);
    if (!identifier.isString()) {
        recordMigrationError(entry, KQError::make(KWSagaTransactionRequestMigrationErrorDomain,
                                                  KWSagaTransactionRequestMigrationErrorNoDestination,
                                                  {{KQLocalizedDescriptionKey, "no destination device identifier for device"}}));
        scheduleTransactionDidComplete(entry);
        return;
    }
    auto cloud = KWServiceForName<VXRemoteObjectCloud>(registry, KWSagaServiceNameVXRemoteObjectCloud);
    // Acts only the first time: the queued success or an early send result.
    auto used = std::make_shared<std::atomic<bool>>(false);
    auto completion = [self, entry, queue, used](KQErrorRef error) {
        if (used->exchange(true)) return;
        KQLogDefault(vx_daemon_log(), "KWSagaTransactionRequestMigration: We are done with error %@",
                     error ? error->description() : std::string("(null)"));
        error = errorForSendError(error);
        if (!queue) return;
        queue->async([self, entry, error] {
            if (error) recordMigrationError(entry, error);
            self->reportTransactionDidComplete();
        });
    };
    queue->async([completion] { completion(nullptr); });
    const std::string destination = identifier.stringValue();
    KQLogDefault(vx_daemon_log(), "KWSagaTransactionRequestMigration: sending migration request to %@", destination);
    if (!cloud) return;
    cloud->sendMigrationRequestToDestinations(
        {destination}, false,
        [completion](const KQErrorRef& error) {
            KQLogDefault(vx_daemon_log(), "KWSagaTransactionRequestMigration: sentBlock called");
            completion(error);
        },
        nullptr);
}

KQErrorRef KWSagaTransactionRequestMigration::errorForSendError(const KQErrorRef& error) {
    if (!error || error->domain() != VXRemoteObjectCloud::kErrorDomain) return error;
    return KQError::make(KWSagaTransactionRequestMigrationErrorDomain, KWSagaTransactionRequestMigrationErrorSendFailure,
                         {{KQLocalizedDescriptionKey, "message send failure"}});
}

void KWSagaTransactionRequestMigration::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                     const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

std::shared_ptr<KWSagaTransactionMigrateRecoveryManager> KWSagaTransactionMigrateRecoveryManager::init() {
    return std::shared_ptr<KWSagaTransactionMigrateRecoveryManager>(new KWSagaTransactionMigrateRecoveryManager());
}

void KWSagaTransactionMigrateRecoveryManager::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    auto recovery = KWServiceForName<KWSagaMigratingRecoveryManager>(registry, KWSagaServiceNameVXRecoveryManager);
    const KQValue uuid = entry->objectForKeyedSubscript(KWOperandPelwaveID);
    if (recovery && uuid.isUUID()) {
        recovery->migrateWithParameters(KQDictionary{{KWRecoveryMigrationParameterBluetoothUUID, uuid}});
    } else if (!uuid.isUUID()) {
        KQLogError(vx_daemon_log(), "KWSagaTransactionMigrateRecoveryManager: no pelwaveID, recovery steps left as they are");
    }
    scheduleTransactionDidComplete(entry);
}

void KWSagaTransactionMigrateRecoveryManager::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                           const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}
