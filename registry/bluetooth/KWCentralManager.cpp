#include "registry/bluetooth/KWCentralManager.h"

#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWRoleState.h"

// --- KWCentralManager -------------------------------------------------------

std::shared_ptr<KWCentralManagerManager> KWCentralManager::managerManager() const {
    return std::static_pointer_cast<KWCentralManagerManager>(resourceManager());
}

std::shared_ptr<RVCentralManager> KWCentralManager::manager() const { return managerManager()->manager(); }

void KWCentralManager::centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& central) {
    if (auto owner = ownerAs<RVCentralManagerDelegate>()) owner->centralManagerDidUpdateState(central);
}

void KWCentralManager::centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>& central,
                                                          const std::shared_ptr<RVPeripheral>& peripheral) {
    if (auto owner = ownerAs<RVCentralManagerDelegate>())
        owner->centralManagerDidConnectPeripheral(central, peripheral);
}

void KWCentralManager::centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>& central,
                                                                  const std::shared_ptr<RVPeripheral>& peripheral,
                                                                  const KQErrorRef& error) {
    if (auto owner = ownerAs<RVCentralManagerDelegate>())
        owner->centralManagerDidDisconnectPeripheralError(central, peripheral, error);
}

void KWCentralManager::centralManagerDidUpdatePeripheralConnectionState(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>& peripheral) {
    if (auto owner = ownerAs<RVCentralManagerDelegate>())
        owner->centralManagerDidUpdatePeripheralConnectionState(central, peripheral);
}

void KWCentralManager::centralManagerDidFailToConnectPeripheralError(const std::shared_ptr<RVCentralManager>& central,
                                                                     const std::shared_ptr<RVPeripheral>& peripheral,
                                                                     const KQErrorRef& error) {
    if (auto owner = ownerAs<RVCentralManagerDelegate>())
        owner->centralManagerDidFailToConnectPeripheralError(central, peripheral, error);
}

void KWCentralManager::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>& peripheral,
    const KQDictionary& advertisementData, int64_t RSSI) {
    if (auto owner = ownerAs<RVCentralManagerDelegate>())
        owner->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central, peripheral, advertisementData, RSSI);
}

// --- KWCentralManagerManager ------------------------------------------------

std::shared_ptr<KWCentralManagerManager> KWCentralManagerManager::init() { return initWithQueue(KWFactory::queue()); }

std::shared_ptr<KWCentralManagerManager> KWCentralManagerManager::initWithQueue(KQQueueRef queue) {
    return std::shared_ptr<KWCentralManagerManager>(new KWCentralManagerManager(std::move(queue)));
}

std::shared_ptr<KWCentralManager> KWCentralManagerManager::newManagerWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return newTypedResource(std::move(owner));
}

std::optional<std::string> KWCentralManagerManager::stringForRVPeripheralState(int64_t state) {
    switch (state) {
        case 0:
            return "RVPeripheralStateDisconnected";
        case 1:
            return "RVPeripheralStateConnecting";
        case 2:
            return "RVPeripheralStateConnected";
        case 3:
            return "RVPeripheralStateDisconnecting";
        default:
            return std::nullopt;
    }
}

void KWCentralManagerManager::createResource() {
    KWResourceManager::createResource();
    manager_ = RVCentralManager::initWithDelegateQueueOptions(kq::weakAs<RVCentralManagerDelegate>(this), queue());
}

void KWCentralManagerManager::destroyResource() {
    KWResourceManager::destroyResource();
    // Releasing it ends its scans and connections.
    manager_.reset();
}

void KWCentralManagerManager::centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& central) {
    KQLogDefault(VXLogKWLibrary(), "KWCentralManagerManager: centralManagerDidUpdateState: %{public}@",
                 KWStringForManagerState(static_cast<int64_t>(central->state())).value_or("?"));
    const auto role = KWRoleAvailabilityForState(central->state(), KWCentralManagerErrorDomain);
    setAvailabilityWithError(role.availability, role.error);
    eachResource([&](KWCentralManager& r) { r.centralManagerDidUpdateState(central); });
}

void KWCentralManagerManager::centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>& central,
                                                                 const std::shared_ptr<RVPeripheral>& peripheral) {
    eachResource([&](KWCentralManager& r) { r.centralManagerDidConnectPeripheral(central, peripheral); });
}

void KWCentralManagerManager::centralManagerDidDisconnectPeripheralError(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>& peripheral,
    const KQErrorRef& error) {
    eachResource(
        [&](KWCentralManager& r) { r.centralManagerDidDisconnectPeripheralError(central, peripheral, error); });
}

void KWCentralManagerManager::centralManagerDidUpdatePeripheralConnectionState(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>& peripheral) {
    eachResource([&](KWCentralManager& r) { r.centralManagerDidUpdatePeripheralConnectionState(central, peripheral); });
}

void KWCentralManagerManager::centralManagerDidFailToConnectPeripheralError(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>& peripheral,
    const KQErrorRef& error) {
    eachResource(
        [&](KWCentralManager& r) { r.centralManagerDidFailToConnectPeripheralError(central, peripheral, error); });
}

void KWCentralManagerManager::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<RVCentralManager>& central, const std::shared_ptr<RVPeripheral>& peripheral,
    const KQDictionary& advertisementData, int64_t RSSI) {
    eachResource([&](KWCentralManager& r) {
        r.centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central, peripheral, advertisementData, RSSI);
    });
}
