#include "registry/workflows/KWSagaUnpairTransactions.h"

#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaServices.h"

KW_REGISTER_TRANSACTION(KWSagaTransactionWaitForWatchCompletion)
KW_REGISTER_TRANSACTION(KWSagaTransactionRequestUnpair)
KW_REGISTER_TRANSACTION(KWSagaTransactionUnpairBluetoothDevice)
KW_REGISTER_TRANSACTION(KWSagaTransactionDeleteQLXDevice)
KW_REGISTER_TRANSACTION(KWSagaTransactionNotifyCompanionOfCompletion)
KW_REGISTER_TRANSACTION(KWSagaTransactionSleepAfterQLX)
KW_REGISTER_TRANSACTION(KWSagaTransactionFakeError)

namespace {

std::optional<KQUUID> pelwaveID(const KWTransaction::EntryRef& entry) {
    const KQValue value = entry->objectForKeyedSubscript(KWOperandPelwaveID);
    return value.isUUID() ? std::optional<KQUUID>(value.uuidValue()) : std::nullopt;
}

}  // namespace

// ---- wait for watch completion

std::shared_ptr<KWSagaTransactionWaitForWatchCompletion> KWSagaTransactionWaitForWatchCompletion::init() {
    return std::shared_ptr<KWSagaTransactionWaitForWatchCompletion>(new KWSagaTransactionWaitForWatchCompletion());
}

KWSagaTransactionWaitForWatchCompletion::~KWSagaTransactionWaitForWatchCompletion() {
    KQNotificationCenter::defaultCenter().removeObserver(observer_);
    if (timer_) timer_->invalidate();
}

void KWSagaTransactionWaitForWatchCompletion::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    routingSlipEntry_ = entry;
    completionService_ = KWServiceForName<KWSagaTransactionWaitForWatchCompletionService>(
        registry, KWSagaServiceNameWaitForWatchCompletion);
    std::weak_ptr<KWSagaTransactionWaitForWatchCompletion> weak =
        kq::as<KWSagaTransactionWaitForWatchCompletion>(shared_from_this());
    // Queued on the main queue before any check can reach it there, so the
    // first check already finds the timer.
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->timer_ = KQTimer::scheduledTimer(kTimeout, false, [weak](const KQTimerRef&) {
            if (auto strong = weak.lock()) strong->_watchTimedOut();
        });
    });
    KQNotificationCenter::defaultCenter().removeObserver(observer_);
    observer_ = KQNotificationCenter::defaultCenter().addObserverForName(
        KWSagaTransactionMigrationCompletionRequestNotification, nullptr, entry->queue(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->_watchMigrationNotification();
        });
    // A report that came before the step began.
    _watchMigrationNotification();
}

void KWSagaTransactionWaitForWatchCompletion::_watchMigrationNotification() {
    auto self = kq::as<KWSagaTransactionWaitForWatchCompletion>(shared_from_this());
    KQQueueRef queue = routingSlipEntry_ ? routingSlipEntry_->queue() : nullptr;
    if (!queue) return;
    queue->async([self] {
        KQErrorRef error;
        if (!self->completionService_ || !self->completionService_->getWatchMigrationCompletionStatusWithError(&error)) {
            return;  // not reported yet: keep waiting
        }
        if (!self->_firstToCleanup()) return;
        if (error) self->routingSlipEntry_->addError(error);
        self->reportTransactionDidComplete();
    });
}

void KWSagaTransactionWaitForWatchCompletion::_watchTimedOut() {
    auto self = kq::as<KWSagaTransactionWaitForWatchCompletion>(shared_from_this());
    KQQueueRef queue = routingSlipEntry_ ? routingSlipEntry_->queue() : nullptr;
    if (!queue) return;
    queue->async([self] {
        if (!self->_firstToCleanup()) return;
        recordError(self->routingSlipEntry_, KWSagaTransactionWaitForWatchCompletionErrorDomain,
                    "Migration timed out waiting for watch", true);
        self->reportTransactionDidComplete();
    });
}

bool KWSagaTransactionWaitForWatchCompletion::_firstToCleanup() {
    KQNotificationCenter::defaultCenter().removeObserver(observer_);
    observer_.reset();
    bool first = false;
    KQQueue::main()->sync([&] {
        if (!timer_) return;
        timer_->invalidate();
        timer_.reset();
        first = true;
    });
    return first;
}

void KWSagaTransactionWaitForWatchCompletion::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                           const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

// ---- request unpair

std::shared_ptr<KWSagaTransactionRequestUnpair> KWSagaTransactionRequestUnpair::init() {
    return std::shared_ptr<KWSagaTransactionRequestUnpair>(new KWSagaTransactionRequestUnpair());
}

KWSagaTransactionRequestUnpair::~KWSagaTransactionRequestUnpair() {
    if (timer_) timer_->invalidate();
}

void KWSagaTransactionRequestUnpair::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                     const RegistryRef& registry) {
    routingSlipEntry_ = entry;
    serviceRegistry_ = registry;
    finished_ = false;
    connectivityTestService_ = KWServiceForName<VXRemoteObject>(registry, KWSagaServiceNameVXRemoteObjectClassD);
    auto self = kq::as<KWSagaTransactionRequestUnpair>(shared_from_this());
    if (connectivityTestService_) {
        connectivityTestService_->addConnectivityObserver(std::static_pointer_cast<VXRemoteObjectConnectivityObserver>(self));
    }
    std::weak_ptr<KWSagaTransactionRequestUnpair> weak = self;
    timer_ = KQPersistentTimer::initWithTimeInterval(kTimeout, KWSagaTransactionRequestUnpairTimerIdentifier,
                                                     [weak](const KQPersistentTimerRef&) {
                                                         if (auto strong = weak.lock()) strong->timeout();
                                                     });
    timer_->scheduleInQueue(entry->queue());
    update();
}

void KWSagaTransactionRequestUnpair::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                  const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

void KWSagaTransactionRequestUnpair::timeout() {
    timer_.reset();
    update();
}

void KWSagaTransactionRequestUnpair::remoteObjectIsConnected(const VXRemoteObjectRef&, bool) {
    // Told on the service's queue; every decision is taken on the entry's.
    std::weak_ptr<KWSagaTransactionRequestUnpair> weak = kq::as<KWSagaTransactionRequestUnpair>(shared_from_this());
    KQQueueRef queue = routingSlipEntry_ ? routingSlipEntry_->queue() : nullptr;
    if (!queue) return;
    queue->async([weak] {
        if (auto self = weak.lock()) self->update();
    });
}

void KWSagaTransactionRequestUnpair::stopObserving() {
    if (connectivityTestService_) connectivityTestService_->removeConnectivityObserver(this);
}

void KWSagaTransactionRequestUnpair::update() {
    auto device = connectivityTestService_ ? connectivityTestService_->defaultPairedDevice() : nullptr;
    if (finished_) return;
    if (device && device->isConnected()) {
        finished_ = true;
        stopObserving();
        if (timer_) timer_->invalidate();
        timer_.reset();
        const KQValue identifier = routingSlipEntry_->objectForKeyedSubscript(KWOperandQLXDeviceIdentifier);
        const KQValue name = routingSlipEntry_->objectForKeyedSubscript(KWOperandAdvertisedName);
        if (identifier.isString()) {
            if (auto cloud = KWServiceForName<VXRemoteObjectCloud>(serviceRegistry_, KWSagaServiceNameVXRemoteObjectCloud)) {
                cloud->sendMigratedAwayToDestination(identifier.stringValue(), name.isString() ? name.stringValue() : "",
                                                     nullptr);
            }
        } else {
            KQLogDefault(vx_daemon_log(), "No qlx destination defined");
        }
        scheduleTransactionDidComplete(routingSlipEntry_);
        return;
    }
    if (timer_) return;  // still waiting for the link
    finished_ = true;
    stopObserving();
    recordError(routingSlipEntry_, KWSagaTransactionRequestUnpairErrorDomain, "QLX reconnect timeout", true);
    scheduleTransactionDidComplete(routingSlipEntry_);
}

// ---- unpair Bluetooth device

std::shared_ptr<KWSagaTransactionUnpairBluetoothDevice> KWSagaTransactionUnpairBluetoothDevice::init() {
    return std::shared_ptr<KWSagaTransactionUnpairBluetoothDevice>(new KWSagaTransactionUnpairBluetoothDevice());
}

void KWSagaTransactionUnpairBluetoothDevice::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                             const RegistryRef&) {
    routingSlipEntry_ = entry;
    auto uuid = pelwaveID(entry);
    if (!uuid) return scheduleTransactionDidComplete(entry);
    std::weak_ptr<KWMassUnpairerDelegate> delegate =
        std::dynamic_pointer_cast<KWMassUnpairerDelegate>(shared_from_this());
    unpairer_ = KWMassUnpairer::initWithDelegate(delegate, std::set<KQUUID>{*uuid});
}

void KWSagaTransactionUnpairBluetoothDevice::unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>&,
                                                                              const std::set<KQUUID>&) {
    scheduleTransactionDidComplete(routingSlipEntry_);
}

void KWSagaTransactionUnpairBluetoothDevice::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                          const RegistryRef&) {
    refuseRollback(entry, KWSagaTransactionUnpairBluetoothDeviceErrorDomain);
}

// ---- delete device-link device

std::shared_ptr<KWSagaTransactionDeleteQLXDevice> KWSagaTransactionDeleteQLXDevice::init() {
    return std::shared_ptr<KWSagaTransactionDeleteQLXDevice>(new KWSagaTransactionDeleteQLXDevice());
}

void KWSagaTransactionDeleteQLXDevice::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                       const RegistryRef&) {
    KQQueueRef queue = entry->queue();
    KQ_ASSERT_ON_QUEUE(queue);
    auto uuid = pelwaveID(entry);
    if (!uuid) {
        KQLogError(vx_daemon_log(), "KWSagaTransactionDeleteQLXDevice: no pelwaveID, nothing to forget");
        return scheduleTransactionDidComplete(entry);
    }
    const std::string text = uuid->UUIDString();
    KQLogDefault(vx_daemon_log(), "Calling QLXLocalPairingForgetPairedDevice %@", text);
    auto self = kq::as<KWSagaTransactionDeleteQLXDevice>(shared_from_this());
    QLXLocalPairingForgetPairedDevice(
        *uuid,
        [self, text](KQErrorRef error) {
            if (error) {
                KQLogError(vx_daemon_log(), "QLXLocalPairingForgetPairedDevice %@ failed with %@", text, error->description());
            } else {
                KQLogDefault(vx_daemon_log(), "QLXLocalPairingForgetPairedDevice %@ completed", text);
            }
            self->reportTransactionDidComplete();
        },
        queue);
}

void KWSagaTransactionDeleteQLXDevice::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                    const RegistryRef&) {
    refuseRollback(entry, KWSagaTransactionDeleteQLXDeviceErrorDomain);
}

// ---- notify companion of completion

std::shared_ptr<KWSagaTransactionNotifyCompanionOfCompletion> KWSagaTransactionNotifyCompanionOfCompletion::init() {
    return std::shared_ptr<KWSagaTransactionNotifyCompanionOfCompletion>(new KWSagaTransactionNotifyCompanionOfCompletion());
}

void KWSagaTransactionNotifyCompanionOfCompletion::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    auto self = kq::as<KWSagaTransactionNotifyCompanionOfCompletion>(shared_from_this());
    KQQueueRef queue = entry->queue();
    auto answered = [self, entry, queue](bool sent) {
        queue->async([self, entry, sent] {
            if (!sent) recordError(entry, KWSagaTransactionNotifyCompanionOfCompletionErrorDomain, "Message send failed", true);
            self->reportTransactionDidComplete();
        });
    };
    auto classD = KWServiceForName<VXRemoteObjectClassD>(registry, KWSagaServiceNameVXRemoteObjectClassD);
    auto uuid = pelwaveID(entry);
    // Without the service or the watch nothing is sent, and no answer would come.
    if (!classD || !uuid || !queue) return answered(false);
    classD->sendMigrationCompletionWithStatusToQLXBTUUIDWithResponseBlock(0, *uuid, answered);
}

void KWSagaTransactionNotifyCompanionOfCompletion::beginRollbackWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

// ---- test steps

std::shared_ptr<KWSagaTransactionSleepAfterQLX> KWSagaTransactionSleepAfterQLX::init() {
    return std::shared_ptr<KWSagaTransactionSleepAfterQLX>(new KWSagaTransactionSleepAfterQLX());
}

void KWSagaTransactionSleepAfterQLX::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                     const RegistryRef&) {
    KQQueueRef queue = entry->queue();
    if (!queue) return;
    KQLogDefault(vx_daemon_log(), "Sleeping after QLX connect to allow metric testing");
    auto self = kq::as<KWSagaTransactionSleepAfterQLX>(shared_from_this());
    queue->after(kSleep, [self] {
        self->reportTransactionDidComplete();
    });
}

void KWSagaTransactionSleepAfterQLX::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                  const RegistryRef&) {
    scheduleTransactionDidComplete(entry);
}

std::shared_ptr<KWSagaTransactionFakeError> KWSagaTransactionFakeError::init() {
    return std::shared_ptr<KWSagaTransactionFakeError>(new KWSagaTransactionFakeError());
}

void KWSagaTransactionFakeError::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                                 const RegistryRef&) {
    recordError(entry, KWSagaTransactionFakeErrorDomain, "Fake Failure for testing", false);
    reportTransactionDidComplete();
}

void KWSagaTransactionFakeError::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                              const RegistryRef&) {
    refuseRollback(entry, KWSagaTransactionFakeErrorDomain);
}
