#include "registry/workflows/KWSagaPairingTransactions.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaOperand.h"
#include "registry/workflows/KWSagaRegistryTransactions.h"

KQ_REGISTER_CLASS(KWSagaServiceOOBStash)
KW_REGISTER_TRANSACTION(KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice)
KW_REGISTER_TRANSACTION(KWSagaTransactionPairQLXDevice)

namespace {

std::optional<KQUUID> uuidOperand(const KWTransaction::EntryRef& entry, std::string_view name) {
    const KQValue value = entry->objectForKeyedSubscript(name);
    if (!value.isUUID()) return std::nullopt;
    return value.uuidValue();
}

std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

}  // namespace

bool KWMigrationInternalPreference(const char* key) {
    return KQDeviceAnswers::isInternalInstall() &&
           KQPreferences::sharedInstance()->boolForKey("com.orvane.veskaregistryd", key);
}

// ---- out-of-band key stash

std::shared_ptr<KWSagaServiceOOBStash> KWSagaServiceOOBStash::init() {
    auto stash = std::shared_ptr<KWSagaServiceOOBStash>(new KWSagaServiceOOBStash());
    stash->queue_ = KQQueue::serial(KWSagaServiceOOBStashQueueLabel, KQQueueAttributes::autoreleasing());
    return stash;
}

KWSagaServiceOOBStash::~KWSagaServiceOOBStash() {
    if (keyExpirationTimer_) keyExpirationTimer_->invalidate();
}

void KWSagaServiceOOBStash::storeOOBKeyWithTimeout(const std::optional<KQData>& key) {
    std::weak_ptr<KWSagaServiceOOBStash> weak = kq::as<KWSagaServiceOOBStash>(shared_from_this());
    queue_->sync([&] {
        _clearOOBKey();
        if (!key) return;
        keyExpirationTimer_ = KQPersistentTimer::initWithTimeInterval(
            KWSagaServiceOOBStashLifetime, KWSagaServiceOOBStashQueueLabel, [weak](const KQPersistentTimerRef& timer) {
                if (auto stash = weak.lock()) stash->_oobKeyExpired(timer);
            });
        keyExpirationTimer_->setMinimumEarlyFireProportion(1.0);
        keyExpirationTimer_->scheduleInQueue(queue_);
        keyData_ = key;
    });
}

void KWSagaServiceOOBStash::_oobKeyExpired(const KQPersistentTimerRef& timer) {
    // A timer replaced while its expiry was on the way clears nothing.
    if (timer != keyExpirationTimer_) return;
    _clearOOBKey();
}

void KWSagaServiceOOBStash::_clearOOBKey() {
    keyData_.reset();
    if (keyExpirationTimer_) keyExpirationTimer_->invalidate();
    keyExpirationTimer_.reset();
}

void KWSagaServiceOOBStash::clearOOBKey() {
    queue_->sync([this] { _clearOOBKey(); });
}

std::optional<KQData> KWSagaServiceOOBStash::recallOOBKey() const {
    std::optional<KQData> key;
    queue_->sync([&] { key = keyData_; });
    return key;
}

// ---- update diff

std::shared_ptr<KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice>
KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice::init() {
    return std::shared_ptr<KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice>(
        new KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice());
}

std::shared_ptr<VXDeviceCollectionDiff>
KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice::_deviceCollectionDiffToUpdateBluetoothIdOfDevice(
    const VXDeviceCollection* collection, const std::optional<KQUUID>& bluetoothID, const KQUUID& device) {
    if (!collection) return nullptr;
    const KQDate now = KQDate::now();
    auto migrated = collection->objectForKeyedSubscript(device);
    VXDevicePropertyDiffs changes;
    if (!migrated || !migrated->isActive()) changes = VXMutableDevice::diffsToActivate(true, now);
    if (bluetoothID) changes[VXDevicePropertyBluetoothIdentifier] = VXDevicePropertyDiffType::setValue(KQValue(*bluetoothID));
    VXDeviceDiffs deviceDiffs;
    if (!changes.empty()) {
        deviceDiffs[device] = VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(changes), VXDiffChangeType::Update);
    }
    if (auto active = collection->activeDeviceID(); active && *active != device) {
        VXDevicePropertyDiffs deactivate = VXMutableDevice::diffsToActivate(false, now);
        deactivate.merge(VXMutableDevice::diffsToClearStatusCodeAndCompatibilityState());
        deviceDiffs[*active] =
            VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(deactivate)), VXDiffChangeType::Update);
    }
    if (deviceDiffs.empty()) return nullptr;
    return VXDeviceCollectionDiff::initWithDiffs(std::move(deviceDiffs));
}

void KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    const auto bluetoothID = uuidOperand(entry, KWOperandPelwaveID);
    const auto device = uuidOperand(entry, KWOperandVXDeviceIdentifier);
    auto server = KWServiceForName<VXRegistryServer>(registry, KWSagaServiceNameVXRegistry);
    std::shared_ptr<VXDeviceCollectionDiff> diff;
    if (server && device) {
        server->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                              const VXRegistryServer::SecureStore&) {
            diff = _deviceCollectionDiffToUpdateBluetoothIdOfDevice(collection.get(), bluetoothID, *device);
        });
    }
    auto self = kq::as<KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice>(shared_from_this());
    KQQueueRef queue = entry->queue();
    if (!queue) return;
    queue->async([self, entry, diff] {
        if (diff) {
            entry->setOperandForName(KWSagaOperandDiff::initWithDiff(diff), KWOperandTransactionDiff);
        } else {
            entry->addError(KQError::make(KWSagaTransactionUpdateVXDeviceWithNewBluetoothDeviceErrorDomain, 0,
                                          {{KQLocalizedDescriptionKey, "Missing operand"}}));
        }
        entry->persist();
        self->reportTransactionDidComplete();
    });
}

void KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice::beginRollbackWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

// ---- device-link pairing

std::shared_ptr<KWSagaTransactionPairQLXDevice> KWSagaTransactionPairQLXDevice::init() {
    return std::shared_ptr<KWSagaTransactionPairQLXDevice>(new KWSagaTransactionPairQLXDevice());
}

KWSagaTransactionPairQLXDevice::~KWSagaTransactionPairQLXDevice() {
    if (qlxTimer_) qlxTimer_->invalidate();
}

void KWSagaTransactionPairQLXDevice::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                     const RegistryRef& registry) {
    transaction_ = true;
    qlxDeviceIdentifier_ = uuidOperand(entry, KWOperandPelwaveID);
    routingSlipEntry_ = entry;
    serviceRegistry_ = registry;
    oobKeyStash_ = KWServiceForName<KWSagaServiceOOBStash>(registry, KWSagaServiceNameKWSagaServiceOOBStash);
    KQQueueRef queue = entry->queue();
    std::weak_ptr<KWSagaTransactionPairQLXDevice> weak = kq::as<KWSagaTransactionPairQLXDevice>(shared_from_this());
    qlxTimer_ = KQPersistentTimer::initWithTimeInterval(KWSagaTransactionPairQLXDeviceTimeout,
                                                        KWSagaTransactionPairQLXDeviceTimerName,
                                                        [weak](const KQPersistentTimerRef& timer) {
                                                            if (auto self = weak.lock()) self->qlxTimerTimedOut(timer);
                                                        });
    qlxTimer_->setMinimumEarlyFireProportion(1.0);
    qlxTimer_->scheduleInQueue(queue);
    notifier_ = KWServiceForName<KWRegisterQLXAccountPlusDeviceNotificationRequest>(
        registry, KWSagaServiceNameQLXAccountPlusDeviceNotifier);
    disconnector_ = KWServiceForName<KWSetServiceDisconnection>(registry, KWSagaServiceNameSetServiceDisconnection);
    if (disconnector_) disconnector_->setServiceDisconnectionWithBool(true);
    if (!qlxDeviceIdentifier_) {
        // Nothing to pair: the time-out ends the step as it would for a silent peer.
        KQLogError(vx_daemon_log(), "KWSagaTransactionPairQLXDevice: no pelwaveID");
        return;
    }
    const KQUUID device = *qlxDeviceIdentifier_;
    auto self = kq::as<KWSagaTransactionPairQLXDevice>(shared_from_this());
    KQLogDefault(vx_daemon_log(), "Calling QLXLocalPairingStopForDevice %@", device.UUIDString());
    QLXLocalPairingStopForDevice(device, [self, device, queue](KQErrorRef error) {
        if (error) KQLogError(vx_daemon_log(), "QLXLocalPairingStopForDevice failed: %@", errorText(error));
        else KQLogDefault(vx_daemon_log(), "QLXLocalPairingStopForDevice completed");
        if (self->notifier_) self->notifier_->clearPairingFlags();
        KQLogDefault(vx_daemon_log(), "Calling QLXLocalPairingAddPairedDevice %@", device.UUIDString());
        QLXLocalPairingAddPairedDevice(device, [self, device, queue](KQErrorRef error) {
            if (self->oobKeyStash_) self->oobKeyStash_->clearOOBKey();
            if (error) {
                KQLogError(vx_daemon_log(), "QLXLocalPairingAddPairedDevice failed: %@", errorText(error));
                self->failForward(KQError::make(KWSagaTransactionPairQLXDeviceErrorDomain,
                                                KWSagaTransactionPairQLXDeviceErrorAdd,
                                                {{KQLocalizedDescriptionKey, error->localizedDescription()}}));
                return;
            }
            KQLogDefault(vx_daemon_log(), "QLXLocalPairingAddPairedDevice completed");
            KQLogDefault(vx_daemon_log(), "Calling QLXLocalPairingConnectPairedDevice %@", device.UUIDString());
            QLXLocalPairingConnectPairedDevice(device, [self, device, queue](KQErrorRef error) {
                if (error) {
                    KQLogError(vx_daemon_log(), "QLXLocalPairingConnectPairedDevice failed: %@", errorText(error));
                    self->failForward(KQError::make(KWSagaTransactionPairQLXDeviceErrorDomain,
                                                    KWSagaTransactionPairQLXDeviceErrorConnect,
                                                    {{KQLocalizedDescriptionKey, error->localizedDescription()}}));
                    return;
                }
                KQLogDefault(vx_daemon_log(), "QLXLocalPairingConnectPairedDevice completed");
                if (self->disconnector_) self->disconnector_->setServiceDisconnectionWithBool(false);
                self->qlxSPISHaveAllBeenCalled_ = true;
                std::weak_ptr<KWSagaTransactionPairQLXDevice> weak = self;
                auto holder = std::make_shared<KWRegisterQLXAccountPlusDeviceNotificationRequest::Block>();
                auto block = std::make_shared<const std::function<void(const KQUUID&)>>(
                    [weak, device](const KQUUID& identifier) {
                        auto strong = weak.lock();
                        if (!strong || identifier != device) return;
                        if (strong->notifier_ && strong->block_)
                            strong->notifier_->removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(strong->block_);
                        strong->block_.reset();
                        strong->qlxIsPaired_ = true;
                        strong->update();
                    });
                self->block_ = block;
                if (self->notifier_) self->notifier_->notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block);
                queue->async([self] { self->update(); });
            }, queue);
        }, queue);
    }, queue);
}

void KWSagaTransactionPairQLXDevice::failForward(const KQErrorRef& error) {
    routingSlipEntry_->addError(error);
    routingSlipEntry_->persist();
    startOwnRollback();
}

void KWSagaTransactionPairQLXDevice::startOwnRollback() {
    auto self = kq::as<KWSagaTransactionPairQLXDevice>(shared_from_this());
    KQQueueRef queue = routingSlipEntry_->queue();
    if (!queue) return;
    queue->async([self] { self->beginRollbackWithRoutingSlipEntryServiceRegistry(self->routingSlipEntry_, self->serviceRegistry_); });
}

void KWSagaTransactionPairQLXDevice::qlxTimerTimedOut(const KQPersistentTimerRef&) {
    KQLogDefault(vx_daemon_log(), "qlxTimerTimedOut");
    qlxTimer_.reset();
    update();
}

void KWSagaTransactionPairQLXDevice::update() {
    if (!transaction_ || transactionHasCompleted_) return;
    if (qlxIsPaired_ && qlxSPISHaveAllBeenCalled_) {
        auto self = kq::as<KWSagaTransactionPairQLXDevice>(shared_from_this());
        KQLogDefault(vx_daemon_log(), "Calling QLXLocalPairingSetupCompletedForPairedDevice %@",
                     qlxDeviceIdentifier_->UUIDString());
        QLXLocalPairingSetupCompletedForPairedDevice(*qlxDeviceIdentifier_, [self](KQErrorRef) {
            KQLogDefault(vx_daemon_log(), "QLXLocalPairingSetupCompletedForPairedDevice completed");
            // A time-out or rollback that came first has already ended the step.
            if (self->transactionHasCompleted_ || !self->transaction_) return;
            self->transactionHasCompleted_ = true;
            if (self->qlxTimer_) self->qlxTimer_->invalidate();
            self->qlxTimer_.reset();
            self->reportTransactionDidComplete();
        }, routingSlipEntry_->queue());
        return;
    }
    if (qlxTimer_) return;
    transactionHasCompleted_ = true;
    KQLogError(vx_daemon_log(), "QLX migration pairing to %@ timed out, rolling back",
               qlxDeviceIdentifier_ ? qlxDeviceIdentifier_->UUIDString() : std::string("(null)"));
    if (notifier_ && block_) notifier_->removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block_);
    block_.reset();
    routingSlipEntry_->addError(KQError::make(KWSagaTransactionPairQLXDeviceErrorDomain,
                                              KWSagaTransactionPairQLXDeviceErrorTimeout,
                                              {{KQLocalizedDescriptionKey, "QLX migration pairing timed out"}}));
    routingSlipEntry_->persist();
    startOwnRollback();
}

void KWSagaTransactionPairQLXDevice::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                  const RegistryRef& registry) {
    transaction_ = false;
    if (qlxTimer_) qlxTimer_->invalidate();
    qlxTimer_.reset();
    if (notifier_ && block_) notifier_->removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block_);
    block_.reset();
    routingSlipEntry_ = entry;
    if (!serviceRegistry_) serviceRegistry_ = registry;
    auto self = kq::as<KWSagaTransactionPairQLXDevice>(shared_from_this());
    KQQueueRef queue = entry->queue();
    auto finish = [self, queue] {
        if (!queue) return;
        queue->async([self] {
            if (self->disconnector_) self->disconnector_->setServiceDisconnectionWithBool(false);
            self->reportTransactionDidComplete();
        });
    };
    const auto device = uuidOperand(entry, KWOperandPelwaveID);
    if (!device) {
        finish();
        return;
    }
    using Step = void (*)(const KQUUID&, QLXLocalPairingCompletion, KQQueueRef);
    struct Call {
        const char* name;
        Step step;
    };
    static const Call calls[] = {
        {"QLXLocalPairingUnpairStartForDevice", QLXLocalPairingUnpairStartForDevice},
        {"QLXLocalPairingDeletePairedDevice", QLXLocalPairingDeletePairedDevice},
        {"QLXLocalPairingStopForDevice", QLXLocalPairingStopForDevice},
        {"QLXLocalPairingUnpairForDevice", QLXLocalPairingUnpairForDevice},
    };
    // Each call in the completion of the one before, whatever its outcome.
    // The chain holds itself weakly; the completion in flight keeps it alive.
    auto next = std::make_shared<std::function<void(size_t)>>();
    std::weak_ptr<std::function<void(size_t)>> weakNext = next;
    *next = [weakNext, device, queue, finish](size_t index) {
        if (index == std::size(calls)) {
            finish();
            return;
        }
        KQLogDefault(vx_daemon_log(), "Calling %@ %@", calls[index].name, device->UUIDString());
        calls[index].step(*device, [strong = weakNext.lock(), index](KQErrorRef error) {
            if (error) KQLogError(vx_daemon_log(), "%@ failed: %@", calls[index].name, errorText(error));
            else KQLogDefault(vx_daemon_log(), "%@ completed", calls[index].name);
            if (strong) (*strong)(index + 1);
        }, queue);
    };
    (*next)(0);
}
