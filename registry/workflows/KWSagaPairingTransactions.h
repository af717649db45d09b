#pragma once

// The out-of-band key stash shared by the pairing steps, and the two steps
// that carry a new Bluetooth pairing into the registry and the device link:
// the diff that makes the migrated watch the active device with its new
// Bluetooth identifier, and the device-link pairing of the new peer.

#include <memory>
#include <optional>

#include "platform/core/KQValue.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQPersistentTimer.h"
#include "registry/workflows/KWSagaDaemonTransactions.h"  // the operand "vxDeviceIdentifier"
#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/KWSagaUnpairTransactions.h"  // the operand "pelwaveID"
#include "registry/workflows/KWTransaction.h"

class VXDeviceCollection;
class VXDeviceCollectionDiff;


inline constexpr const char* KWSagaServiceOOBStashQueueLabel = "com.orvane.veskaregistry.saga.service.oobstashexpiration";
inline constexpr double KWSagaServiceOOBStashLifetime = 300;

inline constexpr const char* KWSagaTransactionUpdateVXDeviceWithNewBluetoothDeviceErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice";
inline constexpr const char* KWSagaTransactionPairQLXDeviceErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionPairQLXDevice";
inline constexpr int64_t KWSagaTransactionPairQLXDeviceErrorAdd = 0;
inline constexpr int64_t KWSagaTransactionPairQLXDeviceErrorConnect = 1;
inline constexpr int64_t KWSagaTransactionPairQLXDeviceErrorTimeout = 2;
inline constexpr const char* KWSagaTransactionPairQLXDeviceTimerName = "com.orvane.veskaregistry.kw.qlxmigrationtimeout";
inline constexpr double KWSagaTransactionPairQLXDeviceTimeout = 200;

// A boolean test preference of "com.orvane.veskaregistryd" of the migration
// steps; it counts only on an internal install.
bool KWMigrationInternalPreference(const char* key);

// One out-of-band key, for at most five minutes. Every access is serialised
// on the stash's own queue; the expiry fires there too.
class KWSagaServiceOOBStash : public KQObject {
    KQ_CLASS(KWSagaServiceOOBStash, KQObject)

public:
    static std::shared_ptr<KWSagaServiceOOBStash> init();
    ~KWSagaServiceOOBStash() override;

    // Replaces the key and restarts its lifetime; none only clears it.
    void storeOOBKeyWithTimeout(const std::optional<KQData>& key);
    void clearOOBKey();
    std::optional<KQData> recallOOBKey() const;
    std::optional<KQData> oobKey() const { return recallOOBKey(); }
    void setOobKey(const std::optional<KQData>& key) { storeOOBKeyWithTimeout(key); }

    const KQQueueRef& queue() const { return queue_; }

protected:
    KWSagaServiceOOBStash() = default;

private:
    void _oobKeyExpired(const KQPersistentTimerRef& timer);
    void _clearOOBKey();

    KQQueueRef queue_;
    std::optional<KQData> keyData_;
    KQPersistentTimerRef keyExpirationTimer_;
};

// Leaves in "transactionDiff" the change that activates the migrated device
// (with its new Bluetooth identifier) and deactivates the one active before.
class KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice : public KWTransaction {
    KQ_CLASS(KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice> init();
    static bool canRollback() { return true; }

    // Nullptr when nothing would change.
    static std::shared_ptr<VXDeviceCollectionDiff> _deviceCollectionDiffToUpdateBluetoothIdOfDevice(
        const VXDeviceCollection* collection, const std::optional<KQUUID>& bluetoothID, const KQUUID& device);

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice() = default;
};

// Pairs the new peer with the device link: stop, add, connect, wait for the
// account and device of that peer, set-up completed. A failure or the
// time-out rolls the step back before it reports completion.
class KWSagaTransactionPairQLXDevice : public KWTransaction {
    KQ_CLASS(KWSagaTransactionPairQLXDevice, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionPairQLXDevice> init();
    static bool canRollback() { return true; }
    ~KWSagaTransactionPairQLXDevice() override;

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void qlxTimerTimedOut(const KQPersistentTimerRef& timer);
    void update();

    bool transaction() const { return transaction_; }
    bool qlxIsPaired() const { return qlxIsPaired_; }
    bool qlxSPISHaveAllBeenCalled() const { return qlxSPISHaveAllBeenCalled_; }
    bool transactionHasCompleted() const { return transactionHasCompleted_; }
    const KQPersistentTimerRef& qlxTimer() const { return qlxTimer_; }
    const KWRegisterQLXAccountPlusDeviceNotificationRequest::Block& block() const { return block_; }

protected:
    KWSagaTransactionPairQLXDevice() = default;

private:
    void failForward(const KQErrorRef& error);
    void startOwnRollback();

    bool transaction_ = false;
    bool qlxIsPaired_ = false;
    bool qlxSPISHaveAllBeenCalled_ = false;
    bool transactionHasCompleted_ = false;
    KQPersistentTimerRef qlxTimer_;
    EntryRef routingSlipEntry_;
    std::optional<KQUUID> qlxDeviceIdentifier_;
    RegistryRef serviceRegistry_;
    KWRegisterQLXAccountPlusDeviceNotificationRequest::Block block_;
    std::shared_ptr<KWRegisterQLXAccountPlusDeviceNotificationRequest> notifier_;
    std::shared_ptr<KWSetServiceDisconnection> disconnector_;
    std::shared_ptr<KWSagaServiceOOBStash> oobKeyStash_;
};
