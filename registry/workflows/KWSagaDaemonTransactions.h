#pragma once

// Saga steps on what lies outside the device collection: whether the
// watch-support daemons run, whether a pairing store's sync data sits in
// quarantine, and which device the twin-sync advisor treats as active. The
// daemon and store work goes through the root commander.

#include <memory>
#include <optional>

#include "platform/core/KQUUID.h"
#include "registry/workflows/KWTransaction.h"

inline constexpr const char* KWOperandSetDaemonsEnabled = "setDaemonsEnabled";
inline constexpr const char* KWOperandVXDeviceIdentifier = "vxDeviceIdentifier";
inline constexpr const char* KWOperandShutdownLoopra = "shutdownLoopra";

inline constexpr const char* KWSagaTransactionDeleteQuarantinedFilesErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionDeleteQuarantinedFilesErrorDomain";
inline constexpr const char* KWSagaTransactionUpdateTwinsyncErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionUpdateTwinsyncErrorDomain";

// Enables or disables the watch-support daemons; never fails. Enabling also
// redelivers the class-D device-link messages.
class KWSagaTransactionSetDaemonsEnabled : public KWTransaction {
    KQ_CLASS(KWSagaTransactionSetDaemonsEnabled, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionSetDaemonsEnabled> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionSetDaemonsEnabled() = default;

private:
    void run(const EntryRef& entry, const RegistryRef& registry, bool rollback);
};

// Quarantines the pairing store's sync data; a failure moves back what it
// moved before the slip walks back.
class KWSagaTransactionQuarantineFiles : public KWTransaction {
    KQ_CLASS(KWSagaTransactionQuarantineFiles, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionQuarantineFiles> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionQuarantineFiles() = default;

private:
    // Unquarantines, records its error when there is one, and completes.
    void unquarantineThenComplete(const EntryRef& entry, const RegistryRef& registry, const KQUUID& store);
};

class KWSagaTransactionDeleteQuarantinedFiles : public KWTransaction {
    KQ_CLASS(KWSagaTransactionDeleteQuarantinedFiles, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionDeleteQuarantinedFiles> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionDeleteQuarantinedFiles() = default;
};

// What the twin-sync step asks of the twin-sync advisor.
class KWSagaTwinSyncAdvisor {
public:
    virtual ~KWSagaTwinSyncAdvisor() = default;
    virtual void setActiveDeviceIDIsArchived(std::optional<KQUUID> pairingID, bool isArchived) = 0;
    virtual void forceRefreshTwinSyncStatus() = 0;
};

// Makes the migrated device the twin-sync advisor's active one.
class KWSagaTransactionUpdateTwinsync : public KWTransaction {
    KQ_CLASS(KWSagaTransactionUpdateTwinsync, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionUpdateTwinsync> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

    // The advisor the step talks to: the process's shared twin-sync advisor
    // unless a test put another one in place (nullptr restores it).
    static void setAdvisorForTesting(std::shared_ptr<KWSagaTwinSyncAdvisor> advisor);

protected:
    KWSagaTransactionUpdateTwinsync() = default;
};

// Calls the home-screen controller; completes at once without one.
class KWSagaTransactionLoopraController : public KWTransaction {
    KQ_CLASS(KWSagaTransactionLoopraController, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionLoopraController> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionLoopraController() = default;

private:
    void run(const EntryRef& entry, const RegistryRef& registry, bool rollback);
};

// Both do nothing and complete.
class KWSagaTransactionClearAppData : public KWTransaction {
    KQ_CLASS(KWSagaTransactionClearAppData, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionClearAppData> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef&) override {
        scheduleTransactionDidComplete(entry);
    }
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef&) override {
        scheduleTransactionDidComplete(entry);
    }

protected:
    KWSagaTransactionClearAppData() = default;
};

class KWSagaTransactionWaitForSyncToStart : public KWTransaction {
    KQ_CLASS(KWSagaTransactionWaitForSyncToStart, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionWaitForSyncToStart> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef&) override {
        scheduleTransactionDidComplete(entry);
    }
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef&) override {
        scheduleTransactionDidComplete(entry);
    }

protected:
    KWSagaTransactionWaitForSyncToStart() = default;
};
