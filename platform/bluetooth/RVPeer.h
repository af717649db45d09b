#pragma once

// Remote devices and GATT objects of the simulated stack.
//
// Each manager hands out its own peer objects (one per identifier and
// manager); every callback about a peer carries the object of the manager
// that reports it. A peripheral belongs to the central manager that found or
// retrieved it, and its delegate's callbacks arrive on that manager's queue.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/bluetooth/RVDefines.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class RVManager;
class RVPeripheral;
class RVService;
class RVCharacteristic;

namespace kq::detail {
struct RVRadio;
}

class RVPeer : public KQObject {
    KQ_CLASS(RVPeer, KQObject)

public:
    const KQUUID& identifier() const { return identifier_; }
    // Tags live with the radio's record of the peer, so every manager sees them.
    void tag(const std::string& tag);
    bool hasTag(const std::string& tag) const;
    std::set<std::string> tags() const;

    std::string description() const override;

protected:
    RVPeer(KQUUID identifier, std::weak_ptr<RVManager> manager)
        : identifier_(identifier), manager_(std::move(manager)) {}

    friend struct kq::detail::RVRadio;
    KQUUID identifier_;
    std::weak_ptr<RVManager> manager_;
};

// A device connected to the phone's peripheral manager as a central.
class RVCentral : public RVPeer {
    KQ_CLASS(RVCentral, RVPeer)

protected:
    using RVPeer::RVPeer;
    friend struct kq::detail::RVRadio;
};

class RVCharacteristic : public KQObject {
    KQ_CLASS(RVCharacteristic, KQObject)

public:
    const KQUUID& UUID() const { return uuid_; }
    uint32_t properties() const { return properties_; }
    // The last value read; empty before the first read.
    KQData value() const;
    std::shared_ptr<RVService> service() const { return service_.lock(); }

protected:
    RVCharacteristic(KQUUID uuid, uint32_t properties) : uuid_(uuid), properties_(properties) {}

    friend struct kq::detail::RVRadio;
    friend class RVPeripheralManager;
    KQUUID uuid_;
    uint32_t properties_;
    KQData value_;  // guarded by the radio lock
    std::weak_ptr<RVService> service_;
    size_t index_ = 0;  // position in the peer's service
};

class RVService : public KQObject {
    KQ_CLASS(RVService, KQObject)

public:
    const KQUUID& UUID() const { return uuid_; }
    bool isPrimary() const { return primary_; }
    // Discovered so far (characteristics discovery fills it).
    std::vector<std::shared_ptr<RVCharacteristic>> characteristics() const;
    std::shared_ptr<RVPeripheral> peripheral() const { return peripheral_.lock(); }

protected:
    explicit RVService(KQUUID uuid) : uuid_(uuid) {}

    friend struct kq::detail::RVRadio;
    KQUUID uuid_;
    bool primary_ = true;
    size_t index_ = 0;  // instance among the peer's services
    std::weak_ptr<RVPeripheral> peripheral_;
    std::vector<std::shared_ptr<RVCharacteristic>> characteristics_;  // guarded by the radio lock
};

class RVPeripheralDelegate {
public:
    virtual ~RVPeripheralDelegate() = default;
    virtual void peripheralDidDiscoverServices(const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) {}
    virtual void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<RVPeripheral>&,
                                                                    const std::shared_ptr<RVService>&,
                                                                    const KQErrorRef&) {}
    virtual void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                               const std::shared_ptr<RVCharacteristic>&,
                                                               const KQErrorRef&) {}
    virtual void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                              const std::shared_ptr<RVCharacteristic>&,
                                                              const KQErrorRef&) {}
};

// A remote peripheral as one central manager sees it. GATT operations run one
// at a time in the order they were asked for; each ends in its delegate
// callback. Operations on a peripheral that is not connected end at once with
// RVErrorNotConnected.
class RVPeripheral : public RVPeer {
    KQ_CLASS(RVPeripheral, RVPeer)

public:
    std::string name() const;
    RVPeripheralState state() const;

    std::weak_ptr<RVPeripheralDelegate> delegate() const;
    // One delegate; setting another replaces it.
    void setDelegate(std::weak_ptr<RVPeripheralDelegate> delegate);

    // Discovered so far. A service offered in several instances appears once per instance.
    std::vector<std::shared_ptr<RVService>> services() const;
    // nullopt: every service.
    void discoverServices(std::optional<std::vector<KQUUID>> serviceUUIDs);
    void discoverCharacteristicsForService(std::optional<std::vector<KQUUID>> characteristicUUIDs,
                                           const std::shared_ptr<RVService>& service);
    void readValueForCharacteristic(const std::shared_ptr<RVCharacteristic>& characteristic);
    // Without response nothing is reported back.
    void writeValueForCharacteristicType(const KQData& data, const std::shared_ptr<RVCharacteristic>& characteristic,
                                         RVCharacteristicWriteType type);

    std::string description() const override;

protected:
    using RVPeer::RVPeer;

    friend struct kq::detail::RVRadio;
    friend class RVCentralManager;
    // Everything below is guarded by the radio lock.
    std::weak_ptr<RVPeripheralDelegate> delegate_;
    RVPeripheralState state_ = RVPeripheralState::Disconnected;
    std::vector<std::shared_ptr<RVService>> services_;
    uint64_t link_ = 0;         // bumped whenever a connection begins or ends
    bool opRunning_ = false;
    bool connectScheduled_ = false;
    std::deque<std::shared_ptr<void>> ops_;  // pending GATT operations (radio-private type)
};

// The phone's own characteristic, published through a peripheral manager.
class RVMutableCharacteristic : public RVCharacteristic {
    KQ_CLASS(RVMutableCharacteristic, RVCharacteristic)

public:
    // With a value the stack answers reads itself; without, every read reaches
    // the peripheral manager's delegate.
    static std::shared_ptr<RVMutableCharacteristic> initWithTypePropertiesValuePermissions(
        KQUUID uuid, uint32_t properties, std::optional<KQData> value, uint32_t permissions);

    uint32_t permissions() const { return permissions_; }
    const std::optional<KQData>& staticValue() const { return staticValue_; }

    // Same UUID, properties, permissions and value.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    RVMutableCharacteristic(KQUUID uuid, uint32_t properties, std::optional<KQData> value, uint32_t permissions)
        : RVCharacteristic(uuid, properties), permissions_(permissions), staticValue_(std::move(value)) {}

    uint32_t permissions_;
    std::optional<KQData> staticValue_;
};

class RVMutableService : public RVService {
    KQ_CLASS(RVMutableService, RVService)

public:
    static std::shared_ptr<RVMutableService> initWithTypePrimary(KQUUID uuid, bool primary);
    void setCharacteristics(std::vector<std::shared_ptr<RVMutableCharacteristic>> characteristics);
    const std::vector<std::shared_ptr<RVMutableCharacteristic>>& mutableCharacteristics() const {
        return mutableCharacteristics_;
    }

protected:
    RVMutableService(KQUUID uuid, bool primary) : RVService(uuid) { primary_ = primary; }

    std::vector<std::shared_ptr<RVMutableCharacteristic>> mutableCharacteristics_;
};

// A read or write of one of the phone's characteristics by a central.
class RVATTRequest : public KQObject {
    KQ_CLASS(RVATTRequest, KQObject)

public:
    const std::shared_ptr<RVCentral>& central() const { return central_; }
    const std::shared_ptr<RVMutableCharacteristic>& characteristic() const { return characteristic_; }
    uint16_t offset() const { return offset_; }
    // The written value, or for a read what the phone answers with.
    KQData value() const;
    void setValue(KQData value);

protected:
    RVATTRequest(std::shared_ptr<RVCentral> central, std::shared_ptr<RVMutableCharacteristic> characteristic,
                 uint16_t offset, KQData value)
        : central_(std::move(central)), characteristic_(std::move(characteristic)), offset_(offset),
          value_(std::move(value)) {}

    friend struct kq::detail::RVRadio;
    friend class RVPeripheralManager;
    std::shared_ptr<RVCentral> central_;
    std::shared_ptr<RVMutableCharacteristic> characteristic_;
    uint16_t offset_;
    KQData value_;  // guarded by the radio lock
    uint64_t ticket_ = 0;
    bool isRead_ = false;
};
