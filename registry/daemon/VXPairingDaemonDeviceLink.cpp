// The registry's four device-link services: creating and connecting them,
// judging when the link to the active watch is ready and what follows,
// connectivity, traffic classes, the purge of unexpected pairings, the
// local-pairing set-up call and the ping.

#include <set>

#include "platform/core/KQString.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXErrorAdditions.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXCoupraSyncNotifier.h"
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXSyncPowerAssertion.h"
#include "registry/store/VXTwinSyncAdvisor.h"
#include "registry/workflows/KWMigrationKeyPusher.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr uint64_t kNotReported = 0x7FFFFFFFFFFFFFFFull;
constexpr double kPingTimeoutSeconds = 120;
}  // namespace

// ---- creating and connecting

void VXPairingDaemon::initQLXAsyncWithBlock(Completion completion) {
    if (qlxService_) {
        KQLogDefault(log(), "QLX services created, just disconnecting");
        for (const VXRemoteObjectRef& service : std::vector<VXRemoteObjectRef>{
                 qlxService_, qlxServiceClassC_, qlxServiceClassA_, qlxServiceCloud_})
            service->setDisconnected(true);
        if (completion) daemonQueue()->dispatchAsync(std::move(completion));
        return;
    }
    // Building the services happens away from the daemon queue, so that queue goes on with other
    // work meanwhile.
    KQQueue::global()->async([weak = kq::weakSelf(this), completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        const KQQueueRef queue = daemonQueue()->queue();
        auto cloud = VXRemoteObjectCloud::initWithDelegateAndQueue(self, queue);
        auto classA = VXRemoteObjectClassA::initWithDelegateAndQueue(
            std::weak_ptr<VXRemoteObjectDelegate>(std::static_pointer_cast<VXRemoteObjectDelegate>(self)), queue);
        auto classC = VXRemoteObjectClassC::initWithDelegateAndQueue(self, queue);
        auto classD = VXRemoteObjectClassD::initWithDelegateAndQueue(self, queue);
        daemonQueue()->dispatchAsync([weak, cloud, classA, classC, classD, completion] {
            auto self = weak.lock();
            // Two calls can both pass the first test before either has stored its services. The
            // members are therefore tested again on the daemon queue, and the later set is thrown
            // away.
            if (self && (self->qlxService_ || self->qlxServiceClassC_ || self->qlxServiceClassA_ ||
                         self->qlxServiceCloud_)) {
                KQLogDefault(log(), "Init race lost");
                // Invalidation waits for the services' own queue, never this one.
                KQQueue::global()->async([cloud, classA, classC, classD] {
                    cloud->invalidate();
                    classA->invalidate();
                    classC->invalidate();
                    classD->invalidate();
                });
            } else if (self) {
                self->qlxServiceCloud_ = cloud;
                self->qlxServiceClassA_ = classA;
                self->qlxServiceClassC_ = classC;
                self->qlxService_ = classD;
                self->neighbours_->migrationAutoTriggerSetCloud(cloud);
                // A recovery detached the pusher from the services it dropped.
                if (self->migrationKeyPusher_) self->migrationKeyPusher_->setKeyChannel(classA);
            }
            if (completion) completion();
        });
    });
}

// The cloud service is switched on whatever the pairing state. The other three need a watch that
// is paired or may connect during pairing, and are switched off without one, so this can be called
// again after any change of state.
void VXPairingDaemon::connectQLXIfNeeded() {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    const bool disconnect = !state || (!state->isPaired() && !state->shouldAllowConnectionDuringPairing());
    if (qlxServiceCloud_) qlxServiceCloud_->setDisconnected(false);
    for (const VXRemoteObjectRef& service : std::vector<VXRemoteObjectRef>{qlxServiceClassA_, qlxServiceClassC_, qlxService_})
        if (service) service->setDisconnected(disconnect);
}

void VXPairingDaemon::setServiceDisconnectionWithBool(bool disconnected) {
    KQLogDefault(log(), "Service disconnection=%@ requested by Migration", std::string(KQString::yesNo(disconnected)));
    if (disconnected) {
        // Clearing the flag lets the account-and-device milestone in
        // _updateQLXIsReadyWithClassCDeviceAndClassDDevice run again after the services return,
        // and initRemoteProperties_ asks for a new poll of the properties.
        if (activeMachine_ && activeMachine_->state()) activeMachine_->state()->setQLXAccountAndDevicePresent(false);
        initRemoteProperties_ = true;
    }
    // The cloud service stays connected even when the migration asks for a disconnection, as in
    // connectQLXIfNeeded.
    if (qlxServiceCloud_) qlxServiceCloud_->setDisconnected(false);
    for (const VXRemoteObjectRef& service : std::vector<VXRemoteObjectRef>{qlxServiceClassA_, qlxServiceClassC_, qlxService_})
        if (service) service->setDisconnected(disconnected);
}

// ---- readiness

bool VXPairingDaemon::_isQLXPairedAndConsistentWithQLXDevices(const std::vector<VXImmutableQLXDeviceRef>& devices) {
    if (devices.empty() || !devices.front()) return false;
    const KQUUID identifier = devices.front()->kquuid();
    for (const auto& device : devices)
        if (!device || !device->isDefaultPairedDevice() || device->kquuid() != identifier) return false;
    return true;
}

// Gathers what each service takes for its default paired device and judges the link from class C
// and class D. The cloud and class A devices are only logged, so their absence does not hold
// readiness back.
void VXPairingDaemon::_isQLXReady() {
    KQ_ASSERT_ON_QUEUE(daemonQueue()->queue());
    auto deviceOf = [](const VXRemoteObjectRef& service) {
        return service ? service->defaultPairedDevice() : VXImmutableQLXDeviceRef();
    };
    const auto cloud = deviceOf(qlxServiceCloud_), classA = deviceOf(qlxServiceClassA_);
    const auto classC = deviceOf(qlxServiceClassC_), classD = deviceOf(qlxService_);
    KQLogDefault(log(), "Cloud=%@ A=%@ C=%@ D=%@", std::string(KQString::yesNo(cloud != nullptr)),
                 std::string(KQString::yesNo(classA != nullptr)), std::string(KQString::yesNo(classC != nullptr)),
                 std::string(KQString::yesNo(classD != nullptr)));
    if (classC && classD && _isQLXPairedAndConsistentWithQLXDevices({classC, classD})) {
        // The tracker knows watches by pairing ID, while a service knows the Bluetooth identifier.
        // A watch not in the map is not reported to the tracker.
        auto found = bluetoothIDToPairingID_.find(classD->kquuid());
        if (found != bluetoothIDToPairingID_.end()) neighbours_->switchTrackerReceivedQLXDevicesChanged(found->second);
    }
    _updateQLXIsReadyWithClassCDeviceAndClassDDevice(classC, classD);
}

// Decides whether the link to the watch is ready and, if so, takes in its versions, checks them,
// tells the milestone, polls properties and sends the compatibility state. The order matters: the
// remote version is recorded before anything that reads it. It may run many times for one watch,
// so its steps are guarded by flags or by comparison with the recorded state.
void VXPairingDaemon::_updateQLXIsReadyWithClassCDeviceAndClassDDevice(const VXImmutableQLXDeviceRef& classC,
                                                                      const VXImmutableQLXDeviceRef& classD) {
    KQ_ASSERT_ON_QUEUE(daemonQueue()->queue());
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (!(classC && classD && _isQLXPairedAndConsistentWithQLXDevices({classC, classD}))) {
        // Presence is withdrawn when both devices are gone. With one missing, or the two in
        // disagreement, the link is not ready but the recorded presence stays, so the milestone is
        // not told again for a short gap.
        if (!classC && !classD) {
            if (state) state->setQLXAccountAndDevicePresent(false);
            if (connectivityPublisher_) connectivityPublisher_->setConnected(false);
        }
        // Marks the properties as due for polling once the link is ready again.
        initRemoteProperties_ = true;
        localPropertyMonitor()->unregisterFromNotifications();
        return;
    }
    logIfVersionsAreOverridden();
    const auto chipID = chipIDOfActiveDevice();
    auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
    KQLogDefault(log(),
                 "QLX returned pairing versions of %lld-%lld (ppv=%lld) for the paired device, and our versions are "
                 "%ld-%ld for chipID %{public}@",
                 static_cast<long long>(classC->minCompatibilityVersion()),
                 static_cast<long long>(classC->maxCompatibilityVersion()),
                 static_cast<long long>(classC->pairingProtocolVersion()),
                 static_cast<long>(maxPairingCompatibilityVersion()),
                 static_cast<long>(versions->minPairingCompatibilityVersionForChipID(
                     static_cast<int64_t>(chipID.value_or(0)))),
                 chipID ? std::to_string(*chipID) : std::string("(null)"));
    _updatePairedDevicePropertiesFromQLXDeviceCompletion(classC, nullptr);
    const uint64_t maximum = classC->maxCompatibilityVersion();
    const uint64_t protocol = classC->pairingProtocolVersion();
    if (state) {
        // The maximum is used when it is reported and not 0. A maximum of 11 records 11; a maximum
        // of 0 with protocol version 4 records 4.
        if (maximum != kNotReported && maximum != 0)
            state->setRemotePairingVersion(static_cast<int64_t>(maximum));
        else if (maximum == 0 && protocol != kNotReported)
            state->setRemotePairingVersion(static_cast<int64_t>(protocol));
    }
    // Has to follow the recording above, as the legacy version depends on whether the remote
    // version is 4.
    updateLegacyPairingCompatibilityVersion();
    const bool versionsReported = maximum != kNotReported || protocol != kNotReported;
    if (versionsReported) {
        // The check answers later on the daemon queue, so self and the state are fetched again
        // inside.
        getIsVersionMismatchedWithBlock([weak = kq::weakSelf(this)](bool mismatched) {
            auto self = weak.lock();
            auto state = self && self->activeMachine_ ? self->activeMachine_->state() : nullptr;
            // Only a change is passed on. A second report of the same mismatch returns here and
            // sends no event.
            if (!state || mismatched == state->isPairingVersionMismatched()) return;
            state->setIsPairingVersionMismatched(mismatched);
            KQLogDefault(log(), mismatched ? "pairing version mismatch detected" : "pairing version match detected");
            self->processEvent(mismatched ? "pairingVersionMismatch" : "pairingVersionMatched");
        });
    }
    KQTracePoint(0x2BBA01AC);
    KQLogDefault(log(), "QLX account+device found");
    if (state && !state->QLXAccountAndDevicePresent()) {
        // Recorded here, so the milestone is told once per watch.
        state->setQLXAccountAndDevicePresent(true);
        if (kw_) kw_->accountAndDeviceReady();
        processEvent("QLXAccountAndDevicePresent");
        neighbours_->phoneMigratorQLXAccountPlusDeviceReceived(classD->kquuid());
        pollProperties();
    }
    // Covers the case where the milestone was told earlier but the properties are still due, for
    // example after a break in the link. Both services must be connected, not merely present.
    if (initRemoteProperties_ && classC->isConnected() && classD->isConnected()) pollProperties();
    // With no version reported there is nothing to base a state on, so nothing is sent. The
    // dispatch puts this behind the mismatch check queued above.
    if (versionsReported) {
        daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
            auto self = weak.lock();
            if (!self) return;
            self->requestTrovikTransitionToCompatibilityState();
            self->QLXSetTrafficMode();
        });
    }
}

// Compares the recorded remote version with the phone's range for the watch's chip, both ends
// included: with 10 to 11, a remote 9 or 12 is a mismatch. The answer comes on a later turn of the
// daemon queue. Without an active state the block is not called at all, so a caller must not wait
// for it.
void VXPairingDaemon::getIsVersionMismatchedWithBlock(std::function<void(bool)> block) {
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), block = std::move(block)] {
        auto self = weak.lock();
        auto state = self && self->activeMachine_ ? self->activeMachine_->state() : nullptr;
        if (!state) return;
        auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
        const int64_t remote = state->remotePairingVersion();
        const int64_t chipID = static_cast<int64_t>(self->chipIDOfActiveDevice().value_or(0));
        const bool mismatched = remote > self->maxPairingCompatibilityVersion() ||
                                remote < versions->minPairingCompatibilityVersionForChipID(chipID);
        if (block) block(mismatched);
    });
}

int64_t VXPairingDaemon::maxPairingCompatibilityVersion() {
    return VXPairingCompatibilityVersionInfo::systemVersions()->maxPairingCompatibilityVersion();
}

int64_t VXPairingDaemon::minPairingCompatibilityVersion() {
    return VXPairingCompatibilityVersionInfo::systemVersions()->minPairingCompatibilityVersion();
}

// ---- the services' calls

void VXPairingDaemon::remoteObjectQLXServiceAvailableWithQLXDevice(const VXRemoteObjectRef&,
                                                                   const VXImmutableQLXDeviceRef&) {
    // Neither this call nor the one for an unavailable service relies on its arguments; both judge
    // all the services afresh, so the order in which the services report does not matter.
    _isQLXReady();
}

void VXPairingDaemon::remoteObjectQLXServiceUnavailable(const VXRemoteObjectRef&) { _isQLXReady(); }

// Any service's change starts or resets the connectivity timeout, but class D alone stands for the
// connection to the watch: the sync advisor, the power assertion and the publisher follow it.
void VXPairingDaemon::remoteObjectIsConnected(const VXRemoteObjectRef& object, bool connected) {
    if (connected)
        resetQLXConnectivityTimeout();
    else
        startQLXConnectivityTimeout();
    std::optional<KQUUID> pairingID;
    if (auto device = object ? object->defaultPairedDevice() : nullptr) {
        // The pairing ID stays empty when the service has no device or the map does not know it,
        // and the switch tracker is then not told.
        auto found = bluetoothIDToPairingID_.find(device->kquuid());
        if (found != bluetoothIDToPairingID_.end()) pairingID = found->second;
    }
    const bool classD = object && object == qlxService_;
    if (classD) {
        if (connected && pairingID) neighbours_->switchTrackerReceivedQLXConnected(*pairingID);
        VXTwinSyncAdvisor::sharedInstance()->setIsConnected(connected);
    }
    if (object && object == qlxServiceClassC_ && initRemoteProperties_) pollProperties();
    if (classD) {
        // The assertion is told only if it already exists; this call does not create it.
        if (auto assertion = VXSyncPowerAssertion::sharedInstanceIfCreated()) assertion->setIsConnected(connected);
        if (connectivityPublisher_) {
            connectivityPublisher_->setConnected(connected);
            auto state = activeMachine_ ? activeMachine_->state() : nullptr;
            // A counter of -1 marks one not yet taken. The first class D change stores the
            // publisher's current dropout count, and later changes leave that starting value
            // alone.
            if (state && state->qlxDisconnectCounter() == -1)
                state->setQlxDisconnectCounter(connectivityPublisher_->dropoutCounter());
        }
    }
}

void VXPairingDaemon::remoteObjectDevicesChanged(const VXRemoteObjectRef& object) {
    // The migration retry depends on the cloud service's device list, so changes in the other
    // services are ignored.
    if (object && object == qlxServiceCloud_) neighbours_->migrationAutoTriggerCheckIfShouldRetry();
}

// Joins the two judgements: the versions give one state, the pairing or a recovery the other, and
// the lower one picks the classes. A fitting watch in pairing state 3 gives min(3, 4) = 3, the
// configure class.
VXRemoteObjectTrafficClassesRef VXPairingDaemon::_trafficClassesForQLXDevice(const VXImmutableQLXDeviceRef& device) {
    return trafficClassesWithCompatibilityState(
        combinedCompatibilityStateWithVersionCompatibilityState(compatibilityStateWithQLXDeviceShouldForce(device, false)));
}

std::optional<VXRemoteObjectTrafficClassesRef> VXPairingDaemon::remoteObjectNeedsTrafficClassesWithQLXDevice(
    const VXRemoteObjectRef& object, const VXImmutableQLXDeviceRef& device) {
    // For the other services the optional is filled but the reference in it is null, which is not
    // the same as returning nullopt.
    if (!object || object != qlxService_) return VXRemoteObjectTrafficClassesRef();
    auto classes = _trafficClassesForQLXDevice(device);
    KQLogDefault(log(), "called on class D QLXService returning trafficClasses %{public}@",
                 classes ? classes->description() : std::string("(null)"));
    // The framework asks after it reset the classifiers: the sync state it dropped goes out again.
    KQQueue::main()->async([] { VXCoupraSyncNotifier::sharedInstance()->refreshCoupraState(); });
    return classes;
}

// Pushes the classes out after the versions are known, where
// remoteObjectNeedsTrafficClassesWithQLXDevice answers when asked. Both use the same calculation,
// so they agree for the same state.
void VXPairingDaemon::QLXSetTrafficMode() {
    auto device = qlxService_ ? qlxService_->defaultPairedDevice() : nullptr;
    if (!device) return;
    qlxService_->updateTrafficClassesWithClasses(_trafficClassesForQLXDevice(device));
}

// The terms service takes no events from the watch: nothing is answered.
void VXPairingDaemon::remoteObjectReceivedAddTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>&,
                                                        const std::shared_ptr<VXTermsEvent>&,
                                                        const std::optional<KQUUID>&,
                                                        std::function<void(const KQErrorRef&)>) {}
void VXPairingDaemon::remoteObjectReceivedCheckTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>&,
                                                          const std::shared_ptr<VXTermsEvent>&,
                                                          const std::optional<KQUUID>&,
                                                          std::function<void(bool, const KQErrorRef&)>) {}

// ---- purge

void VXPairingDaemon::purgeQLXPairedDevicesExceptForWithQueueAndCompletion(const std::vector<KQUUID>& keep,
                                                                           KQQueueRef queue,
                                                                           std::function<void(bool)> completion) {
    struct Countdown {
        std::mutex mutex;
        // One count for each of the two lists asked for at the end of this method. Every path
        // through the answer must count down exactly once, or the completion comes too early or
        // not at all.
        int left = 2;
        KQQueueRef queue;
        std::function<void(bool)> completion;
        void down() {
            std::function<void(bool)> done;
            {
                std::lock_guard lock(mutex);
                if (--left != 0) return;
                // Moved out under the lock and called after it is released, so the completion can
                // take as long as it likes without holding the mutex.
                done = std::move(completion);
            }
            if (!done) return;
            if (queue)
                queue->async([done] { done(true); });
            else
                done(true);
        }
    };
    auto countdown = std::make_shared<Countdown>();
    countdown->queue = std::move(queue);
    countdown->completion = std::move(completion);
    const std::set<KQUUID> wanted(keep.begin(), keep.end());
    auto answer = [countdown, wanted](std::vector<KQUUID> listed, KQErrorRef error) {
        if (error) {
            KQLogError(log(), "Error %{public}@ calling QLXLocalPairingGetPairedDevices or GetPairingDevices",
                       vx_safeDescription(error));
            countdown->down();
            return;
        }
        std::vector<KQUUID> unwanted;
        // The set removes repeats within one answer, so an identifier listed twice is deleted once
        // and counted once.
        for (const auto& id : std::set<KQUUID>(listed.begin(), listed.end()))
            if (!wanted.count(id)) unwanted.push_back(id);
        if (unwanted.empty()) {
            countdown->down();
            return;
        }
        // Counts the deletions of this list. With three unwanted watches it goes from 3 to 0, and
        // the one that finds 1 before subtracting is the last and counts the list as done.
        auto pending = std::make_shared<std::atomic<size_t>>(unwanted.size());
        for (const auto& id : unwanted) {
            KQLogDefault(log(), "Deleting unwanted QLX device %{public}@", id.UUIDString());
            QLXLocalPairingDeletePairedDevice(
                id,
                [countdown, pending, id](KQErrorRef error) {
                    // A failed deletion is logged and still counted, so one error does not keep
                    // the purge from ending.
                    if (error)
                        KQLogError(log(), "Error %{public}@ deleting unwanted QLX device %{public}@",
                                   vx_safeDescription(error), id.UUIDString());
                    if (pending->fetch_sub(1) == 1) countdown->down();
                },
                KQQueue::global(KQQoS::UserInitiated));
        }
    };
    QLXLocalPairingGetPairedDevicesWithCompletionBlock(answer, KQQueue::global(KQQoS::UserInitiated));
    QLXLocalPairingGetPairingDevicesWithCompletionBlock(answer, KQQueue::global(KQQoS::UserInitiated));
}

// Blocks the caller until the purge ends or kPurgeWaitSeconds have passed. The work and its
// completion run on a global queue; on the daemon queue they could not proceed while this wait
// holds it.
void VXPairingDaemon::purgeQLXPairedDevicesExceptFor(const std::vector<KQUUID>& keep) {
    std::string kept;
    for (const auto& id : keep) kept += (kept.empty() ? "" : ", ") + id.UUIDString();
    KQLogDefault(log(), "devicesToKeep=%{public}@", "(" + kept + ")");
    auto done = KQSemaphore::create(0);
    purgeQLXPairedDevicesExceptForWithQueueAndCompletion(keep, KQQueue::global(KQQoS::UserInitiated),
                                                         [done](bool) { done->signal(); });
    // A framework that never answers must not hold the daemon queue for ever.
    if (!done->wait(kPurgeWaitSeconds))
        KQLogError(log(), "Purging QLX paired devices did not finish within %d seconds, going on",
                   static_cast<int>(kPurgeWaitSeconds));
}

// Collects the Bluetooth identifiers of the paired watches in the registry and has the other
// device-link pairings purged. The purge is dispatched after the read block has ended, so its wait
// does not happen inside the registry read.
void VXPairingDaemon::deleteUnexpectedQLXPairedDevices() {
    std::vector<KQUUID> keep;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (!collection) return;
        collection->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& device) {
            const KQValue bluetoothID = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
            // The device link knows a watch by its Bluetooth identifier, not by the registry's own
            // ID, so that is what the keep list must hold.
            if (device->isPaired() && bluetoothID.isUUID()) keep.push_back(bluetoothID.uuidValue());
        });
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), keep] {
        if (auto self = weak.lock()) self->purgeQLXPairedDevicesExceptFor(keep);
    });
}

// ---- local pairing and the ping

std::optional<KQUUID> VXPairingDaemon::_bluetoothIDOfActiveDevice() {
    std::optional<KQUUID> bluetoothID;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        auto active = collection ? collection->activeDevice() : nullptr;
        if (!active) return;
        const KQValue value = active->valueForProperty(VXDevicePropertyBluetoothIdentifier);
        if (value.isUUID()) bluetoothID = value.uuidValue();
    });
    return bluetoothID;
}

// The block gets true when there is no error. With no identifier it is called before this method
// returns, otherwise later through the framework, so a caller must be ready for both.
void VXPairingDaemon::QLXLocalPairingSetupCompletedWithBlock(std::function<void(bool)> block) {
    const auto bluetoothID = _bluetoothIDOfActiveDevice();
    auto answer = [block](KQErrorRef error) {
        if (!block) return;
        if (error)
            KQLogError(log(), "Failed with %{public}@", vx_safeDescription(error));
        else
            KQLogDefault(log(), "Completed successfully");
        block(!error);
    };
    if (!bluetoothID) {
        // The framework would refuse an unknown watch: answer as it would.
        answer(KQError::make(QLXErrorDomain, QLXErrorUnknownDevice));
        return;
    }
    QLXLocalPairingSetupCompletedForPairedDevice(*bluetoothID, answer, KQQueue::global(KQQoS::UserInitiated));
}

// The facade calls it once the paired watch's store exists: the services come on before the machine
// reaches a state that allows a connection, so the watch's account, device and properties can arrive.
void VXPairingDaemon::connectQLXDuringPairing() {
    KQLogDefault(log(), "%s: trace", "connectQLXDuringPairing");
    // No state is tested here, unlike in connectQLXIfNeeded. A call to that method before the
    // state allows a connection would switch all but the cloud service off again.
    for (const VXRemoteObjectRef& service :
         std::vector<VXRemoteObjectRef>{qlxServiceCloud_, qlxServiceClassA_, qlxServiceClassC_, qlxService_})
        if (service) service->setDisconnected(false);
}

void VXPairingDaemon::qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock(
    int32_t priority, uint64_t messageSize, PingReply block) {
    // The identifier is read before the dispatch, so the ping goes to the watch that was active
    // when the client asked.
    const auto bluetoothID = _bluetoothIDOfActiveDevice();
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), priority, messageSize, bluetoothID, block] {
        auto self = weak.lock();
        if (!self || !self->qlxService_ || !bluetoothID) {
            // With no service or no identifier the client still gets a reply, a failure with zero
            // values, instead of waiting out the ping's timeout.
            if (block) block(false, 0, 0);
            return;
        }
        self->qlxService_->sendPingRequestType(0, priority, messageSize, kPingTimeoutSeconds, *bluetoothID, block);
    });
}
