#include "registry/workflows/KWSagaDaemonTransactions.h"

#include <mutex>

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXRemoteObject.h"
#include "registry/statemachine/VXRootCommander.h"  // the commander's protocol, an interface only
#include "registry/store/VXTwinSyncAdvisor.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaServices.h"

KW_REGISTER_TRANSACTION(KWSagaTransactionSetDaemonsEnabled)
KW_REGISTER_TRANSACTION(KWSagaTransactionQuarantineFiles)
KW_REGISTER_TRANSACTION(KWSagaTransactionDeleteQuarantinedFiles)
KW_REGISTER_TRANSACTION(KWSagaTransactionUpdateTwinsync)
KW_REGISTER_TRANSACTION(KWSagaTransactionLoopraController)
KW_REGISTER_TRANSACTION(KWSagaTransactionClearAppData)
KW_REGISTER_TRANSACTION(KWSagaTransactionWaitForSyncToStart)

namespace {

std::shared_ptr<VXRootCommanderProtocol> rootCommander(const KWTransaction::RegistryRef& registry) {
    return KWServiceForName<VXRootCommanderProtocol>(registry, KWSagaServiceNameVXRootCommander);
}

std::optional<KQUUID> storeUUID(const KWTransaction::EntryRef& entry) {
    const KQValue value = entry->objectForKeyedSubscript(KWOperandVXDeviceIdentifier);
    return value.isUUID() ? std::optional<KQUUID>(value.uuidValue()) : std::nullopt;
}

// Without the commander (or the store) nothing can be asked, and a request
// that goes nowhere would hold the slip for good: the step completes.
bool missing(const char* step, bool condition) {
    if (condition) KQLogError(vx_daemon_log(), "%{public}@: no root commander or pairing store, nothing done", step);
    return condition;
}

// The shared twin-sync advisor, as the step talks to it.
class SharedTwinSyncAdvisor : public KWSagaTwinSyncAdvisor {
public:
    void setActiveDeviceIDIsArchived(std::optional<KQUUID> pairingID, bool isArchived) override {
        VXTwinSyncAdvisor::sharedInstance()->setActiveDeviceIDIsArchived(pairingID, isArchived);
    }
    void forceRefreshTwinSyncStatus() override { VXTwinSyncAdvisor::sharedInstance()->forceRefreshTwinSyncStatus(); }
};

struct AdvisorSlot {
    std::mutex mutex;
    std::shared_ptr<KWSagaTwinSyncAdvisor> advisor;
};

AdvisorSlot& advisorSlot() {
    static AdvisorSlot slot;
    return slot;
}

std::shared_ptr<KWSagaTwinSyncAdvisor> twinSyncAdvisor() {
    auto& slot = advisorSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.advisor) slot.advisor = std::make_shared<SharedTwinSyncAdvisor>();
    return slot.advisor;
}

}  // namespace

// ---- set daemons enabled

std::shared_ptr<KWSagaTransactionSetDaemonsEnabled> KWSagaTransactionSetDaemonsEnabled::init() {
    return std::shared_ptr<KWSagaTransactionSetDaemonsEnabled>(new KWSagaTransactionSetDaemonsEnabled());
}

void KWSagaTransactionSetDaemonsEnabled::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                         const RegistryRef& registry) {
    run(entry, registry, false);
}

void KWSagaTransactionSetDaemonsEnabled::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                      const RegistryRef& registry) {
    run(entry, registry, true);
}

void KWSagaTransactionSetDaemonsEnabled::run(const EntryRef& entry, const RegistryRef& registry, bool rollback) {
    const bool enable = entry->objectForKeyedSubscript(KWOperandSetDaemonsEnabled).boolValue() != rollback;
    auto commander = rootCommander(registry);
    if (missing("KWSagaTransactionSetDaemonsEnabled", !commander)) return scheduleTransactionDidComplete(entry);
    auto self = kq::as<KWSagaTransactionSetDaemonsEnabled>(shared_from_this());
    // The commander's error is not recorded: the daemons never stop the slip.
    commander->enableVeskaDaemonsWithBoolWithQueueWithCompletion(enable, entry->queue(), [self, entry, registry, enable](KQErrorRef) {
        if (enable) {
            if (auto classD = KWServiceForName<VXRemoteObject>(registry, KWSagaServiceNameVXRemoteObjectClassD)) {
                classD->redeliverMessages();
            }
        }
        self->scheduleTransactionDidComplete(entry);
    });
}

// ---- quarantine

std::shared_ptr<KWSagaTransactionQuarantineFiles> KWSagaTransactionQuarantineFiles::init() {
    return std::shared_ptr<KWSagaTransactionQuarantineFiles>(new KWSagaTransactionQuarantineFiles());
}

void KWSagaTransactionQuarantineFiles::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                       const RegistryRef& registry) {
    auto commander = rootCommander(registry);
    auto store = storeUUID(entry);
    if (missing("KWSagaTransactionQuarantineFiles", !commander || !store)) return scheduleTransactionDidComplete(entry);
    auto self = kq::as<KWSagaTransactionQuarantineFiles>(shared_from_this());
    commander->quarantineDataWithStoreUUIDServicesQueueCompletion(
        *store, std::nullopt, entry->queue(), [self, entry, registry, store](KQErrorRef error) {
            if (!error) return self->scheduleTransactionDidComplete(entry);
            entry->addError(error);
            self->unquarantineThenComplete(entry, registry, *store);
        });
}

void KWSagaTransactionQuarantineFiles::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                    const RegistryRef& registry) {
    auto store = storeUUID(entry);
    if (missing("KWSagaTransactionQuarantineFiles", !rootCommander(registry) || !store)) {
        return scheduleTransactionDidComplete(entry);
    }
    unquarantineThenComplete(entry, registry, *store);
}

void KWSagaTransactionQuarantineFiles::unquarantineThenComplete(const EntryRef& entry, const RegistryRef& registry,
                                                                const KQUUID& store) {
    auto self = kq::as<KWSagaTransactionQuarantineFiles>(shared_from_this());
    rootCommander(registry)->unquarantineDataWithStoreUUIDServicesQueueCompletion(
        store, std::nullopt, entry->queue(), [self, entry](KQErrorRef error) {
            if (error) entry->addError(error);
            if (!entry->errors().empty()) entry->persist();
            self->scheduleTransactionDidComplete(entry);
        });
}

// ---- delete quarantined files

std::shared_ptr<KWSagaTransactionDeleteQuarantinedFiles> KWSagaTransactionDeleteQuarantinedFiles::init() {
    return std::shared_ptr<KWSagaTransactionDeleteQuarantinedFiles>(new KWSagaTransactionDeleteQuarantinedFiles());
}

void KWSagaTransactionDeleteQuarantinedFiles::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    auto commander = rootCommander(registry);
    auto store = storeUUID(entry);
    if (missing("KWSagaTransactionDeleteQuarantinedFiles", !commander || !store)) {
        return scheduleTransactionDidComplete(entry);
    }
    auto self = kq::as<KWSagaTransactionDeleteQuarantinedFiles>(shared_from_this());
    commander->deleteQuarantinedDataWithStoreUUIDQueueCompletion(*store, entry->queue(), [self, entry] {
        self->scheduleTransactionDidComplete(entry);
    });
}

void KWSagaTransactionDeleteQuarantinedFiles::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                           const RegistryRef&) {
    refuseRollback(entry, KWSagaTransactionDeleteQuarantinedFilesErrorDomain);
}

// ---- twin sync

std::shared_ptr<KWSagaTransactionUpdateTwinsync> KWSagaTransactionUpdateTwinsync::init() {
    return std::shared_ptr<KWSagaTransactionUpdateTwinsync>(new KWSagaTransactionUpdateTwinsync());
}

void KWSagaTransactionUpdateTwinsync::setAdvisorForTesting(std::shared_ptr<KWSagaTwinSyncAdvisor> advisor) {
    auto& slot = advisorSlot();
    std::lock_guard lock(slot.mutex);
    slot.advisor = std::move(advisor);
}

void KWSagaTransactionUpdateTwinsync::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                      const RegistryRef&) {
    auto advisor = twinSyncAdvisor();
    advisor->setActiveDeviceIDIsArchived(storeUUID(entry), false);
    advisor->forceRefreshTwinSyncStatus();
    scheduleTransactionDidComplete(entry);
}

void KWSagaTransactionUpdateTwinsync::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                   const RegistryRef&) {
    refuseRollback(entry, KWSagaTransactionUpdateTwinsyncErrorDomain);
}

// ---- home-screen controller

std::shared_ptr<KWSagaTransactionLoopraController> KWSagaTransactionLoopraController::init() {
    return std::shared_ptr<KWSagaTransactionLoopraController>(new KWSagaTransactionLoopraController());
}

void KWSagaTransactionLoopraController::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                        const RegistryRef& registry) {
    run(entry, registry, false);
}

void KWSagaTransactionLoopraController::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                     const RegistryRef& registry) {
    run(entry, registry, true);
}

void KWSagaTransactionLoopraController::run(const EntryRef& entry, const RegistryRef& registry, bool rollback) {
    auto controller = KWServiceForName<KWLoopraController>(registry, KWSagaServiceNameKWLoopraController);
    // No registry of this system holds the controller; waiting for it would
    // hold the slip for good.
    if (!controller) {
        KQLogDefault(vx_daemon_log(), "KWSagaTransactionLoopraController: no KWLoopraController service, nothing to switch");
        return scheduleTransactionDidComplete(entry);
    }
    const bool shutdown = entry->objectForKeyedSubscript(KWOperandShutdownLoopra).boolValue() != rollback;
    auto self = kq::as<KWSagaTransactionLoopraController>(shared_from_this());
    KQQueueRef queue = entry->queue();
    KQQueue::main()->async([self, entry, controller, shutdown, queue] {
        controller->switchSystemAppQueueBlock(shutdown, queue, [self, entry] {
            self->reportTransactionDidComplete();
        });
    });
}

std::shared_ptr<KWSagaTransactionClearAppData> KWSagaTransactionClearAppData::init() {
    return std::shared_ptr<KWSagaTransactionClearAppData>(new KWSagaTransactionClearAppData());
}

std::shared_ptr<KWSagaTransactionWaitForSyncToStart> KWSagaTransactionWaitForSyncToStart::init() {
    return std::shared_ptr<KWSagaTransactionWaitForSyncToStart>(new KWSagaTransactionWaitForSyncToStart());
}
