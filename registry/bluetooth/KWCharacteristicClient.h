#pragma once

// What the characteristic reader and writer share: the central and
// connection resources, the observer of the peripheral, and the search for
// the service and then the characteristic.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPeer.h"
#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "registry/bluetooth/KWResource.h"

class KWCentralManager;
class KWPeripheralObserver;

// The steps of one exchange with a characteristic: the connection, the search
// for the service and then the characteristic, and the exchange itself (the
// reader's read, the writer's writes).
enum class KWCharacteristicClientState : uint64_t {
    Idle = 0,
    Connecting = 1,
    DiscoverServices = 2,
    WaitingForServices = 3,
    DiscoverNextCharacteristics = 4,
    WaitingForCharacteristics = 5,
    Reading = 6,
    Writing = 6,
};

class KWCharacteristicClient : public KQObject,
                               public KWResourceOwnerDelegate,
                               public RVCentralManagerDelegate,
                               public RVPeripheralDelegate {
    KQ_CLASS(KWCharacteristicClient, KQObject)

public:
    ~KWCharacteristicClient() override;

    virtual void update() = 0;
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }
    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>&) override {}

protected:
    KWCharacteristicClient(std::shared_ptr<KWPeripheralObserver> peripheral, const KQUUID& serviceUUID,
                           const KQUUID& characteristicUUID);

    // `type` names the state enum; the last state is "Reading" or "Writing".
    static std::string stateName(const char* type, uint64_t state, const char* lastState);
    static KQErrorRef makeError(const char* domain, int64_t code, const char* description);
    static bool isAvailable(const std::shared_ptr<KWResource>& resource) {
        return resource && resource->availability() == KWResourceAvailability::ResourceIsAvailable;
    }
    // Logs "<client> <from> -> <to>", the states named as stateName names them.
    static void logStateChange(const char* client, const char* lastState, KWCharacteristicClientState from,
                               KWCharacteristicClientState to);
    // The attribute error that asks for a new connection before the exchange is tried again.
    static bool asksToReconnect(const KQErrorRef& error);
    // Where the search goes next from `state` once the central and the connection are up, or none (stay);
    // the services searched are dropped when the characteristic is found.
    std::optional<KWCharacteristicClientState> nextSearchState(KWCharacteristicClientState state);

    // Takes the central, becomes the observer's delegate and schedules the first update.
    void startClient();
    void takeConnector();
    // Invalidates and drops the central, the observer and the connector.
    void dropResources();
    std::shared_ptr<RVPeripheral> platformPeripheral() const;
    bool isObservedPeripheral(const std::shared_ptr<RVPeripheral>& peripheral) const;
    void discoverServices();
    // False when no service was left to search.
    bool discoverNextCharacteristics();
    // Appends the discovered services of `serviceUUID_`; false when there is none.
    bool collectServices(const std::shared_ptr<RVPeripheral>& peripheral);
    // Keeps the first characteristic of `characteristicUUID_`; false when there is none.
    bool findCharacteristic(const std::shared_ptr<RVService>& service);
    void clearSearch() {
        services_.clear();
        characteristic_.reset();
    }

    std::shared_ptr<KWCentralManager> central_;
    std::shared_ptr<KWPeripheralObserver> peripheral_;
    std::shared_ptr<KWResource> connector_;
    const KQUUID serviceUUID_;
    const KQUUID characteristicUUID_;
    std::vector<std::shared_ptr<RVService>> services_;
    std::shared_ptr<RVCharacteristic> characteristic_;
};
