#include "registry/workflows/KWSagaRegistryTransactions.h"

#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/log/KQLog.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaOperand.h"
#include "registry/workflows/KWSagaServices.h"

KW_REGISTER_TRANSACTION(KWSagaTransactionWaitForDeviceCollectionChanges)
KW_REGISTER_TRANSACTION(KWSagaTransactionSwitchToCheckState)
KQ_REGISTER_CLASS(KWSagaTransactionSuspendStateMachine)
KW_REGISTER_TRANSACTION(KWSagaTransactionCheckIfVeskaRegistryIsBusy)
KW_REGISTER_TRANSACTION(KWSagaTransactionApplyDiff)

std::shared_ptr<const VXDeviceCollectionDiff> KWSagaDiffOperand(const KWTransaction::EntryRef& entry,
                                                                std::string_view operandName) {
    return entry->objectForKeyedSubscript(operandName).objectAs<VXDeviceCollectionDiff>();
}

// ---- wait for device-collection changes

std::shared_ptr<KWSagaTransactionWaitForDeviceCollectionChanges> KWSagaTransactionWaitForDeviceCollectionChanges::init() {
    return std::shared_ptr<KWSagaTransactionWaitForDeviceCollectionChanges>(
        new KWSagaTransactionWaitForDeviceCollectionChanges());
}

KWSagaTransactionWaitForDeviceCollectionChanges::~KWSagaTransactionWaitForDeviceCollectionChanges() {
    if (timer_) timer_->cancel();
    removeDiffObserver();
}

std::shared_ptr<VXRegistryServer> KWSagaTransactionWaitForDeviceCollectionChanges::registryService() const {
    return KWServiceForName<VXRegistryServer>(serviceRegistry_, KWSagaServiceNameVXRegistry);
}

void KWSagaTransactionWaitForDeviceCollectionChanges::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    serviceRegistry_ = registry;
    routingSlipEntry_ = entry;
    completed_ = false;
    diff_ = KWSagaDiffOperand(entry, KWOperandDeviceCollectionWaitingTransactionDiff);
    addDiffObserver();
    startTimer();
    check();
}

void KWSagaTransactionWaitForDeviceCollectionChanges::beginRollbackWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

void KWSagaTransactionWaitForDeviceCollectionChanges::addDiffObserver() {
    if (diffObserverToken_) return;
    auto registry = registryService();
    KQQueueRef queue = routingSlipEntry_ ? routingSlipEntry_->queue() : nullptr;
    if (!registry || !queue) return;
    std::weak_ptr<KWSagaTransactionWaitForDeviceCollectionChanges> weak =
        kq::as<KWSagaTransactionWaitForDeviceCollectionChanges>(shared_from_this());
    // Delivered on the entry's queue, so checks, the time-out and completion
    // are serialised there.
    diffObserverToken_ = registry->addDiffObserverWithWriteBlock(
        queue, [weak](const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const VXRegistryServer::Collection&,
                      const VXRegistryServer::SecureStore&, uint64_t) {
            if (auto self = weak.lock()) self->processDiff(diff);
        });
    observedRegistry_ = registry;
}

void KWSagaTransactionWaitForDeviceCollectionChanges::removeDiffObserver() {
    if (!diffObserverToken_) return;
    if (auto registry = observedRegistry_.lock()) registry->removeDiffObserver(*diffObserverToken_);
    diffObserverToken_.reset();
}

void KWSagaTransactionWaitForDeviceCollectionChanges::processDiff(const std::shared_ptr<const VXDeviceCollectionDiff>&) {
    check();
}

void KWSagaTransactionWaitForDeviceCollectionChanges::check() {
    if (completed_ || !routingSlipEntry_) return;
    auto registry = registryService();
    if (!registry) return;
    auto wanted = KWSagaDiffOperand(routingSlipEntry_, KWOperandDeviceCollectionWaitingTransactionDiff);
    bool alreadyApplied = false;
    registry->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                            const VXRegistryServer::SecureStore&) {
        auto copy = collection ? collection->mutableCopy() : VXMutableDeviceCollection::init();
        alreadyApplied = !wanted || !copy->applyDiff(*wanted);
    });
    if (alreadyApplied) changesWereAlreadyApplied();
}

void KWSagaTransactionWaitForDeviceCollectionChanges::changesWereAlreadyApplied() {
    completed_ = true;
    stopTimer();
    removeDiffObserver();
    scheduleTransactionDidComplete(routingSlipEntry_);
}

void KWSagaTransactionWaitForDeviceCollectionChanges::startTimer() {
    const KQValue seconds = routingSlipEntry_->objectForKeyedSubscript(KWOperandDeviceCollectionWaitingTransactionTimeout);
    KQQueueRef queue = routingSlipEntry_->queue();
    if (!seconds.isNumber() || !queue) return;
    stopTimer();
    std::weak_ptr<KWSagaTransactionWaitForDeviceCollectionChanges> weak =
        kq::as<KWSagaTransactionWaitForDeviceCollectionChanges>(shared_from_this());
    timer_ = KQTimerSource::create(queue, KQClockKind::Uptime, seconds.doubleValue(), 0, 0);
    timer_->setEventHandler([weak] {
        if (auto self = weak.lock()) self->timeout();
    });
    timer_->resume();
}

void KWSagaTransactionWaitForDeviceCollectionChanges::timeout() {
    stopTimer();
    if (completed_) return;
    completed_ = true;
    removeDiffObserver();
    recordError(routingSlipEntry_, KWSagaTransactionWaitForDeviceCollectionChangesErrorDomain, "Timeout", true);
    beginRollbackWithRoutingSlipEntryServiceRegistry(routingSlipEntry_, serviceRegistry_);
}

void KWSagaTransactionWaitForDeviceCollectionChanges::stopTimer() {
    if (!timer_) return;
    timer_->cancel();
    timer_.reset();
}

// ---- switch to check state

std::shared_ptr<KWSagaTransactionSwitchToCheckState> KWSagaTransactionSwitchToCheckState::init() {
    return std::shared_ptr<KWSagaTransactionSwitchToCheckState>(new KWSagaTransactionSwitchToCheckState());
}

void KWSagaTransactionSwitchToCheckState::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                          const RegistryRef& registry) {
    run(entry, registry, false);
}

void KWSagaTransactionSwitchToCheckState::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                       const RegistryRef& registry) {
    run(entry, registry, true);
}

void KWSagaTransactionSwitchToCheckState::run(const EntryRef& entry, const RegistryRef& registry, bool rollback) {
    routingSlipEntry_ = entry;
    const KQValue operand = entry->objectForKeyedSubscript(KWOperandShouldSwitchToCheckState);
    auto machine = KWServiceForName<KWSagaPuppetStateMachine>(registry, KWSagaServiceNameVXStateMachine);
    if (operand.isNumber() && machine) switchToMigrationCheckState(operand.boolValue() != rollback, machine);
    scheduleTransactionDidComplete(entry);
}

void KWSagaTransactionSwitchToCheckState::switchToMigrationCheckState(
    bool toCheckState, const std::shared_ptr<KWSagaPuppetStateMachine>& stateMachine) {
    KQLogDefault(vx_daemon_log(), "KWSagaTransactionSwitchToCheckState: switchToMigrationCheckState:%@ stateMachine:%p",
                 toCheckState ? "YES" : "NO", static_cast<const void*>(stateMachine.get()));
    if (toCheckState) {
        stateMachine->setPuppetStateWithDelegate(
            KWMigrationCheckStateName, std::dynamic_pointer_cast<VXStateMachinePuppetDelegate>(shared_from_this()));
    } else if (stateMachine->currentStateName() == KWMigrationCheckStateName || stateMachine->puppetDelegate()) {
        stateMachine->exitPuppetModeWithEvent(KWMigrationJumpToCompatibilityUpdateStateEvent);
    }
}

void KWSagaTransactionSwitchToCheckState::stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>&,
                                                                      const std::string&) {}

std::shared_ptr<KWSagaTransactionSuspendStateMachine> KWSagaTransactionSuspendStateMachine::init() {
    return std::shared_ptr<KWSagaTransactionSuspendStateMachine>(new KWSagaTransactionSuspendStateMachine());
}

// ---- busy check

std::shared_ptr<KWSagaTransactionCheckIfVeskaRegistryIsBusy> KWSagaTransactionCheckIfVeskaRegistryIsBusy::init() {
    return std::shared_ptr<KWSagaTransactionCheckIfVeskaRegistryIsBusy>(new KWSagaTransactionCheckIfVeskaRegistryIsBusy());
}

void KWSagaTransactionCheckIfVeskaRegistryIsBusy::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    const auto status = KWVeskaRegistryStatusCodeElection::sharedInstance()->statusCode();
    if (status == VXPairedDeviceRegistryStatusCodeReady || status == VXPairedDeviceRegistryStatusCodeMigrating) {
        if (auto migrator = KWServiceForName<KWPhoneMigrationCommitting>(registry, KWSagaServiceNameKWPhoneMigrator)) {
            migrator->phoneMigrationCommitted();
        }
    } else {
        recordError(entry, KWSagaTransactionCheckIfVeskaRegistryIsBusyErrorDomain, "VeskaRegistry is busy", true);
    }
    scheduleTransactionDidComplete(entry);
}

void KWSagaTransactionCheckIfVeskaRegistryIsBusy::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                               const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

// ---- apply diff

std::shared_ptr<KWSagaTransactionApplyDiff> KWSagaTransactionApplyDiff::init() {
    return std::shared_ptr<KWSagaTransactionApplyDiff>(new KWSagaTransactionApplyDiff());
}

void KWSagaTransactionApplyDiff::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                 const RegistryRef& registry) {
    auto server = KWServiceForName<VXRegistryServer>(registry, KWSagaServiceNameVXRegistry);
    auto diff = KWSagaDiffOperand(entry, KWOperandTransactionDiff);
    // Applied in an earlier run of this entry, before a restart.
    if (entry->objectForKeyedSubscript(KWOperandTransactionCompleted).boolValue() || !server || !diff) {
        scheduleTransactionDidComplete(entry);
        return;
    }
    if (entry->objectForKeyedSubscript(KWOperandRollbackDiff).isNil()) {
        // The undo takes the registry from the state the diff makes back to the
        // state now, so applying it after the diff restores every device.
        std::shared_ptr<VXDeviceCollectionDiff> undo;
        server->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                              const VXRegistryServer::SecureStore&) {
            auto before = collection ? collection->mutableCopy() : VXMutableDeviceCollection::init();
            auto after = kq::as<VXMutableDeviceCollection>(before->copy());
            after->applyDiff(*diff);
            undo = VXDeviceCollection::diffFrom(after.get(), before.get());
        });
        if (undo) entry->setOperandForName(KWSagaOperandDiff::initWithDiff(undo), KWOperandCalculatedRollbackDiff);
    }
    // Archived before the change, so a restarted entry never applies it twice.
    entry->setOperandForName(KWSagaOperandNumber::initWithNumber(true), KWOperandTransactionCompleted);
    entry->persist();
    writeThenComplete(entry, server, diff);
}

void KWSagaTransactionApplyDiff::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                              const RegistryRef& registry) {
    auto server = KWServiceForName<VXRegistryServer>(registry, KWSagaServiceNameVXRegistry);
    if (!entry->objectForKeyedSubscript(KWOperandTransactionCompleted).boolValue() || !server) {
        scheduleTransactionDidComplete(entry);
        return;
    }
    auto undo = KWSagaDiffOperand(entry, KWOperandRollbackDiff);
    if (!undo) undo = KWSagaDiffOperand(entry, KWOperandCalculatedRollbackDiff);
    entry->setOperandForName(nullptr, KWOperandCalculatedRollbackDiff);
    entry->setOperandForName(nullptr, KWOperandTransactionCompleted);
    entry->persist();
    writeThenComplete(entry, server, undo);
}

void KWSagaTransactionApplyDiff::writeThenComplete(const EntryRef& entry, const std::shared_ptr<VXRegistryServer>& registry,
                                                   const std::shared_ptr<const VXDeviceCollectionDiff>& diff) {
    auto self = kq::as<KWSagaTransactionApplyDiff>(shared_from_this());
    registry->grabRegistryWithWriteBlockAsync(
        [self, entry, diff](const VXRegistryServer::Collection&,
                            const VXRegistryServer::SecureStore&) -> std::shared_ptr<VXDeviceCollectionDiff> {
            // Queued before the change is stored, but every later read of the
            // registry runs after it.
            self->scheduleTransactionDidComplete(entry);
            return diff ? VXDeviceCollectionDiff::initWithDiffs(diff->diffs()) : nullptr;
        });
}
