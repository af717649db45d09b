#include "registry/workflows/KWMigrationKeyPusher.h"

#include "platform/core/KQDate.h"
#include "platform/core/KQString.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/notify/KQKelpra.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQKeychain.h"
#include "registry/bluetooth/KWPeripheralProcessor.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"

KQ_REGISTER_CLASS(KWMigrationKeyPusher)

namespace {

constexpr double kCheckWindow = 86400;
constexpr double kBackupDelay = 5.0;


// Whether the diff set the property on the device (any change counts for capabilities).
bool diffSetsPairedYes(const std::shared_ptr<const VXDeviceDiffType>& device) {
    if (!device || !device->diff()) return false;
    auto paired = device->diff()->objectForKeyedSubscript(VXDevicePropertyIsPaired);
    return paired && paired->changeType() != VXDiffChangeType::Remove && paired->value().boolValue();
}

bool diffChangesCapabilities(const std::shared_ptr<const VXDeviceDiffType>& device) {
    return device && device->diff() && device->diff()->objectForKeyedSubscript(VXDevicePropertyCapabilities);
}

}  // namespace

std::shared_ptr<KWMigrationKeyPusher> KWMigrationKeyPusher::initWithRegistry(
    std::shared_ptr<VXRegistryServer> registry, std::shared_ptr<KWKeymaster> keymaster,
    std::shared_ptr<VXKeychainSyncStatusManager> status, KQQueueRef queue) {
    KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: Init");
    auto pusher = std::shared_ptr<KWMigrationKeyPusher>(new KWMigrationKeyPusher());
    pusher->queue_ = queue ? std::move(queue) : VXQueue::registryDaemonQueue()->queue();
    pusher->registry_ = registry;
    pusher->keymaster_ = std::move(keymaster);
    pusher->keychainSyncStatusManager_ = std::move(status);
    auto self = kq::as<KWMigrationKeyPusher>(pusher->shared_from_this());
    // Before observing: the status manager may answer (and so run update) inside addObserver.
    pusher->prefs_ = VXPreferences::initWithDomain(KWMigrationKeyPusherPreferencesDomain);
    if (pusher->keychainSyncStatusManager_)
        pusher->keychainSyncStatusManager_->addObserver(std::static_pointer_cast<VXKeychainSyncStatusManagerObserver>(self));
    std::weak_ptr<KWMigrationKeyPusher> weak = self;
    if (registry) {
        pusher->diffToken_ = registry->addDiffObserverWithWriteBlock(
            pusher->queue_, [weak](const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                   const VXRegistryServer::Collection& collection, const VXRegistryServer::SecureStore&,
                                   uint64_t) {
                if (auto p = weak.lock()) p->observeDiff(diff, collection);
            });
    }
    pusher->queue_->async([weak] {
        if (auto p = weak.lock()) p->update();
    });
    return pusher;
}

KWMigrationKeyPusher::~KWMigrationKeyPusher() {
    unregisterForNotifications();
    if (auto registry = registry_.lock(); registry && diffToken_) registry->removeDiffObserver(diffToken_);
}

std::string KWMigrationKeyPusher::prefsKeyForPairingID(const KQUUID& pairingID) {
    return "migrationKeyCheckDate." + pairingID.UUIDString();
}

// ---- triggers

void KWMigrationKeyPusher::forceUpdate(const char* why) {
    KQLogDefault(vx_daemon_log(), "%{public}s", why);
    std::weak_ptr<KWMigrationKeyPusher> weak = kq::as<KWMigrationKeyPusher>(shared_from_this());
    queue_->async([weak] {
        auto p = weak.lock();
        if (!p) return;
        p->flagsUpdatedForcePush_ = true;
        p->update();
    });
}

void KWMigrationKeyPusher::observeDiff(const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                       const VXRegistryServer::Collection& collection) {
    if (!diff) return;
    const std::optional<KQUUID> active = collection ? collection->activeDeviceID() : std::nullopt;
    auto activeDiff = active ? diff->objectForKeyedSubscript(*active) : nullptr;
    if (active && activeDiff) {
        if (diffSetsPairedYes(activeDiff) || diffChangesCapabilities(activeDiff))
            forceUpdate("KWMigrationKeyPusher: Looks like the device registry has updated the pairing state- going to "
                        "check if we need to push the key");
        lastActiveDeviceID_ = active;
        return;
    }
    if (active && active != lastActiveDeviceID_) {
        lastActiveDeviceID_ = active;
        forceUpdate("KWMigrationKeyPusher: Looks like the device registry has updated the active state- going to check "
                    "if we need to push the key");
    }
    VXMutableDeviceCollection::parseDiff(*diff, VXDevicePropertyCapabilities,
                                         [this](const KQUUID&, VXDiffChangeType, const KQValue&) {
                                             forceUpdate("KWMigrationKeyPusher: Looks like the device registry has "
                                                         "updated the capabilities- going to check if we need to push the key");
                                         });
}

void KWMigrationKeyPusher::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }

void KWMigrationKeyPusher::keychainSyncStatusDidChange(bool) { update(); }

void KWMigrationKeyPusher::setKeyChannel(std::shared_ptr<VXRemoteObjectClassA> channel) {
    keyChannel_ = std::move(channel);
    update();
}

// ---- notifications

bool KWMigrationKeyPusher::isUIUnlocked() { return lockStates_.isUIUnlocked(); }

void KWMigrationKeyPusher::registerForNotifications() {
    std::weak_ptr<KWMigrationKeyPusher> weak = kq::as<KWMigrationKeyPusher>(shared_from_this());
    lockStates_.registerOn(
        queue_,
        [weak] {
            if (auto p = weak.lock()) p->update();
        },
        "KWMigrationKeyPusher: notification_register_dispatch UI Unlock notification ***FAILED*** and returned %ld",
        "KWMigrationKeyPusher: notification_register_dispatch keyvault notification ***FAILED*** and returned %ld");
}

void KWMigrationKeyPusher::unregisterForNotifications() { lockStates_.cancel(); }

// ---- the check window

bool KWMigrationKeyPusher::shouldConfirmKeyForWatch(const std::optional<KQUUID>& pairingID) {
    if (!pairingID) return false;
    KQValue stored = prefs_->objectForKeyedSubscript(prefsKeyForPairingID(*pairingID));
    if (!stored.isNumber()) return true;
    const double elapsed = KQDate::now().timeIntervalSinceReferenceDate() - stored.doubleValue();
    const double remaining = kCheckWindow - elapsed;
    return !(remaining >= -kCheckWindow && remaining < kCheckWindow);
}

void KWMigrationKeyPusher::didConfirmKeyForWatch(const KQUUID& pairingID) {
    prefs_->setObjectForKeyedSubscript(KQValue(KQDate::now().timeIntervalSinceReferenceDate()),
                                       prefsKeyForPairingID(pairingID));
    prefs_->synchronize();
}

// ---- the decision

void KWMigrationKeyPusher::update() {
    Snapshot s;
    const bool uiUnlocked = isUIUnlocked();
    s.uiBecameUnlocked = uiUnlocked && !wasUIUnlocked_;
    wasUIUnlocked_ = uiUnlocked;
    const int32_t lock = KQLockState::deviceLockState({{KQLockStateExtendedOptionKey, true}});
    const bool unlocked = lock == KQLockState::kUnlocked || lock == KQLockState::kUnlockedExtended;
    s.becameUnlocked = unlocked && !wasUnlocked_;
    s.noPasscode = lock == KQLockState::kNoPasscode;
    wasUnlocked_ = unlocked;
    if (auto registry = registry_.lock()) {
        registry->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                 const VXRegistryServer::SecureStore&) {
            auto device = collection ? collection->activeDevice() : nullptr;
            if (!device) return;
            s.paired = device->isPaired();
            s.pairingID = device->pairingID();
            s.capable = device->supportsCapability(KWMigrationKeyPusherCapability);
            s.due = shouldConfirmKeyForWatch(s.pairingID);
            const KQValue revision = device->valueForProperty(VXDevicePropertyMigrationKeyRevision);
            s.revision = revision.integerValue();
            s.hasRevision = s.revision != 0;
            if (KQValue bt = device->valueForProperty(VXDevicePropertyBluetoothIdentifier); bt.isUUID())
                s.bluetoothID = bt.uuidValue();
        });
    }
    if (s.due)
        KQLogDefault(vx_daemon_log(),
                     "KWMigrationKeyPusher: Checking if the keychain has a new key to push to the watch (once a day)");
    std::weak_ptr<KWMigrationKeyPusher> weak = kq::as<KWMigrationKeyPusher>(shared_from_this());
    queue_->async([weak, s] {
        if (auto p = weak.lock()) p->decide(s);
    });
}

void KWMigrationKeyPusher::decide(const Snapshot& s) {
    const bool syncEnabled = keychainSyncStatusManager_ && keychainSyncStatusManager_->enabled();
    if (!(s.paired && s.capable && syncEnabled && (!s.hasRevision || s.due))) {
        flagsUpdatedForcePush_ = false;
        transaction_.reset();
        key_.reset();
        sendingTheKey_ = false;
        unregisterForNotifications();
        return;
    }
    registerForNotifications();
    if (!transaction_) transaction_ = VXOSTransaction::transactionWithName("migrationKeyPusher");

    if (flagsUpdatedForcePush_) {
        flagsUpdatedForcePush_ = false;
        KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: Pushing migration key because something changed in the registry");
    } else if (s.noPasscode && s.uiBecameUnlocked) {
        KQLogDefault(vx_daemon_log(),
                     "KWMigrationKeyPusher: Pushing migration key because there is no passcode and we've become UI Unlocked");
    } else if (!s.noPasscode && s.becameUnlocked) {
        KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: Pushing migration key because the phone has become unlocked");
    } else if (!key_) {
        return;
    }
    // A key already held is an attempt waiting for its availability: it goes on without a new reason.

    KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: Trying to grab the key");
    if (!key_ && keymaster_)
        key_ = keymaster_->newKeyWithDelegate(kq::as<KWMigrationKeyPusher>(shared_from_this()));
    const auto availability = key_ ? key_->availability() : KWResourceAvailability::ResourceIsBecomingAvailable;
    if (availability == KWResourceAvailability::ResourceIsAvailable) {
        if (!s.bluetoothID) {
            key_.reset();
            return;
        }
        if (sendingTheKey_) return;
        sendingTheKey_ = true;
        const int32_t keyVersion = key_->key() ? key_->key()->keyVersion() : 0;
        KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: Watch has key %lx. Keychain key version is %lx",
                     int64_t(uint32_t(s.revision)), int64_t(uint32_t(keyVersion)));
        if (s.revision != keyVersion) {
            KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: Version mismatch; sending the key");
            std::weak_ptr<KWMigrationKeyPusher> weak = kq::as<KWMigrationKeyPusher>(shared_from_this());
            sendMessageToWatchWithCompletion(*s.bluetoothID, [weak, pairingID = s.pairingID](bool sent) {
                // Only an attempt that reached the channel counts as this window's check.
                if (auto p = weak.lock()) p->finishAttempt(sent ? pairingID : std::nullopt);
            });
        } else {
            finishAttempt(s.pairingID);
        }
    } else if (availability == KWResourceAvailability::ResourceIsBecomingAvailable) {
        KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: Haven't gotten the unlock assertion yet");
    } else {
        key_.reset();
    }
}

void KWMigrationKeyPusher::finishAttempt(const std::optional<KQUUID>& pairingID) {
    key_.reset();
    sendingTheKey_ = false;
    if (pairingID) didConfirmKeyForWatch(*pairingID);
    transaction_.reset();
}

// ---- sending, tagging, backup

void KWMigrationKeyPusher::sendMessageToWatchWithCompletion(const KQUUID& bluetoothID,
                                                            std::function<void(bool)> completion) {
    auto record = key_ ? key_->key() : nullptr;
    const std::optional<KQData> keyBytes = record ? record->key() : std::nullopt;
    const bool hasKey = keyBytes && !keyBytes->empty();
    auto device = keyChannel_ ? keyChannel_->_rawDefaultPairedDevice() : nullptr;
    const bool connected = device && device->isConnected();
    if (!hasKey || !keyChannel_ || !connected) {
        KQLogError(vx_daemon_log(), "KWMigrationKeyPusher: Can't send the key- hasKey=%s hasChannel=%s channelConnected=%s",
                   KQString::yesNo(hasKey), KQString::yesNo(keyChannel_ != nullptr), KQString::yesNo(connected));
        if (completion) completion(false);
        return;
    }
    const std::string digest = KQCrypto::base64Encode(KQCrypto::digest(KQDigestAlgorithm::SHA256, *keyBytes)).substr(0, 6);
    KQLogDefault(vx_daemon_log(), "KWMigrationKeyPusher: sendKeyWithRemoteObject sending key data digest %{public}@", digest);
    std::weak_ptr<KWMigrationKeyPusher> weak = kq::as<KWMigrationKeyPusher>(shared_from_this());
    auto queue = queue_;
    keyChannel_->sendMigrationSetKeyRequestToBTUUID(
        bluetoothID, *keyBytes, record->keyVersion(), [weak, queue, bluetoothID, completion](const KQErrorRef&, int32_t) {
            // Whatever the outcome: tag the watch and go on.
            queue->async([weak, bluetoothID, completion] {
                auto done = [completion] {
                    if (completion) completion(true);
                };
                if (auto p = weak.lock()) p->tagInBluetoothWatchesWithCompletion({bluetoothID}, done);
                else done();
            });
        });
}

void KWMigrationKeyPusher::tagInBluetoothWatchesWithCompletion(std::vector<KQUUID> bluetoothIDs,
                                                               std::function<void()> completion) {
    if (bluetoothIDs.empty()) {
        if (completion) completion();
        return;
    }
    if (!transactionForBackup_) transactionForBackup_ = VXOSTransaction::transactionWithName("secureBackupTransaction");
    std::weak_ptr<KWMigrationKeyPusher> weak = kq::as<KWMigrationKeyPusher>(shared_from_this());
    auto queue = queue_;
    KWPeripheralProcessor::initWithDeviceIDs(
        std::move(bluetoothIDs),
        [](const std::shared_ptr<RVPeripheral>& peripheral) {
            KQLogDefault(vx_daemon_log(), "Tagging peripheral (%@) as Orvane Watch", peripheral->identifier().UUIDString());
            peripheral->tag(KWMigrationKeyPusherWatchTag);
        },
        [weak, queue, completion] {
            queue->after(kBackupDelay, [weak] {
                if (auto p = weak.lock()) p->forceSecureBackup();
            });
            if (completion) completion();
        });
}

void KWMigrationKeyPusher::forceSecureBackup() {
    if (secureBackupRunning_) {
        KQLogError(vx_daemon_log(), "Secure backup already running!");
        return;
    }
    KQLogDefault(vx_daemon_log(), "Forcing secure backup");
    secureBackupRunning_ = true;
    std::weak_ptr<KWMigrationKeyPusher> weak = kq::as<KWMigrationKeyPusher>(shared_from_this());
    auto queue = queue_;
    KQKeychain::requestSecureBackup(KQQueue::global(KQQoS::Utility), [weak, queue](const KQErrorRef& error) {
        if (error) KQLogError(vx_daemon_log(), "Error %@ forcing secure backup", error);
        else KQLogDefault(vx_daemon_log(), "Secure backup successfully forced");
        queue->async([weak] {
            auto p = weak.lock();
            if (!p) return;
            p->secureBackupRunning_ = false;
            p->transactionForBackup_.reset();
        });
    });
}
