#pragma once

// Saga steps that talk to the watch or to the Bluetooth and device-link
// stacks for a workflow, or wait for the watch: the watch's migration
// completion, the migrated-away notice once the link is up, removing one
// Bluetooth pairing, forgetting a locally paired device-link device, telling
// the watch that migration completed; and two internal test steps.

#include <memory>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/launch/KQPersistentTimer.h"
#include "platform/notify/KQNotificationCenter.h"
#include "registry/devicelink/VXRemoteObject.h"
#include "registry/workflows/KWMassUnpairer.h"
#include "registry/workflows/KWTransaction.h"

class KWSagaTransactionWaitForWatchCompletionService;

inline constexpr const char* KWOperandQLXDeviceIdentifier = "qlxDeviceIdentifier";
inline constexpr const char* KWOperandAdvertisedName = "advertisedName";
inline constexpr const char* KWOperandPelwaveID = "pelwaveID";

inline constexpr const char* KWSagaTransactionWaitForWatchCompletionErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionWaitForWatchCompletionErrorDomain";
inline constexpr const char* KWSagaTransactionRequestUnpairErrorDomain = "com.orvane.veskaregistry.migration.requestunpair";
inline constexpr const char* KWSagaTransactionRequestUnpairTimerIdentifier =
    "com.orvane.veskaregistry.migration.connectivitywaittimeout";
inline constexpr const char* KWSagaTransactionUnpairBluetoothDeviceErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionUnpairBluetoothDevice";
inline constexpr const char* KWSagaTransactionDeleteQLXDeviceErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionDeleteQLXDevice";
inline constexpr const char* KWSagaTransactionNotifyCompanionOfCompletionErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionNotifyCompanionOfCompletionErrorDomain";
inline constexpr const char* KWSagaTransactionFakeErrorDomain = "com.orvane.veskaregistry.saga.FakeError";

// Waits up to 300 s for the watch's migration-completion report.
class KWSagaTransactionWaitForWatchCompletion : public KWTransaction {
    KQ_CLASS(KWSagaTransactionWaitForWatchCompletion, KWTransaction)

public:
    static constexpr double kTimeout = 300.0;

    static std::shared_ptr<KWSagaTransactionWaitForWatchCompletion> init();
    static bool canRollback() { return true; }
    ~KWSagaTransactionWaitForWatchCompletion() override;

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    // Of the report and the time-out, only the first to get here answers YES.
    bool _firstToCleanup();
    void _watchMigrationNotification();
    void _watchTimedOut();
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionWaitForWatchCompletion() = default;

private:
    KQTimerRef timer_;  // created, read and cleared on the main queue only
    EntryRef routingSlipEntry_;
    std::shared_ptr<KWSagaTransactionWaitForWatchCompletionService> completionService_;
    KQObserverToken observer_;
};

// Waits up to 60 s for the watch's device link, then tells the cloud service
// that the watch migrated away.
class KWSagaTransactionRequestUnpair : public KWTransaction, public VXRemoteObjectConnectivityObserver {
    KQ_CLASS(KWSagaTransactionRequestUnpair, KWTransaction)

public:
    static constexpr double kTimeout = 60.0;

    static std::shared_ptr<KWSagaTransactionRequestUnpair> init();
    static bool canRollback() { return true; }
    ~KWSagaTransactionRequestUnpair() override;

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void timeout();
    void update();
    void remoteObjectIsConnected(const VXRemoteObjectRef& object, bool connected) override;

    bool finished() const { return finished_; }

protected:
    KWSagaTransactionRequestUnpair() = default;

private:
    void stopObserving();

    EntryRef routingSlipEntry_;
    VXRemoteObjectRef connectivityTestService_;
    RegistryRef serviceRegistry_;
    bool finished_ = false;
    KQPersistentTimerRef timer_;
};

// Removes the Bluetooth pairing of "pelwaveID" through a mass unpairer.
class KWSagaTransactionUnpairBluetoothDevice : public KWTransaction, public KWMassUnpairerDelegate {
    KQ_CLASS(KWSagaTransactionUnpairBluetoothDevice, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionUnpairBluetoothDevice> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>& unpairer,
                                           const std::set<KQUUID>& unpaired) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

    const std::shared_ptr<KWMassUnpairer>& unpairer() const { return unpairer_; }

protected:
    KWSagaTransactionUnpairBluetoothDevice() = default;

private:
    std::shared_ptr<KWMassUnpairer> unpairer_;
    EntryRef routingSlipEntry_;
};

// Makes the device-link service forget "pelwaveID"; a failure is only logged.
class KWSagaTransactionDeleteQLXDevice : public KWTransaction {
    KQ_CLASS(KWSagaTransactionDeleteQLXDevice, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionDeleteQLXDevice> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionDeleteQLXDevice() = default;
};

// Tells the watch that migration completed (status 0).
class KWSagaTransactionNotifyCompanionOfCompletion : public KWTransaction {
    KQ_CLASS(KWSagaTransactionNotifyCompanionOfCompletion, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionNotifyCompanionOfCompletion> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionNotifyCompanionOfCompletion() = default;
};

// Internal test step: completes 300 s after it began.
class KWSagaTransactionSleepAfterQLX : public KWTransaction {
    KQ_CLASS(KWSagaTransactionSleepAfterQLX, KWTransaction)

public:
    static constexpr double kSleep = 300.0;

    static std::shared_ptr<KWSagaTransactionSleepAfterQLX> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionSleepAfterQLX() = default;
};

// Internal test step: always fails, inside its begin.
class KWSagaTransactionFakeError : public KWTransaction {
    KQ_CLASS(KWSagaTransactionFakeError, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionFakeError> init();
    static bool canRollback() { return false; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionFakeError() = default;
};
