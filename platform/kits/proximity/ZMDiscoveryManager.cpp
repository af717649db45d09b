/*
 * Scans for advertising watches and posts a notification for those with a name and a strong enough
 * signal. The presence of central_ marks a running discovery: begin creates it, end stops and
 * drops it. Scanning starts once the radio is powered on, either straight from begin or from a
 * later state update, and both go through scanIfPoweredOn. Nothing here is locked; calls and radio
 * callbacks share the main queue.
 */
#include "platform/kits/proximity/ZMDiscoveryManager.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(ZMDiscoveryManager)

namespace {
KQ_LOG_HANDLE(discoveryLog, "com.orvane.pairingproximity", "discovery")
}  // namespace

std::optional<int64_t> ZMDiscoveryLimitMinimumRSSI(int64_t limit) {
    // Ours: about an arm's length for a watch advertising at its pairing power.
    if (limit == ZMDiscoveryLimitZizazi) return -60;
    // No minimum at all, for ZMDiscoveryLimitNone and for unknown values alike.
    return std::nullopt;
}

std::shared_ptr<ZMDiscoveryManager> ZMDiscoveryManager::sharedManager() {
    return KQShared<ZMDiscoveryManager>::get([] { return std::shared_ptr<ZMDiscoveryManager>(new ZMDiscoveryManager()); });
}

ZMDiscoveryManager::~ZMDiscoveryManager() {
    if (central_) central_->stopScan();
}

void ZMDiscoveryManager::begin() {
    if (central_) return;
    minimumRSSI_ = ZMDiscoveryLimitMinimumRSSI(limit_);
    KQLogDefault(discoveryLog(), "Discovery begins (signal limit %lld)", static_cast<long long>(limit_));
    auto self = std::static_pointer_cast<ZMDiscoveryManager>(shared_from_this());
    central_ = RVCentralManager::initWithDelegateQueueOptions(std::static_pointer_cast<RVCentralManagerDelegate>(self),
                                                              KQQueue::main());
    // The radio may already be on, in which case this starts the scan without waiting for a state
    // update.
    scanIfPoweredOn(central_);
}

void ZMDiscoveryManager::end() {
    if (!central_) return;
    KQLogDefault(discoveryLog(), "Discovery ends");
    central_->stopScan();
    central_->setDelegate({});
    central_ = nullptr;
}

void ZMDiscoveryManager::scanIfPoweredOn(const std::shared_ptr<RVCentralManager>& central) {
    // Ignores a central left from an ended discovery, and does not start a second scan when the
    // state is reported again.
    if (central != central_ || central->state() != RVManagerState::PoweredOn || central->isScanning()) return;
    central->scanForPeripheralsWithServicesOptions({}, {});
}

void ZMDiscoveryManager::centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& central) {
    scanIfPoweredOn(central);
}

void ZMDiscoveryManager::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>& peripheral,
    const KQDictionary& advertisementData, int64_t rssi) {
    if (central != central_ || !peripheral) return;
    const std::string name = advertisementData.objectForKey(RVAdvertisementDataLocalNameKey).stringValue();
    if (name.empty()) return;  // not a watch that says what it is
    // Signal values are negative and nearer ones are higher: with a minimum of -60, -55 passes and
    // -72 is dropped.
    if (minimumRSSI_ && rssi < *minimumRSSI_) return;
    KQLogDefault(discoveryLog(), "Discovered %{public}@ at %lld dBm", name, static_cast<long long>(rssi));
    KQNotificationCenter::defaultCenter().postNotificationName(
        ZMDeviceWasDiscoveredNotification, this,
        {{ZMDiscoveredDeviceAdvertisingName, name},
         {ZMDiscoveredDeviceIdentifier, peripheral->identifier().UUIDString()},
         {ZMDiscoveredDeviceRSSI, rssi}});
}
