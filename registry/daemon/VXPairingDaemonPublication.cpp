// What other processes learn of the daemon: the status code and the
// compatibility state in the active device's record, the active watch's chip
// ID as a notification state, the mirror of the registry, and the reaction
// to the election.

#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXTwinSyncAdvisor.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
}  // namespace

// Used to run a step once the writes queued before it are through. It queues an empty write of its
// own, which takes its place in the order and changes no record.
void VXPairingDaemon::_afterRegistryWrites(std::function<void()> work) {
    // Writes run in order on the registry's queue: this one sees the earlier ones stored.
    grabRegistryWithWriteBlockAsync([work = std::move(work)](const Collection&, const SecureStore&) {
        // The work is handed on instead of run here, so it may use the daemon's own state and does
        // not hold up the registry's queue.
        daemonQueue()->dispatchAsync(work);
        return std::shared_ptr<VXDeviceCollectionDiff>();
    });
}

// ---- notification states

int32_t VXPairingDaemon::getNotifyTokenWithName(const std::string& name) {
    // An invalid token is logged and still returned, so callers have to allow for it. The two
    // token functions below check for it themselves.
    const int token = KQKelpra::registerCheck(name);
    if (token == KQKelpra::kInvalidToken) KQLogError(log(), "Failed to get notify token for %@", name);
    return token;
}

// Sets the number kept with a notification and tells its listeners. With alwaysPost a repeated
// value is posted again; without it a value that is already set causes no post.
void VXPairingDaemon::updateNotifyTokenWithValueWithNotificationNameAlwaysPost(int32_t token, uint64_t value,
                                                                               const std::string& name,
                                                                               bool alwaysPost) {
    if (token == KQKelpra::kInvalidToken) {
        KQLogError(log(), "Can't update token %@, == INVALID_NOTIFY_TOKEN", name);
        return;
    }
    // With 7 already in the state, a second 7 is skipped here unless alwaysPost is true. This also
    // spares listeners a post after a restart if the state still holds the value.
    if (!alwaysPost && readNotifyToken(token) == value) {
        KQLogDefault(log(), "Skipping token %@ update, looks like it is already set to value %lld", name,
                     static_cast<long long>(value));
        return;
    }
    KQLogDefault(log(), "Updating token %@ with value %lld", name, static_cast<long long>(value));
    // The state is set before the post, so a process woken by the post reads the new value and not
    // the one before it.
    KQKelpra::setState(token, value);
    KQKelpra::post(name);
}

void VXPairingDaemon::updateNotifyTokenWithValueWithNotificationName(int32_t token, uint64_t value,
                                                                     const std::string& name) {
    updateNotifyTokenWithValueWithNotificationNameAlwaysPost(token, value, name, true);
}

// A token that is invalid or cannot be read gives 0, the same answer as a state that holds 0. A
// caller cannot tell these apart.
uint64_t VXPairingDaemon::readNotifyToken(int32_t token) {
    uint64_t state = 0;
    if (token == KQKelpra::kInvalidToken || KQKelpra::getState(token, &state) != KQKelpraStatus::OK) return 0;
    return state;
}

// ---- chip ID

void VXPairingDaemon::setChipIDOfActiveDevice(std::optional<uint64_t> chipID) {
    // The queue is made in the start-up step below. A value set before that is dropped, and a read
    // before it gives none.
    if (!chipIDQueue_) return;
    chipIDQueue_->async([weak = kq::weakSelf(this), chipID] {
        if (auto self = weak.lock()) self->chipIDOfActiveDevice_ = chipID;
    });
}

std::optional<uint64_t> VXPairingDaemon::chipIDOfActiveDevice() {
    if (!chipIDQueue_) return std::nullopt;
    std::optional<uint64_t> chipID;
    // Waiting on the serial queue puts the read after the sets already queued, so a caller that
    // has just set the ID gets it back. It must not be called from that queue, which would then
    // wait for itself.
    chipIDQueue_->sync([&] { chipID = chipIDOfActiveDevice_; });
    return chipID;
}

// The one path by which a chip ID reaches the notification, the daemon's own copy and the local
// property monitor, which keeps the three in step.
void VXPairingDaemon::broadcastActiveDeviceChipIDFrom(const KQValue& chipID, const std::string& reason) {
    // A record or metadata without a chip ID gives a value that is not a number. It is ignored,
    // and the last ID that was broadcast stays in place.
    if (!chipID.isNumber()) return;
    const uint64_t value = chipID.unsignedValue();
    // Before the first broadcast there is no stored ID, and an empty optional differs from any
    // number, so the first one is logged as well.
    if (chipIDOfActiveDevice() != value)
        KQLogDefault(log(), "ChipID %@ broadcast from %@", std::to_string(value), reason);
    updateNotifyTokenWithValueWithNotificationNameAlwaysPost(activeDeviceChipIDNotifyToken_, value,
                                                            kActiveDeviceChipIDNotification, false);
    setChipIDOfActiveDevice(value);
    localPropertyMonitor()->setRemoteDeviceChipIDNumber(chipID);
}

// ---- start-up step

bool VXPairingDaemon::pairingCompatibilityVersionInitWithCollection(const Collection& collection) {
    updateLegacyPairingCompatibilityVersion();
    activeDeviceChipIDNotifyToken_ = getNotifyTokenWithName(kActiveDeviceChipIDNotification);
    if (activeDeviceChipIDNotifyToken_ == KQKelpra::kInvalidToken)
        KQLogError(log(), "Could not create com.orvane.veskaregistry.activedevicechipid notify token");
    // The token and this queue have to exist before the broadcast below: without the queue the
    // chip ID would not be kept in the daemon, and without the token the notification could not be
    // updated.
    chipIDQueue_ = KQQueue::serial("com.orvane.veskaregistry.chipid.update");
    if (auto active = collection ? collection->activeDevice() : nullptr)
        broadcastActiveDeviceChipIDFrom(active->valueForProperty(VXDevicePropertyChipID),
                                        "Init from active device in device collection");
    logIfVersionsAreOverridden();
    return true;
}

// ---- the mirror

void VXPairingDaemon::updateMirrorWithCollection(const Collection& collection) {
    // The values are gathered here from one collection and assigned in a single block on the
    // daemon queue. Code on that queue thus sees an active device, ID and paired flag that belong
    // together.
    std::shared_ptr<VXMutableDevice> active;
    std::optional<KQUUID> activeID;
    bool paired = false;
    std::map<KQUUID, KQUUID> bluetoothIDs;
    // A null collection leaves these at their defaults, so the mirror is then cleared instead of
    // keeping the last known watch.
    if (collection) {
        if (auto device = collection->activeDevice()) active = device->mutableCopy();
        activeID = collection->activeDeviceID();
        paired = collection->paired();
        collection->enumerateDevices([&](const KQUUID& pairingID, const std::shared_ptr<const VXDevice>& device) {
            const KQValue bluetoothID = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
            if (bluetoothID.isUUID()) bluetoothIDs[bluetoothID.uuidValue()] = pairingID;
        });
    }
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), active, activeID, paired, bluetoothIDs] {
        auto self = weak.lock();
        if (!self) return;
        // The whole map is replaced. An entry that discovery or pairing code added by hand is lost
        // here if no record in this collection carries its Bluetooth identifier.
        self->bluetoothIDToPairingID_ = bluetoothIDs;
        self->mirrorOfActiveDevice_ = active;
        self->mirrorOfActiveDeviceID_ = activeID;
        self->mirrorOfIsPaired_ = paired;
    });
}

std::shared_ptr<VXMutableDevice> VXPairingDaemon::mirrorOfActiveDevice() {
    // The mirror is assigned on the daemon queue without a lock, so reading it elsewhere could
    // meet a half-made change.
    KQ_ASSERT_ON_QUEUE(daemonQueue()->queue());
    return mirrorOfActiveDevice_;
}

// ---- status and compatibility

uint16_t VXPairingDaemon::compatibilityState() {
    // Gives 0, the invalid state, while there is no usable pairing to describe: unpairing,
    // switching, an invalidated machine or a state without a device ID. Past that test state is
    // not null, since the device ID came from it.
    const auto code = statusCode();
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    const bool invalidated = activeMachine_ && activeMachine_->invalidated();
    const auto deviceID = state ? state->deviceID() : std::nullopt;
    if (code == VXPairedDeviceRegistryStatusCodeUnpairing || invalidated || !deviceID ||
        code == VXPairedDeviceRegistryStatusCodeSwitching) {
        KQLogDefault(log(),
                     "compatibilityState: Returning VXCompatibilityStateInvalid statusCode=%@ _activeMachine=%p "
                     ".invalidated=%@ .state.deviceID=%@",
                     KWVeskaRegistryStatusCodeElection::statusCodeStringForStatusCode(code).value_or("(null)"),
                     static_cast<const void*>(activeMachine_.get()), std::string(invalidated ? "YES" : "NO"),
                     deviceID ? deviceID->UUIDString() : std::string("(null)"));
        return 0;
    }
    const uint16_t stored = state->compatibilityState();
    // A valid pairing must not look invalid to readers, so a stored 0 is raised to 1. A stored 3
    // is returned as 3.
    return stored == 0 ? 1 : stored;
}

void VXPairingDaemon::notifyStateChangedWithCompletion(Completion completion) {
    _saveVXState();
    QLXSetTrafficMode();
    // The compatibility state and status code are read once, before the write is queued. The
    // record and the sync advisor then get the same compatibility value, even if the machine moves
    // on meanwhile.
    const uint16_t compatibility = compatibilityState();
    const auto code = statusCode();
    auto deviceDiff =
        VXDeviceDiff::initWithDiffs(VXMutableDevice::diffsToSetStatusCode(static_cast<int64_t>(code), compatibility));
    grabRegistryWithWriteBlockAsync(
        [deviceDiff](const Collection& collection, const SecureStore&) -> std::shared_ptr<VXDeviceCollectionDiff> {
            // The active watch is looked up inside the write, so the status goes to the one that
            // is active when the write runs. With none active, nothing is stored.
            auto activeID = collection ? collection->activeDeviceID() : std::nullopt;
            if (!activeID) return nullptr;
            VXDeviceDiffs diffs;
            diffs[*activeID] = VXDeviceDiffType::initWithDiff(deviceDiff, VXDiffChangeType::Update);
            return VXDeviceCollectionDiff::initWithDiffs(diffs);
        });
    // The advisor and the legacy version are updated once the record holds the new state, and also
    // when there was no active record to write.
    _afterRegistryWrites([weak = kq::weakSelf(this), compatibility, completion = std::move(completion)] {
        auto self = weak.lock();
        if (self) {
            VXTwinSyncAdvisor::sharedInstance()->setCompatibilityState(compatibility);
            self->updateLegacyPairingCompatibilityVersion();
        }
        if (completion) completion();
    });
}
