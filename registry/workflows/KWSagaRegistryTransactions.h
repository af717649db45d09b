#pragma once

// Saga steps on the registry's device collection, the pairing state machine
// and the registry status: waiting for a diff to be in the registry, applying
// a diff with its undo, puppeting the machine into the migration check state,
// and refusing to go on while the registry is busy.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/dispatch/KQTimerSource.h"
#include "registry/statemachine/VXStateMachineDelegate.h"
#include "registry/workflows/KWTransaction.h"

class KWSagaPuppetStateMachine;
class VXDeviceCollectionDiff;
class VXRegistryServer;

inline constexpr const char* KWOperandDeviceCollectionWaitingTransactionDiff = "deviceCollectionWaitingTransactionDiff";
inline constexpr const char* KWOperandDeviceCollectionWaitingTransactionTimeout = "deviceCollectionWaitingTransactionTimeout";
inline constexpr const char* KWOperandShouldSwitchToCheckState = "shouldSwitchToCheckState";
inline constexpr const char* KWOperandTransactionDiff = "transactionDiff";
inline constexpr const char* KWOperandRollbackDiff = "rollbackDiff";
inline constexpr const char* KWOperandCalculatedRollbackDiff = "calculatedRollbackDiff";
inline constexpr const char* KWOperandTransactionCompleted = "transactionCompleted";

inline constexpr const char* KWSagaTransactionWaitForDeviceCollectionChangesErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionWaitForDeviceCollectionChanges";
inline constexpr const char* KWSagaTransactionCheckIfVeskaRegistryIsBusyErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionCheckIfVeskaRegistryIsBusyErrorDomain";

inline constexpr const char* KWMigrationCheckStateName = "migrationCheckState";
inline constexpr const char* KWMigrationJumpToCompatibilityUpdateStateEvent = "migrationJumpToCompatibilityUpdateState";

// Completes once the registry holds every change of the entry's diff; with a
// time-out operand, records "Timeout" when that does not happen in time.
class KWSagaTransactionWaitForDeviceCollectionChanges : public KWTransaction {
    KQ_CLASS(KWSagaTransactionWaitForDeviceCollectionChanges, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionWaitForDeviceCollectionChanges> init();
    static bool canRollback() { return true; }
    ~KWSagaTransactionWaitForDeviceCollectionChanges() override;

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

    void addDiffObserver();
    void processDiff(const std::shared_ptr<const VXDeviceCollectionDiff>& diff);
    void check();
    void changesWereAlreadyApplied();
    void startTimer();
    void timeout();
    void stopTimer();

    const std::shared_ptr<const VXDeviceCollectionDiff>& diff() const { return diff_; }
    const std::optional<uint64_t>& diffObserverToken() const { return diffObserverToken_; }
    const KQTimerSourceRef& timer() const { return timer_; }

protected:
    KWSagaTransactionWaitForDeviceCollectionChanges() = default;

private:
    void removeDiffObserver();
    std::shared_ptr<VXRegistryServer> registryService() const;

    std::shared_ptr<const VXDeviceCollectionDiff> diff_;
    RegistryRef serviceRegistry_;
    EntryRef routingSlipEntry_;
    std::optional<uint64_t> diffObserverToken_;
    std::weak_ptr<VXRegistryServer> observedRegistry_;
    KQTimerSourceRef timer_;
    // One completion per begin: later diffs and a late timer change nothing.
    bool completed_ = false;
};

// YES puppets the machine into the migration check state; NO hands it back.
class KWSagaTransactionSwitchToCheckState : public KWTransaction, public VXStateMachinePuppetDelegate {
    KQ_CLASS(KWSagaTransactionSwitchToCheckState, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionSwitchToCheckState> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void switchToMigrationCheckState(bool toCheckState, const std::shared_ptr<KWSagaPuppetStateMachine>& stateMachine);
    // Events that reach the puppeted machine are dropped.
    void stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>& machine, const std::string& event) override;

protected:
    KWSagaTransactionSwitchToCheckState() = default;

private:
    void run(const EntryRef& entry, const RegistryRef& registry, bool rollback);
    EntryRef routingSlipEntry_;
};

// Offers no begin or rollback: a slip that names it fails at that entry as
// for any class it cannot run.
class KWSagaTransactionSuspendStateMachine : public KQObject {
    KQ_CLASS(KWSagaTransactionSuspendStateMachine, KQObject)

public:
    static std::shared_ptr<KWSagaTransactionSuspendStateMachine> init();
    static bool canRollback() { return true; }

protected:
    KWSagaTransactionSuspendStateMachine() = default;
};

// Goes on only while the elected registry status is Ready or Migrating.
class KWSagaTransactionCheckIfVeskaRegistryIsBusy : public KWTransaction {
    KQ_CLASS(KWSagaTransactionCheckIfVeskaRegistryIsBusy, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionCheckIfVeskaRegistryIsBusy> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionCheckIfVeskaRegistryIsBusy() = default;
};

// Applies "transactionDiff" to the registry once; the rollback applies
// "rollbackDiff" or, without it, the undo computed when the diff was applied.
// Its progress lives in the entry's operands, so it survives restarts.
class KWSagaTransactionApplyDiff : public KWTransaction {
    KQ_CLASS(KWSagaTransactionApplyDiff, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionApplyDiff> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionApplyDiff() = default;

private:
    // Asks the registry to apply the diff and completes once it is stored.
    void writeThenComplete(const EntryRef& entry, const std::shared_ptr<VXRegistryServer>& registry,
                           const std::shared_ptr<const VXDeviceCollectionDiff>& diff);
};

// The entry's diff operand, or nullptr.
std::shared_ptr<const VXDeviceCollectionDiff> KWSagaDiffOperand(const KWTransaction::EntryRef& entry,
                                                                std::string_view operandName);
