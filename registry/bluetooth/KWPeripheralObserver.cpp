#include "registry/bluetooth/KWPeripheralObserver.h"

#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWPeripheralConnector.h"

// --- KWPeripheralObserver ---------------------------------------------------

KWPeripheralObserverFactory& KWPeripheralObserver::factory() const {
    return static_cast<KWPeripheralObserverFactory&>(*resourceManager());
}

std::shared_ptr<RVPeripheral> KWPeripheralObserver::peripheral() const { return factory().peripheral(); }

std::shared_ptr<RVPeripheralDelegate> KWPeripheralObserver::delegate() const { return delegate_.lock(); }

void KWPeripheralObserver::setDelegate(std::weak_ptr<RVPeripheralDelegate> delegate) { delegate_ = std::move(delegate); }

std::shared_ptr<KWResource> KWPeripheralObserver::newConnectorWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return factory().newConnectorWithDelegate(std::move(owner));
}

void KWPeripheralObserver::peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>& p,
                                                         const KQErrorRef& error) {
    if (auto d = delegate()) d->peripheralDidDiscoverServices(p, error);
}

void KWPeripheralObserver::peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>& p,
                                                                               const std::shared_ptr<RVService>& s,
                                                                               const KQErrorRef& error) {
    if (auto d = delegate()) d->peripheralDidDiscoverCharacteristicsForServiceError(p, s, error);
}

void KWPeripheralObserver::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<RVPeripheral>& p, const std::shared_ptr<RVCharacteristic>& c, const KQErrorRef& error) {
    if (auto d = delegate()) d->peripheralDidUpdateValueForCharacteristicError(p, c, error);
}

void KWPeripheralObserver::peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<RVPeripheral>& p,
                                                                         const std::shared_ptr<RVCharacteristic>& c,
                                                                         const KQErrorRef& error) {
    if (auto d = delegate()) d->peripheralDidWriteValueForCharacteristicError(p, c, error);
}

// --- KWPeripheralObserverFactory --------------------------------------------

std::shared_ptr<KWPeripheralObserverFactory> KWPeripheralObserverFactory::initWithPeripheral(
    std::shared_ptr<RVPeripheral> peripheral) {
    auto factory = std::shared_ptr<KWPeripheralObserverFactory>(
        new KWPeripheralObserverFactory(KWFactory::queue(), peripheral));
    if (peripheral) peripheral->setDelegate(kq::weakAs<RVPeripheralDelegate>(factory.get()));
    return factory;
}

void KWPeripheralObserverFactory::createResource() {
    KWResourceManager::createResource();
    setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
}

std::shared_ptr<KWPeripheralObserver> KWPeripheralObserverFactory::newObserverWithDelegate(
    std::weak_ptr<RVPeripheralDelegate> delegate) {
    auto observer = newTypedResource({});
    observer->setDelegate(std::move(delegate));
    return observer;
}

const std::shared_ptr<KWPeripheralConnectorManager>& KWPeripheralObserverFactory::connectorManager() {
    if (!connectorManager_)
        connectorManager_ = KWPeripheralConnectorManagerFactory::sharedConnectorManagerFactory()->connectorManagerWithUuid(
            peripheral_->identifier());
    return connectorManager_;
}

std::shared_ptr<KWResource> KWPeripheralObserverFactory::newConnectorWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return connectorManager()->newResourceWithDelegate(std::move(owner));
}

void KWPeripheralObserverFactory::peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>& p,
                                                                const KQErrorRef& error) {
    eachResource([&](KWPeripheralObserver& o) { o.peripheralDidDiscoverServices(p, error); });
}

void KWPeripheralObserverFactory::peripheralDidDiscoverCharacteristicsForServiceError(
    const std::shared_ptr<RVPeripheral>& p, const std::shared_ptr<RVService>& s, const KQErrorRef& error) {
    eachResource([&](KWPeripheralObserver& o) { o.peripheralDidDiscoverCharacteristicsForServiceError(p, s, error); });
}

void KWPeripheralObserverFactory::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<RVPeripheral>& p, const std::shared_ptr<RVCharacteristic>& c, const KQErrorRef& error) {
    eachResource([&](KWPeripheralObserver& o) { o.peripheralDidUpdateValueForCharacteristicError(p, c, error); });
}

void KWPeripheralObserverFactory::peripheralDidWriteValueForCharacteristicError(
    const std::shared_ptr<RVPeripheral>& p, const std::shared_ptr<RVCharacteristic>& c, const KQErrorRef& error) {
    eachResource([&](KWPeripheralObserver& o) { o.peripheralDidWriteValueForCharacteristicError(p, c, error); });
}
