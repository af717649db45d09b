#pragma once

// Keeps the active watch supplied with the phone's current migration key:
// when the watch is paired, capable, keychain sync is on and its key revision
// is missing or its daily check is due, the key of the keymaster is compared
// with the revision the registry holds for the watch and, when they differ,
// sent over the class-A service. After a push the watch's peripheral is tagged
// "IsOrvaneWatch" and a secure backup of the keychain is forced 5 s later.
// Everything runs on the pusher's queue (the registry daemon queue).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "registry/bluetooth/KWKeymaster.h"
#include "registry/devicelink/VXRemoteObjectClassA.h"
#include "registry/store/VXKeychainSyncStatusManager.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPreferences.h"
#include "registry/workflows/KWLockStateWatch.h"

inline constexpr const char* KWMigrationKeyPusherCapability = "119C9267-C24D-4FC3-8FE9-2D394943F2E6";
inline constexpr const char* KWMigrationKeyPusherPreferencesDomain = "com.orvane.veskaregistryd";
inline constexpr const char* KWMigrationKeyPusherWatchTag = "IsOrvaneWatch";

class KWMigrationKeyPusher : public KQObject, public KWResourceOwnerDelegate, public VXKeychainSyncStatusManagerObserver {
    KQ_CLASS(KWMigrationKeyPusher, KQObject)

public:
    // Without a queue the registry daemon queue.
    static std::shared_ptr<KWMigrationKeyPusher> initWithRegistry(std::shared_ptr<VXRegistryServer> registry,
                                                                  std::shared_ptr<KWKeymaster> keymaster,
                                                                  std::shared_ptr<VXKeychainSyncStatusManager> status,
                                                                  KQQueueRef queue = nullptr);
    ~KWMigrationKeyPusher() override;

    void registerForNotifications();
    void unregisterForNotifications();
    bool isUIUnlocked();

    // The completion says whether the key went out (a missing channel or an unconnected watch: NO).
    void sendMessageToWatchWithCompletion(const KQUUID& bluetoothID, std::function<void(bool sent)> completion);
    void setKeyChannel(std::shared_ptr<VXRemoteObjectClassA> channel);
    bool shouldConfirmKeyForWatch(const std::optional<KQUUID>& pairingID);
    void didConfirmKeyForWatch(const KQUUID& pairingID);
    void update();
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>& resource) override;
    void keychainSyncStatusDidChange(bool enabled) override;
    void tagInBluetoothWatchesWithCompletion(std::vector<KQUUID> bluetoothIDs, std::function<void()> completion);
    void forceSecureBackup();
    static std::string prefsKeyForPairingID(const KQUUID& pairingID);

    // State, for the daemon's status and the tests.
    bool holdsTransaction() const { return transaction_ != nullptr; }
    bool holdsBackupTransaction() const { return transactionForBackup_ != nullptr; }
    bool holdsKey() const { return key_ != nullptr; }
    bool isSendingTheKey() const { return sendingTheKey_; }
    bool notificationsRegistered() const { return lockStates_.isRegistered(); }
    const std::shared_ptr<VXRemoteObjectClassA>& keyChannel() const { return keyChannel_; }

protected:
    KWMigrationKeyPusher() = default;

private:
    struct Snapshot {
        bool paired = false;
        std::optional<KQUUID> pairingID;
        bool capable = false;
        bool due = false;
        int64_t revision = 0;
        bool hasRevision = false;
        std::optional<KQUUID> bluetoothID;
        bool uiBecameUnlocked = false;
        bool becameUnlocked = false;
        bool noPasscode = false;
    };
    void decide(const Snapshot& s);
    void finishAttempt(const std::optional<KQUUID>& pairingID);
    void observeDiff(const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const VXRegistryServer::Collection& collection);
    void forceUpdate(const char* why);

    std::weak_ptr<VXRegistryServer> registry_;  // the registry owns the pusher
    std::shared_ptr<VXOSTransaction> transaction_;
    std::shared_ptr<VXOSTransaction> transactionForBackup_;
    bool wasUIUnlocked_ = false;
    bool wasUnlocked_ = false;
    KWLockStateWatch lockStates_{"KWMigrationKeyPusher"};
    std::shared_ptr<KWKey> key_;
    std::shared_ptr<KWKeymaster> keymaster_;
    bool secureBackupRunning_ = false;
    bool sendingTheKey_ = false;
    bool flagsUpdatedForcePush_ = false;
    std::shared_ptr<VXKeychainSyncStatusManager> keychainSyncStatusManager_;
    std::optional<KQUUID> lastActiveDeviceID_;
    std::shared_ptr<VXPreferences> prefs_;
    std::shared_ptr<VXRemoteObjectClassA> keyChannel_;
    KQQueueRef queue_;
    uint64_t diffToken_ = 0;
};
