#pragma once

// Several clients following one remote peripheral's GATT-client events: the
// factory is the peripheral's one delegate and hands every event to each
// observer; it also hands out connectors that keep the peripheral connected.

#include <memory>

#include "platform/bluetooth/RVPeer.h"
#include "registry/bluetooth/KWResource.h"

class KWPeripheralConnectorManager;
class KWPeripheralObserverFactory;

// Its delegate is the resource's owner, held weakly.
class KWPeripheralObserver : public KWNullResource, public RVPeripheralDelegate {
    KQ_CLASS(KWPeripheralObserver, KWNullResource)

public:
    std::shared_ptr<RVPeripheral> peripheral() const;
    std::shared_ptr<RVPeripheralDelegate> delegate() const;
    void setDelegate(std::weak_ptr<RVPeripheralDelegate> delegate);
    std::shared_ptr<KWResource> newConnectorWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    void peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>&,
                                                            const std::shared_ptr<RVService>&,
                                                            const KQErrorRef&) override;
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                       const std::shared_ptr<RVCharacteristic>&,
                                                       const KQErrorRef&) override;
    void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                      const std::shared_ptr<RVCharacteristic>&,
                                                      const KQErrorRef&) override;

protected:
    using KWNullResource::KWNullResource;
    friend class KWResourceManager;

private:
    KWPeripheralObserverFactory& factory() const;
    // The delegate is kept apart from the owner so a plain peripheral
    // delegate need not be a resource owner.
    std::weak_ptr<RVPeripheralDelegate> delegate_;
};

class KWPeripheralObserverFactory : public KWResourceManagerOf<KWPeripheralObserver>, public RVPeripheralDelegate {
    KQ_CLASS(KWPeripheralObserverFactory, KWResourceManager)

public:
    // On the engine queue; becomes the peripheral's delegate.
    static std::shared_ptr<KWPeripheralObserverFactory> initWithPeripheral(std::shared_ptr<RVPeripheral> peripheral);

    // The delegate may be none and set later.
    std::shared_ptr<KWPeripheralObserver> newObserverWithDelegate(std::weak_ptr<RVPeripheralDelegate> delegate);
    const std::shared_ptr<KWPeripheralConnectorManager>& connectorManager();
    std::shared_ptr<KWResource> newConnectorWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    const std::shared_ptr<RVPeripheral>& peripheral() const { return peripheral_; }

    void peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>&,
                                                            const std::shared_ptr<RVService>&,
                                                            const KQErrorRef&) override;
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                       const std::shared_ptr<RVCharacteristic>&,
                                                       const KQErrorRef&) override;
    void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                      const std::shared_ptr<RVCharacteristic>&,
                                                      const KQErrorRef&) override;

protected:
    KWPeripheralObserverFactory(KQQueueRef queue, std::shared_ptr<RVPeripheral> peripheral)
        : KWResourceManagerOf(std::move(queue)), peripheral_(std::move(peripheral)) {}
    // Available as soon as the first observer exists.
    void createResource() override;

private:
    std::shared_ptr<KWPeripheralConnectorManager> connectorManager_;
    std::shared_ptr<RVPeripheral> peripheral_;
};
