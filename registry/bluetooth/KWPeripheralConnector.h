#pragma once

// Keeps one watch peripheral connected while any part of the engine holds a
// connector for it, and a short while after the last one is released. One
// manager per peripheral UUID at a time; holding a connector is the demand,
// and its availability says whether the peripheral is connected now.

#include <map>
#include <memory>
#include <string>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQTimerSource.h"
#include "registry/bluetooth/KWCentralManager.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWResource.h"

class KWPeripheralConnectorManager;

enum class KWPeripheralConnectorState : uint64_t {
    Disconnected = 0,
    Discovering = 1,
    Connecting = 2,
    Connected = 3,
};

class KWPeripheralConnector : public KWResource {
    KQ_CLASS(KWPeripheralConnector, KWResource)

public:
    void setPeripheralConnectorShouldForceDisconnect();
    void peripheralWasInvalidated();

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;

private:
    KWPeripheralConnectorManager& connectorManager() const;
};

class KWPeripheralConnectorManager : public KWResourceManagerOf<KWPeripheralConnector>,
                                     public RVCentralManagerDelegate,
                                     public KWResourceOwnerDelegate,
                                     public KWDiscovererDelegate {
    KQ_CLASS(KWPeripheralConnectorManager, KWResourceManager)

public:
    // On the engine queue.
    static std::shared_ptr<KWPeripheralConnectorManager> initWithUuid(const KQUUID& uuid);
    ~KWPeripheralConnectorManager() override;

    static std::string stringForKWPeripheralConnectorState(uint64_t state);

    void setPeripheralConnectorShouldForceDisconnect() { forceDisconnect_ = true; }
    void peripheralWasInvalidated();
    // A connector is held or the persistence timer runs.
    bool needsResourceWithExpiry() const { return needsResource() || persistenceTimer_ != nullptr; }
    void update();
    // One step late: true once an update that began in Connected has finished.
    bool isConnected() const { return lastState_ == KWPeripheralConnectorState::Connected; }
    void cancelPeripheralConnection(const std::shared_ptr<RVPeripheral>& peripheral);

    const KQUUID& uuid() const { return uuid_; }
    KWPeripheralConnectorState state() const { return state_; }
    const std::shared_ptr<KWDiscoverer>& discoverer() const { return discoverer_; }
    double connectPersistenceTimerDuration() const { return persistenceDuration_; }
    bool forceDisconnect() const { return forceDisconnect_; }

    void centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                            const std::shared_ptr<RVPeripheral>&) override;
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                    const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) override;
    void centralManagerDidUpdatePeripheralConnectionState(const std::shared_ptr<RVCentralManager>&,
                                                          const std::shared_ptr<RVPeripheral>&) override;
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override;
    void discovererDeviceDidAppear(const std::shared_ptr<KWDiscoverer>&, const std::shared_ptr<KWDevice>&) override;

protected:
    KWPeripheralConnectorManager(KQQueueRef queue, const KQUUID& uuid);
    void createResource() override;
    void destroyResource() override;

private:
    void setConnectPersistenceTimer();
    void clearConnectPersistenceTimer();
    void post();
    bool centralAvailable() const;
    void relayed(const char* callback, const std::shared_ptr<RVPeripheral>& peripheral);

    const KQUUID uuid_;
    KWPeripheralConnectorState state_ = KWPeripheralConnectorState::Disconnected;
    KWPeripheralConnectorState lastState_ = KWPeripheralConnectorState::Disconnected;
    std::shared_ptr<KWCentralManager> central_;
    std::shared_ptr<KWDiscoverer> discoverer_;
    std::shared_ptr<RVPeripheral> captivePeripheral_;
    bool forceDisconnect_ = false;
    KQTimerSourceRef persistenceTimer_;
    double persistenceDuration_ = 1.0;
    std::shared_ptr<KWPeripheralConnectorManager> me_;
};

class KWPeripheralConnectorManagerFactory : public KQObject {
    KQ_CLASS(KWPeripheralConnectorManagerFactory, KQObject)

public:
    static std::shared_ptr<KWPeripheralConnectorManagerFactory> sharedConnectorManagerFactory();
    // The live manager of the UUID, else a new one.
    std::shared_ptr<KWPeripheralConnectorManager> connectorManagerWithUuid(const KQUUID& uuid);
    // False when no manager of the UUID is alive.
    bool isConnected(const KQUUID& uuid);

protected:
    KWPeripheralConnectorManagerFactory() = default;

private:
    std::map<KQUUID, std::weak_ptr<KWPeripheralConnectorManager>> connectorManagers_;
};
