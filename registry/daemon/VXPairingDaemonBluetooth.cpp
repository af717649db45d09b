// The controller's own Bluetooth central: the Bluetooth state, the work that
// waits for the stack, and scanning for watches while a client discovers.

#include <utility>

#include "platform/bluetooth/RVDefines.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXSimpleReferenceCounter.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr uint32_t kDiscoveryTracePoint = 733610388;
}  // namespace

// The block joins the list before the central is created, so a state update that follows the
// creation finds it there. The closing call then deals with the state the new central already has:
// if that counts as connected, the block runs before this method returns, otherwise it waits for a
// later update.
void VXPairingDaemon::initBluetoothWithBlock(std::function<void()> block) {
    KQLogDefault(log(), "initBluetoothWithBlock(%@)", std::string(block ? "block" : "no block"));
    if (block) {
        KQUnfairLockGuard guard(bluetoothInitBlockLock_);
        bluetoothInitBlocks_.push_back(std::move(block));
    }
    // The delegate goes in as a weak pointer, so the central does not keep the daemon alive.
    central_ = RVCentralManager::initWithDelegateQueueOptions(
        std::weak_ptr<RVCentralManagerDelegate>(std::static_pointer_cast<RVCentralManagerDelegate>(self())),
        daemonQueue()->queue());
    updateFromBTState();
}

void VXPairingDaemon::updateFromBTState() {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon updateFromBTState]");
    updateFromBTState(central_ ? static_cast<int64_t>(central_->state()) : 0);
}

void VXPairingDaemon::centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& central) {
    // The state is read from the central passed in, not from central_, so this does not depend on
    // the member being set yet.
    updateFromBTState(central ? static_cast<int64_t>(central->state()) : 0);
}

// Connected and powered on are judged separately. Connected releases the waiting init blocks;
// powered on drives the state machine's Bluetooth flag, its events and the restart of a scan.
void VXPairingDaemon::updateFromBTState(int64_t state) {
    const bool connected = isBluetoothConnected(state);
    const bool poweredOn = isBluetoothPoweredOn(state);
    KQLogDefault(log(), "connected=%@ poweredOn=%@", std::string(connected ? "YES" : "NO"),
                 std::string(poweredOn ? "YES" : "NO"));
    if (connected) {
        std::vector<std::function<void()>> blocks;
        {
            KQUnfairLockGuard guard(bluetoothInitBlockLock_);
            // The swap empties the member under the lock, so a waiting block is taken by one
            // update and runs once.
            blocks.swap(bluetoothInitBlocks_);
        }
        // Outside the lock: a block may start Bluetooth again.
        for (auto& block : blocks) block();
    } else {
        pairingIDToBluetoothPeer_.clear();
        if (bluetoothDiscoveryEventDedupe_) bluetoothDiscoveryEventDedupe_->clear();
    }
    auto context = activeMachine_ ? activeMachine_->state() : nullptr;
    if (poweredOn) {
        // The flag is compared first, so a repeated state sends no second event. It is set before
        // the event, so whatever handles the event reads the new value.
        if (context && !context->isBluetoothOn()) {
            context->setIsBluetoothOn(true);
            activeMachine_->processEvent("bluetoothOn");
        }
        // Losing power leaves bluetoothIsScanning_ set. Here it tells that a scan was running and
        // has to be started again on the new connection.
        if (connected && bluetoothIsScanning_) {
            daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
                // A scan its client ended meanwhile stays ended.
                auto self = weak.lock();
                if (self && self->bluetoothIsScanning_) self->beginDiscoveryWithDeviceIDToDiscover(true, std::nullopt);
            });
        }
    } else {
        // The clearing above covers a state that is not connected; this one also covers a state
        // that is connected but not powered on.
        pairingIDToBluetoothPeer_.clear();
        if (context && context->isBluetoothOn()) {
            context->setIsBluetoothOn(false);
            activeMachine_->processEvent("bluetoothOff");
        }
    }
}

void VXPairingDaemon::beginDiscoveryWithDeviceIDToDiscover(bool cleanUp, const std::optional<KQUUID>&) {
    KQTracePoint(kDiscoveryTracePoint);
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon beginDiscovery:withDeviceIDToDiscover:]");
    // A restart keeps the transaction already held, so one forceEndDiscovery is enough to end it
    // however often discovery began.
    if (!discoveryTransaction_) discoveryTransaction_ = VXOSTransaction::transactionWithName("discovery");
    if (bluetoothDiscoveryEventDedupe_) bluetoothDiscoveryEventDedupe_->clear();
    auto weak = kq::weakSelf(this);
    auto start = [weak] {
        if (auto self = weak.lock()) self->_startScan();
    };
    // Either way the scan starts through the same weak callback: after the clean-up has completed,
    // or on a later turn of the daemon queue.
    if (cleanUp)
        cleanUpDevicesWithCompletion(false, start);
    else
        daemonQueue()->dispatchAsync(start);
}

void VXPairingDaemon::_startScan() {
    KQLogDefault(log(), "Making the call to Bluetooth central scanForPeripheralsWithServices");
    if (central_) {
        // Duplicates are allowed, so a watch that keeps advertising can be reported again with a
        // fresh signal strength.
        central_->scanForPeripheralsWithServicesOptions({*KQUUID::initWithUUIDString(kPairingServiceUUID)},
                                                        {{RVCentralManagerScanOptionAllowDuplicatesKey, true}});
    }
    // Set even when there is no central, so the next connected and powered-on update starts the
    // scan.
    bluetoothIsScanning_ = true;
}

void VXPairingDaemon::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<RVCentralManager>&, const std::shared_ptr<RVPeripheral>& peripheral,
    const KQDictionary& advertisementData, int64_t rssi) {
    createDeviceFromBluetoothDiscoveryWithAdvertisementDataWithBluetoothPeerWithRSSIWithBlock(
        advertisementData, peripheral, rssi, nullptr);
}

void VXPairingDaemon::forceEndDiscovery() {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon forceEndDiscovery]");
    KQLogDefault(log(), "Making the call to Bluetooth central stopScan");
    if (central_) central_->stopScan();
    bluetoothIsScanning_ = false;
    if (bluetoothDiscoveryEventDedupe_) bluetoothDiscoveryEventDedupe_->clear();
    if (pushingClients_) pushingClients_->removeAllObjects();
    if (discoveringClients_) discoveringClients_->removeAllObjects();
    // The exchange sets the member to null before the held pairing requests are released. A second
    // call finds null and releases nothing.
    if (std::exchange(discoveryTransaction_, nullptr)) _releasePairingRequestsHeldByDiscovery();
}

// The engine owns advertising: nothing to end here.
void VXPairingDaemon::forceEndAdvertising() { KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon forceEndAdvertising]"); }

// This central never connects (the engine makes every connection): nothing to cancel.
void VXPairingDaemon::cancelCompanionBluetoothPairingRequest(const KQUUID& pairingID) {
    auto found = pairingIDToBluetoothPeer_.find(pairingID);
    if (found == pairingIDToBluetoothPeer_.end() || !found->second) {
        KQLogError(log(), "Could not find peer/peripheral for %@", pairingID.UUIDString());
        return;
    }
    // The cast only serves the log line; a peripheral that is not an RVPeer is logged as "(null)".
    auto peer = std::dynamic_pointer_cast<RVPeer>(found->second);
    KQLogDefault(log(), "Peripheral=%{public}@ skipping extra cancel call",
                 peer ? peer->identifier().UUIDString() : std::string("(null)"));
}
