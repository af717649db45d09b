#include "registry/bluetooth/KWPeripheralManager.h"

#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWRoleState.h"

// --- KWPeripheralManager ----------------------------------------------------

std::shared_ptr<KWPeripheralManagerManager> KWPeripheralManager::managerManager() const {
    return std::static_pointer_cast<KWPeripheralManagerManager>(resourceManager());
}

std::shared_ptr<RVPeripheralManager> KWPeripheralManager::manager() const { return managerManager()->manager(); }

void KWPeripheralManager::peripheralManagerDidUpdateState(const std::shared_ptr<RVPeripheralManager>& peripheral) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>()) owner->peripheralManagerDidUpdateState(peripheral);
}

void KWPeripheralManager::peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                              const std::shared_ptr<RVService>& service,
                                                              const KQErrorRef& error) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>())
        owner->peripheralManagerDidAddServiceError(peripheral, service, error);
}

void KWPeripheralManager::peripheralManagerDidReceiveReadRequest(const std::shared_ptr<RVPeripheralManager>& peripheral,
                                                                 const std::shared_ptr<RVATTRequest>& request) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>())
        owner->peripheralManagerDidReceiveReadRequest(peripheral, request);
}

void KWPeripheralManager::peripheralManagerDidReceiveWriteRequests(
    const std::shared_ptr<RVPeripheralManager>& peripheral,
    const std::vector<std::shared_ptr<RVATTRequest>>& requests) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>())
        owner->peripheralManagerDidReceiveWriteRequests(peripheral, requests);
}

void KWPeripheralManager::peripheralManagerDidStartAdvertisingError(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const KQErrorRef& error) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>())
        owner->peripheralManagerDidStartAdvertisingError(peripheral, error);
}

void KWPeripheralManager::peripheralManagerIsReadyToUpdateSubscribers(
    const std::shared_ptr<RVPeripheralManager>& peripheral) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>())
        owner->peripheralManagerIsReadyToUpdateSubscribers(peripheral);
}

void KWPeripheralManager::peripheralManagerCentralDidSubscribeToCharacteristic(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
    const std::shared_ptr<RVCharacteristic>& characteristic) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>())
        owner->peripheralManagerCentralDidSubscribeToCharacteristic(peripheral, central, characteristic);
}

void KWPeripheralManager::peripheralManagerCentralDidUnsubscribeFromCharacteristic(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
    const std::shared_ptr<RVCharacteristic>& characteristic) {
    if (auto owner = ownerAs<RVPeripheralManagerDelegate>())
        owner->peripheralManagerCentralDidUnsubscribeFromCharacteristic(peripheral, central, characteristic);
}

// --- KWPeripheralManagerManager ---------------------------------------------

std::shared_ptr<KWPeripheralManagerManager> KWPeripheralManagerManager::init() {
    return initWithQueue(KWFactory::queue());
}

std::shared_ptr<KWPeripheralManagerManager> KWPeripheralManagerManager::initWithQueue(KQQueueRef queue) {
    return std::shared_ptr<KWPeripheralManagerManager>(new KWPeripheralManagerManager(std::move(queue)));
}

std::shared_ptr<KWPeripheralManager> KWPeripheralManagerManager::newManagerWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return newTypedResource(std::move(owner));
}

void KWPeripheralManagerManager::createResource() {
    KWResourceManager::createResource();
    manager_ =
        RVPeripheralManager::initWithDelegateQueueOptions(kq::weakAs<RVPeripheralManagerDelegate>(this), queue());
}

void KWPeripheralManagerManager::destroyResource() {
    KWResourceManager::destroyResource();
    // Releasing it ends its services and advertising.
    manager_.reset();
}

void KWPeripheralManagerManager::peripheralManagerDidUpdateState(
    const std::shared_ptr<RVPeripheralManager>& peripheral) {
    KQLogDefault(VXLogKWLibrary(), "KWPeripheralManagerManager: peripheralManagerDidUpdateState: %{public}@",
                 KWStringForManagerState(static_cast<int64_t>(peripheral->state())).value_or("?"));
    const auto role = KWRoleAvailabilityForState(peripheral->state(), KWPeripheralManagerErrorDomain);
    setAvailabilityWithError(role.availability, role.error);
    eachResource([&](KWPeripheralManager& r) { r.peripheralManagerDidUpdateState(peripheral); });
}

void KWPeripheralManagerManager::peripheralManagerDidAddServiceError(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVService>& service,
    const KQErrorRef& error) {
    eachResource([&](KWPeripheralManager& r) { r.peripheralManagerDidAddServiceError(peripheral, service, error); });
}

void KWPeripheralManagerManager::peripheralManagerDidReceiveReadRequest(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVATTRequest>& request) {
    eachResource([&](KWPeripheralManager& r) { r.peripheralManagerDidReceiveReadRequest(peripheral, request); });
}

void KWPeripheralManagerManager::peripheralManagerDidReceiveWriteRequests(
    const std::shared_ptr<RVPeripheralManager>& peripheral,
    const std::vector<std::shared_ptr<RVATTRequest>>& requests) {
    eachResource([&](KWPeripheralManager& r) { r.peripheralManagerDidReceiveWriteRequests(peripheral, requests); });
}

void KWPeripheralManagerManager::peripheralManagerDidStartAdvertisingError(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const KQErrorRef& error) {
    eachResource([&](KWPeripheralManager& r) { r.peripheralManagerDidStartAdvertisingError(peripheral, error); });
}

void KWPeripheralManagerManager::peripheralManagerIsReadyToUpdateSubscribers(
    const std::shared_ptr<RVPeripheralManager>& peripheral) {
    eachResource([&](KWPeripheralManager& r) { r.peripheralManagerIsReadyToUpdateSubscribers(peripheral); });
}

void KWPeripheralManagerManager::peripheralManagerCentralDidSubscribeToCharacteristic(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
    const std::shared_ptr<RVCharacteristic>& characteristic) {
    eachResource([&](KWPeripheralManager& r) {
        r.peripheralManagerCentralDidSubscribeToCharacteristic(peripheral, central, characteristic);
    });
}

void KWPeripheralManagerManager::peripheralManagerCentralDidUnsubscribeFromCharacteristic(
    const std::shared_ptr<RVPeripheralManager>& peripheral, const std::shared_ptr<RVCentral>& central,
    const std::shared_ptr<RVCharacteristic>& characteristic) {
    eachResource([&](KWPeripheralManager& r) {
        r.peripheralManagerCentralDidUnsubscribeFromCharacteristic(peripheral, central, characteristic);
    });
}
